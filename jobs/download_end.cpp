#include "jobs/download_end.h"

#include "jobs/job_texts.h"
#include "jobs/titem.h"

namespace lumetta {

std::optional<DownloadOutcome> downloadOutcome(const TItem& before, const TItem& after)
{
    // Stop makes the job ready before its download's last report: that
    // report finds it ready already and ends nothing.
    if (before.status != kStatusDownloading)
        return std::nullopt;
    if (after.status == kStatusFinished)
        return after.rowNote.isEmpty() ? DownloadOutcome::Finished : DownloadOutcome::NotConverted;
    if (after.status == kStatusReady && after.progressText == texts::kFailedProgress)
        return DownloadOutcome::Failed;
    return std::nullopt;
}

}  // namespace lumetta
