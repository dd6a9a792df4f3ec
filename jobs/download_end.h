#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace lumetta {

struct TItem;

// How a download (with its finishing step) ended by itself; a download the
// user stopped has no outcome.
enum class DownloadOutcome {
    Finished,
    NotConverted,  // finished, but the conversion failed: the download is kept as it came
    Failed,
};

// A download that ended, as the jobs controller tells it.
struct DownloadEnd {
    uint32_t key = 0;  // the download's key (the job's thread_id)
    QString title;
    QString filename;
    DownloadOutcome outcome = DownloadOutcome::Finished;
};

// The outcome that a change of a job from `before` to `after` (a download's
// report) makes: one only as the job leaves its download.
std::optional<DownloadOutcome> downloadOutcome(const TItem& before, const TItem& after);

}  // namespace lumetta
