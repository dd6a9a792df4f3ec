#include "conversion/finishing_step.h"

#include <QFile>
#include <QFileInfo>

#include "conversion/conversion.h"
#include "conversion/file_naming.h"
#include "conversion/final_names.h"
#include "conversion/output_formats.h"
#include "conversion/rename_no_replace.h"
#include "conversion/run_converter.h"

namespace lumetta {

namespace {

constexpr int kPauseBeforeRenamesMs = 500;
// Room kept at the end of a title: "_" and three letters, then the longest extension.
constexpr qsizetype kRoomForSuffixAndExtension = 4 + 5;

// Gives the files their final names; a name that turns out to be taken at the
// last moment leaves that file where it was, and the job names what exists.
QString nameFiles(const FinishingJob& job, const FinishingHooks& hooks, bool hasConverted)
{
    const QString title = safeBaseName(job.title, kRoomForSuffixAndExtension);
    const auto taken = [&](const QString& name) { return QFileInfo::exists(pathInFolder(job.saveto, name)); };
    const FinalNames names = finalNames(job.format, title, hasConverted, taken, hooks.randomSuffix);

    QString filename = names.filename;
    if (!names.converted.isEmpty()
        && !renameNoReplace(pathInFolder(job.saveto, converterOutputName(job.filenamet)),
                            pathInFolder(job.saveto, names.converted))
        && filename == names.converted) {
        filename = converterOutputName(job.filenamet);
    }
    if (!renameNoReplace(pathInFolder(job.saveto, job.filenamet), pathInFolder(job.saveto, names.download))
        && filename == names.download) {
        filename = job.filenamet;
    }
    return filename;
}

}  // namespace

QString converterMissingMessage()
{
    return converterFileName() + QStringLiteral(" was not found. Conversion aborted.");
}

FinishingResult finishDownload(const FinishingJob& job, const FinishingHooks& hooks)
{
    FinishingResult result;
    // Only a converter that is not there counts as missing; one that is there
    // but cannot be started fails like a conversion that goes wrong.
    if (!QFileInfo(job.converter).isFile()) {
        result.filename = nameFiles(job, hooks, false);
        if (job.format != kFormatFlv) {
            result.failure = converterMissingMessage();
            hooks.tell(result.failure);
        }
        return result;
    }
    if (hooks.stopped()) {
        result.stopped = true;
        result.filename = job.filenamet;
        return result;
    }

    const QString output = pathInFolder(job.saveto, converterOutputName(job.filenamet));
    bool hasConverted = false;
    if (isConvertedFormat(job.format)) {
        const ConverterOutcome outcome = RunConverter(
            job.converter,
            converterArguments(job.format, job.server, pathInFolder(job.saveto, job.filenamet), output),
            hooks.stopped, hooks.percent);
        hasConverted = outcome.succeeded && QFileInfo::exists(output);
        result.stopped = outcome.stopped;
        if (!outcome.stopped && !hasConverted) {
            result.failure = outcome.failure.isEmpty()
                ? QStringLiteral("The converter made no file.")
                : outcome.failure;
        }
        // A half-written output never takes a final name.
        if (!hasConverted)
            QFile::remove(output);
    }
    hooks.pause(kPauseBeforeRenamesMs);
    result.filename = nameFiles(job, hooks, hasConverted);
    return result;
}

}  // namespace lumetta
