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

// What a download through the jobs controller left: the job as its row
// shows it, and the seconds from Start until the whole stream was in the file.
struct JobRun {
    TItem job;
    double transferSeconds = 0;
};

// Runs one download as the program runs it: a job of the jobs controller
// with `connections` per download (0 Auto), its progress kept in a list file
// of its own in `listFolder`, started by Start; returns once the job has
// finished (the finishing step without a converter only renames the file to
// `title`.flv).
JobRun runJob(const QString& url, qint64 size, const QString& folder, const QString& title, const QString& listFolder,
              int connections);

}  // namespace lumetta::bench
