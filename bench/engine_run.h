#pragma once

#include <QObject>
#include <functional>

#include "download/download_target.h"
#include "download/download_thread.h"
#include "jobs/titem.h"

namespace lumetta::bench {

// The UI side of one download as the window has it: the job, changed by
// every report, and the number of reports.
class CountingTarget : public QObject, public DownloadTarget {
public:
    void downloadChanged(uint32_t threadId, const std::function<void(TItem&)>& change) override;
    void showDownloadMessage(const QString&) override {}

    TItem job;
    int updates = 0;
    // After each report.
    std::function<void()> changed;
};

// Runs one download as Start runs it, a TDownloadThread reporting to an
// event loop on this (the "UI") thread, until its thread has ended and its
// last report is in. When `stopWhen` turns true for the job, the download
// is asked to stop, as Stop does.
void runDownload(TDownloadThread::Setup setup, CountingTarget& target,
                 const std::function<bool(const TItem& job)>& stopWhen = {});

}  // namespace lumetta::bench
