#pragma once

#include <chrono>
#include <memory>

#include "http/http_options.h"
#include "jobs/worker_thread.h"

namespace lumetta {

class DownloadTarget;
struct TItem;

// The user agent of stream downloads.
inline const QString kDownloadUserAgent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");

// Carries out one started job: the stream into the save folder under a
// temporary name, with the progress in the job's row, then the finishing
// step (conversion, final names), then the job marked done or stopped.
// It holds no reference to the job: every change goes to the UI thread with
// the download's key (the job's thread_id).
class TDownloadThread : public WorkerThread {
    Q_OBJECT
public:
    struct Setup {
        uint32_t threadId = 0;
        QString url;
        int64_t size = 0;  // probed when the job was added; -1: no length announced
        QString saveto;
        QString filename;  // the file's base name
        int format = 0;
        int32_t server = 0;
        QString converter;
        HttpOptions http;  // proxy and time-outs included
        // The pause before the renames; tests shorten it.
        int pauseBeforeRenamesMs = 500;
    };

    // `workers` counts this download from here until the object is gone,
    // which is after its thread has ended: when the count is down to zero,
    // nothing of any download is left to touch the window.
    TDownloadThread(Setup setup, std::shared_ptr<UiPort> port, DownloadTarget* target,
                    RunningWorkers& workers);

private:
    void Execute() override;
    bool transfer();
    void TransferWorkBegin(qint64 count) { total_size = count; }
    void TransferWork(qint64 count);
    void catchUp();
    void postProgress(qint64 count);
    void report(std::function<void(TItem&)> change);
    bool Terminated() const { return stopRequested(); }

    Setup setup_;
    DownloadTarget* target_;

    qint64 total_size = 0;
    QString filenamet;
    // Work events are folded into at most one row update per interval.
    std::chrono::steady_clock::time_point lastPost_{};
    qint64 unposted_ = -1;
};

}  // namespace lumetta
