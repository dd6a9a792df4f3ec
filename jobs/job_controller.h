#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "download/download_target.h"
#include "download/download_thread.h"
#include "http/http_options.h"
#include "jobs/button_rules.h"
#include "jobs/download_end.h"
#include "jobs/job_list.h"
#include "jobs/job_store.h"
#include "jobs/running_workers.h"
#include "jobs/transfer_rate.h"
#include "jobs/ui_port.h"
#include "settings/transfer_settings.h"

namespace lumetta {

class RateLimiter;
struct RecogniseResult;

// What the jobs' downloads start from.
struct JobControllerServices {
    // What every download request starts from (time-outs; tests add routes).
    HttpOptions http;
    // The converter program.
    QString converter;
    // The proxy the user chose, asked at every Start; unset: none.
    std::function<ProxySettings()> proxy;
    // The kept list.
    QString storeFile = JobStore::defaultFilePath();
    // A download's progress is written at most once in this time.
    std::chrono::milliseconds progressWriteInterval{1000};
    // The time the downloads' speeds are measured by.
    std::function<TransferRate::Time()> clock = [] {
        return std::chrono::duration_cast<TransferRate::Time>(std::chrono::steady_clock::now().time_since_epoch());
    };
};

// Everything that acts on the download jobs, for every part of the program
// that asks for it (the main window, and whatever else hands in links): the
// job list, adding a grabbed job, Start, Stop, Remove, the downloads they
// run, and keeping the list between runs. It shows nothing: what the user
// must be told comes out as signals, and which row is meant is the caller's
// business. Lives on the UI thread.
class JobController : public QObject, private DownloadTarget {
    Q_OBJECT
public:
    explicit JobController(JobControllerServices services, QObject* parent = nullptr);
    ~JobController() override;

    JobList& jobs() { return jobs_; }
    const JobList& jobs() const { return jobs_; }
    RunningWorkers& workers() { return workers_; }
    bool hasRunningWorkers() const { return workers_.running() > 0; }
    void setProxySource(std::function<ProxySettings()> proxy) { services_.proxy = std::move(proxy); }

    // What went wrong opening the kept list, for one box once the window is
    // up; empty when nothing did. Handed out once.
    QString takeStartProblem() { return std::exchange(startProblem_, {}); }

    // Add: the newest job the recogniser asks for is appended (without a row)
    // when the link may be grabbed: the primary site's, and in the list
    // nowhere else. Returns false, and keeps no new job, otherwise.
    bool admitLink(const RecogniseResult& result);
    // The newest job once its grab has ended: without a title it is dropped
    // (false); otherwise it gets its title cleaned, the output format and
    // save folder chosen now (Documents for none), its file name, and its
    // row, and is kept.
    bool addGrabbedJob(int32_t format, const QString& saveto);
    // Gives the newest job its row and keeps it.
    void addRow();
    // While a grab runs the list holds still: no job is removed.
    void holdList(bool held) { listHeld_ = held; }
    bool listHeld() const { return listHeld_; }

    // The commands job `k` allows now (k -1: none selected).
    CommandStates commandStates(int k) const;
    // Starts a download of ready job `k`, or queues it while as many
    // downloads run as may run at once; false when it did neither (no such
    // job, not ready, or the program is closing).
    bool start(int k);
    // Asks job `k`'s download to end, or takes it out of the queue; the job
    // is ready again at once.
    void stop(int k);
    // Removes job `k` with its partial download file; false when the job may
    // not be removed now (downloading, queued, or the list is held).
    bool remove(int k);
    // Where job `k`'s finished file is.
    QString finishedFilePath(int k) const;

    // The program is on its way out: nothing new starts from now on, and
    // the progress held back is written.
    void beginClosing();
    bool isClosing() const { return closing_; }
    // Writes the progress held back.
    void flushProgress();

    // The download settings: the connections of each download started from
    // now on, how many downloads run at once, and the total speed limit,
    // which applies to the running downloads at once. Raising the number of
    // downloads at once starts queued jobs.
    void setTransferSettings(const TransferSettings& settings);
    const TransferSettings& transferSettings() const { return transfer_; }
    // What every download is held to; its limit follows the settings.
    const RateLimiter& speedLimit() const { return *speedLimit_; }

signals:
    // A download has something to say; it waits until the slot returns.
    void downloadMessage(const QString& text);
    // The kept list could not be written. Said once a run.
    void storeWriteFailed(const QString& text);
    // A download ended by itself: finished (with its finishing step) or failed.
    void downloadEnded(const DownloadEnd& end);

private:
    void load();
    void downloadChanged(uint32_t threadId, const std::function<void(TItem&)>& change) override;
    void showDownloadMessage(const QString& text) override;
    TDownloadThread::Setup downloadSetupFor(const TItem& job, uint32_t threadId) const;
    bool placeFree() const;
    void run(int k);
    void startQueued();
    void keep(int k);
    void keepProgress(int k);
    // The live figures of a job as it is now: measured while its stream
    // comes in, gone once it is in or the download ended.
    void updateFigures(TItem& job);
    void refreshRunningFigures();
    void tellWriteFailure();
    void removePartialFileOf(const TItem& job);

    JobControllerServices services_;
    JobList jobs_;
    JobStore store_;
    RunningWorkers workers_;
    std::shared_ptr<UiPort> port_;  // how downloads reach the jobs
    QString startProblem_;
    bool writeFailureTold_ = false;
    bool listHeld_ = false;
    bool closing_ = false;

    TransferSettings transfer_;
    std::shared_ptr<RateLimiter> speedLimit_;

    // The running downloads by their key; a download frees itself when it ends.
    uint32_t lastThreadId_ = 0;
    QHash<uint32_t, QPointer<TDownloadThread>> downloads_;

    // Progress is written at most once a second a job: these downloads (by
    // their key) have reported some that is not written yet.
    QSet<uint32_t> progressHeldBack_;
    QTimer progressTimer_;

    // The speed of each download whose stream is coming in, by its key; the
    // timer takes a measure once a second even when nothing comes, so that
    // a stalled download shows it.
    QHash<uint32_t, TransferRate> rates_;
    QTimer figuresTimer_;
};

// The job's own partial download file, where there is one to remove: never
// a finished job's file, never a name that is not a plain name in the job's
// folder. Empty when there is none.
QString partialFilePath(const TItem& job);

}  // namespace lumetta
