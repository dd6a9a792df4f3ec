#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace lumetta {

// The finishing step of a download: the converter check, the conversion into
// the job's format, and the final names in the save folder.
struct FinishingJob {
    int format = 0;
    int32_t server = 0;
    QString saveto;
    QString title;      // the file's base name (the job's filename on entry)
    QString filenamet;  // the download's temporary name
    QString converter;  // the converter's path
};

struct FinishingHooks {
    std::function<bool()> stopped;
    std::function<void(int64_t percent)> percent;
    // A message box the step waits on.
    std::function<void(const QString& text)> tell;
    // Three characters for a name that is taken (upper, lower, either case).
    std::function<QString()> randomSuffix;
    // The pause before the renames; tests pass one that returns at once.
    std::function<void(int milliseconds)> pause;
};

struct FinishingResult {
    QString filename;        // what Play and Browse open afterwards
    bool stopped = false;
    // Why the file is not in the chosen format: the conversion failed, or
    // the converter is missing (then also told).
    QString failure;
};

// Runs in the download's worker thread.
FinishingResult finishDownload(const FinishingJob& job, const FinishingHooks& hooks);

// Told when the converter is not beside the program.
QString converterMissingMessage();

}  // namespace lumetta
