#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "download/segmented_transfer.h"
#include "http/http_client.h"
#include "http/http_options.h"
#include "jobs/worker_thread.h"

namespace lumetta {

class DownloadTarget;
class PartialFile;
class SegmentedTransfer;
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
        // Connections per download, as the user chose them: 0 for Auto (as
        // many as pay), else 1..16.
        int connections = 0;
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
        // What of the stream the file still lacks, when an earlier run
        // fetched it over several connections (the job's `ranges`); empty
        // when the file is the stream's first bytes.
        QString ranges;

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
    bool transferStream();
    void finish();
    QString openPartialFile();
    bool holdsWholeStream() const;
    Outcome fetch(QString& failure);
    void attempt(const QString& url);
    bool restartFromFirstByte();
    bool renew(QString& url);
    bool waitBeforeRetry(int retry, const HttpError& error);
    void sleepUnlessStopped(std::chrono::milliseconds time);
    void holdToSpeedLimit(qint64 bytes);
    // A number in [0, 1) that places a wait before a retry within its jitter.
    double jitter() const;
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

    // While Execute runs.
    PartialFile* file_ = nullptr;
    SegmentedTransfer* transfer_ = nullptr;
    QString filenamet;
    // The stream as this run knows it: its whole length (-1 unknown) and
    // the version the file's bytes are of.
    StreamFacts stream_;
    // The request for the rest of a file in one piece: where in the stream
    // its body begins, and the file's length when it was made.
    qint64 bodyStart_ = 0;
    qint64 from_ = 0;
    qint64 total_size = 0;
    // Work events are folded into at most one row update per interval.
    std::chrono::steady_clock::time_point lastPost_{};
    qint64 unposted_ = -1;
};

}  // namespace lumetta
