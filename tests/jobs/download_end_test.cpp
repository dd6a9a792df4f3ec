/*
 * Checks downloadOutcome, which compares a job before and after a status report. It returns an
 * outcome only when a job that was downloading ends on its own: finished, finished but not
 * converted, or failed. Reports that arrive after Stop, a run that ends stopped, and plain
 * progress give no outcome.
 */
#include <gtest/gtest.h>

#include "jobs/download_end.h"
#include "jobs/job_texts.h"
#include "jobs/titem.h"

namespace lumetta {
namespace {

// Sets only status, progress text and row note; every other field keeps TItem's defaults.
TItem job(int32_t status, const QString& progress, const QString& note = {})
{
    TItem item;
    item.status = status;
    item.progressText = progress;
    item.rowNote = note;
    return item;
}

TEST(DownloadOutcome, OnlyADownloadThatEndsByItselfHasOne)
{
    const QString notConverted = QStringLiteral("The conversion failed: ...");
    // A before state of Ready means Stop already took the job out. Any report after that, even the
    // failed progress text, yields nothing. A downloading job whose last report is Ready at 0%
    // counts as stopped, not failed.
    const struct {
        const char* name;
        TItem before, after;
        std::optional<DownloadOutcome> outcome;
    } cases[] = {
        {"finished", job(kStatusDownloading, "37%"), job(kStatusFinished, "100%"), DownloadOutcome::Finished},
        {"finished unconverted", job(kStatusDownloading, "12%"), job(kStatusFinished, "100% (not converted)", notConverted),
         DownloadOutcome::NotConverted},
        {"failed", job(kStatusDownloading, "37%"), job(kStatusReady, texts::kFailedProgress, "404"),
         DownloadOutcome::Failed},
        {"its last report after Stop", job(kStatusReady, "37%"), job(kStatusReady, "0%"), std::nullopt},
        {"a failure reported after Stop", job(kStatusReady, "37%"), job(kStatusReady, texts::kFailedProgress), std::nullopt},
        {"a run that ended stopped", job(kStatusDownloading, "37%"), job(kStatusReady, "0%"), std::nullopt},
        {"progress", job(kStatusDownloading, "37%"), job(kStatusDownloading, "38%"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(downloadOutcome(c.before, c.after), c.outcome) << c.name;
}

}  // namespace
}  // namespace lumetta
