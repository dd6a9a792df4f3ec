#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "http/http_client.h"
#include "http/http_options.h"
#include "jobs/worker_thread.h"

namespace lumetta {

class DownloadTarget;
class PartialFile;
class RateLimiter;
struct TItem;

// The user agent of stream downloads.
inline const QString kDownloadUserAgent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");

// A name for a job's temporary file: eight random lower-case letters and ".flv".
QString temporaryDownloadName();

// Carries out one started job: the stream into the save folder under the
// job's temporary name, picking up what an earlier run left there, with the
// progress in the job's row; passing faults are retried by themselves and an
// expired stream address is renewed once. Then the finishing step
// (conversion, final names), then the job marked done or stopped.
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
        // The connections one download may use, as the user chose them.
        int connections = 0;  // 0: Auto, else 1..16
        // The total speed limit that every running download shares; unset: none.
        std::shared_ptr<RateLimiter> speedLimit;

        // Where earlier runs of the job left it (the job's own fields): its
        // temporary file, the bytes it counted in it, the version of the
        // stream they are of, and whether the whole stream is there. A name
        // whose file is not there (yet) is made; without a name the thread
        // makes one up and reports it.
        QString filenamet;
        int64_t bytesDone = 0;
        QString validator;
        bool downloaded = false;

        // The job's stream found anew when the site refuses its address
        // (the job's page grabbed again, quietly), with these options;
        // nothing when none could be had. Unset: no renewal.
        std::function<std::optional<http::ProbedStream>(const HttpOptions& http)> renewStream;
        // How a wait before a retry passes: called with at most a second at a
        // time while the row counts down. Unset: the thread sleeps, and a
        // Stop ends the sleep at once. Tests pass one that does not wait.
        std::function<void(std::chrono::milliseconds time)> retrySleep;
        // A number in [0, 1) that places each wait within its jitter.
        // Unset: a random one.
        std::function<double()> retryJitter;
    };

    // `workers` counts this download from here until the object is gone,
    // which is after its thread has ended: when the count is down to zero,
    // nothing of any download is left to touch the window.
    TDownloadThread(Setup setup, std::shared_ptr<UiPort> port, DownloadTarget* target,
                    RunningWorkers& workers);

private:
    enum class Outcome { Complete, Stopped, Failed };

    void Execute() override;
    bool transfer();
    void finish();
    QString openPartialFile();
    Outcome fetch(QString& failure);
    void attempt(const QString& url, qint64 from);
    bool restartFromFirstByte();
    bool renew(QString& url);
    bool waitBeforeRetry(int retry, const HttpError& error);
    void sleepUnlessStopped(std::chrono::milliseconds time);
    void holdToSpeedLimit(qint64 bytes);
    void TransferWorkBegin(const http::ResponseHead& head);
    void TransferWork(qint64 count);
    void catchUp();
    void postProgress(qint64 count);
    void takeStreamLength(qint64 total);
    QString shareText(qint64 bytes) const;
    void report(std::function<void(TItem&)> change);
    bool Terminated() const { return stopRequested(); }

    Setup setup_;
    DownloadTarget* target_;

    PartialFile* file_ = nullptr;  // while Execute runs
    QString filenamet;
    // The stream as this run knows it: its whole length (-1 unknown) and
    // the version the file's bytes are of.
    qint64 streamLength_ = -1;
    QString validator_;
    // The request under way: where in the stream its body begins, and the
    // file's length when it was made.
    qint64 bodyStart_ = 0;
    qint64 from_ = 0;
    qint64 total_size = 0;
    // Work events are folded into at most one row update per interval.
    std::chrono::steady_clock::time_point lastPost_{};
    qint64 unposted_ = -1;
};

}  // namespace lumetta
