#include "jobs/job_controller.h"

#include "grab/stream_renewal.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "conversion/file_naming.h"
#include "download/rate_limiter.h"
#include "intake/recogniser.h"
#include "intake/sites.h"
#include "intake/title_cleanup.h"
#include "jobs/job_texts.h"
#include "settings/documents_folder.h"

namespace lumetta {

namespace {

// What a job comes back as in a new run: its row as it was left, but
// nothing is running now. A download cut off by the end of the program is
// ready to be started again, and so is a job that waited in the queue: it
// would otherwise start by itself while the downloads before it do not.
TItem asComingBack(TItem job)
{
    if (job.status != kStatusFinished)
        job.status = kStatusReady;
    return job;
}

// True when the two differ in what a download reports as it goes (its
// progress) and nothing else that is kept. A file that comes to be in parts,
// or in one piece again, is no mere progress: a list that says otherwise
// after a crash would have the next run misread the file.
bool differsOnlyInProgress(TItem before, const TItem& after)
{
    if (before.ranges.isEmpty() != after.ranges.isEmpty())
        return false;
    before.progressText = after.progressText;
    before.sizeText = after.sizeText;
    before.bytesDone = after.bytesDone;
    before.ranges = after.ranges;
    return JobStore::keptAlike(before, after);
}

}  // namespace

QString partialFilePath(const TItem& job)
{
    const QString& name = job.filenamet;
    if (job.status == kStatusFinished || name.isEmpty() || job.saveto.isEmpty())
        return {};
    // Only a plain name of the job's own making: nothing that leads out of
    // its folder, and not the name a finished file is given.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")
        || name == job.filename)
        return {};
    return pathInFolder(job.saveto, name);
}

JobController::JobController(JobControllerServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      store_(services_.storeFile),
      port_(UiPort::create(this)),
      speedLimit_(std::make_shared<RateLimiter>())
{
    progressTimer_.setSingleShot(true);
    progressTimer_.setInterval(services_.progressWriteInterval);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { flushProgress(); });
    figuresTimer_.setInterval(TransferRate::kStep);
    connect(&figuresTimer_, &QTimer::timeout, this, [this] { refreshRunningFigures(); });
    load();
}

JobController::~JobController()
{
    port_->close();
}

void JobController::load()
{
    JobStore::Opened opened = store_.open();
    startProblem_ = opened.problem;
    for (TItem& job : opened.jobs)
        jobs_.appendWithRow(asComingBack(std::move(job)));
}

bool JobController::admitLink(const RecogniseResult& result)
{
    // Only the newest job of a click is kept, so that every job but the one
    // being grabbed has its row.
    const std::optional<int32_t> server = result.newestServer();
    if (!server)
        return false;
    bool admitted = *server == sites::kPrimaryServer;
    for (int i = 0; i < jobs_.count(); ++i) {
        if (jobs_.at(i).link == result.link)
            admitted = false;
    }
    if (admitted)
        jobs_.new_item(*server, result.link);
    return admitted;
}

bool JobController::addGrabbedJob(int32_t format, const QString& saveto)
{
    const int newest = jobs_.count() - 1;
    if (jobs_.at(newest).title.isEmpty()) {
        // The grab failed or was stopped before it found a title; it told
        // the user itself.
        jobs_.remove(newest);
        return false;
    }
    const QString title = cleanTitle(jobs_.at(newest).title);
    jobs_.update(newest, [&](TItem& job) {
        job.title = title;
        job.format = format;
        // Never an empty folder, whatever state the box is in.
        job.saveto = saveto.isEmpty() ? documentsFolder() : saveto;
        job.status = kStatusReady;
        job.filename = safeFileName(title);
    });
    addRow();
    return true;
}

void JobController::addRow()
{
    jobs_.add_row();
    keep(jobs_.count() - 1);
}

CommandStates JobController::commandStates(int k) const
{
    CommandStates states = commandStatesFor(jobs_, k);
    if (listHeld_)
        states.remove = false;
    return states;
}

TDownloadThread::Setup JobController::downloadSetupFor(const TItem& job, uint32_t threadId) const
{
    TDownloadThread::Setup setup;
    setup.threadId = threadId;
    setup.url = job.url;
    setup.size = job.size;
    setup.saveto = job.saveto;
    setup.filename = job.filename;
    setup.format = job.format;
    setup.server = job.server;
    setup.converter = services_.converter;
    setup.http = services_.http;
    set_proxy(setup.http, services_.proxy ? services_.proxy() : ProxySettings{});
    // Where the last run stopped, so that this one goes on from there.
    setup.filenamet = job.filenamet;
    setup.bytesDone = job.bytesDone;
    setup.validator = job.validator;
    setup.downloaded = job.downloaded;
    setup.ranges = job.ranges;
    setup.renewStream = [link = job.link](const HttpOptions& http) { return regrabStream(link, http); };
    setup.connections = transfer_.connections;
    setup.speedLimit = speedLimit_;
    return setup;
}

bool JobController::start(int k)
{
    if (closing_ || k < 0 || k >= jobs_.count() || jobs_.at(k).status != kStatusReady)
        return false;
    if (placeFree()) {
        run(k);
    } else {
        jobs_.update(k, [](TItem& job) { job.status = kStatusQueued; });
        keep(k);
    }
    return true;
}

bool JobController::placeFree() const
{
    if (transfer_.downloadsAtOnce == TransferSettings::kNoLimit)
        return true;
    // A stopped download that is still ending holds no place: the user has
    // seen it stop.
    int running = 0;
    for (int k = 0; k < jobs_.count(); ++k)
        running += jobs_.at(k).status == kStatusDownloading ? 1 : 0;
    return running < transfer_.downloadsAtOnce;
}

void JobController::startQueued()
{
    // In list order, for as long as places are free.
    for (int k = 0; k < jobs_.count() && !closing_ && placeFree(); ++k) {
        if (jobs_.at(k).status == kStatusQueued)
            run(k);
    }
}

void JobController::setTransferSettings(const TransferSettings& settings)
{
    // The window's load hands the settings over at every activation.
    if (settings == transfer_)
        return;
    transfer_ = settings;
    speedLimit_->setLimit(settings.speedLimitBytesPerSecond());
    startQueued();
}

void JobController::run(int k)
{
    const uint32_t id = ++lastThreadId_;
    jobs_.update(k, [id](TItem& job) {
        job.status = kStatusDownloading;
        // A run that failed left "Failed" here; counting on from it is impossible.
        job.progressText = QStringLiteral("0%");
        job.rowNote.clear();
        // Named before any run exists, so that every run of the job, also one
        // started while a stopped one is still ending, uses the one file.
        if (job.filenamet.isEmpty())
            job.filenamet = temporaryDownloadName();
        job.finishing = false;
        // The key is in place before the download can report anything.
        job.thread_id = id;
        job.figures = TransferFigures{};
    });
    rates_.insert(id, TransferRate());
    if (!figuresTimer_.isActive())
        figuresTimer_.start();

    auto* download = new TDownloadThread(downloadSetupFor(jobs_.at(k), id), port_, this, workers_);
    downloads_.insert(id, download);
    connect(download, &QThread::finished, this, [this, id] { downloads_.remove(id); });
    connect(download, &QThread::finished, download, &QObject::deleteLater);
    download->start(QThread::LowestPriority);
    if (!download->isRunning() && !download->isFinished()) {
        // No thread could be made: the job is ready again, not left running.
        downloads_.remove(id);
        delete download;
        jobs_.update(k, [this](TItem& job) {
            job.status = kStatusReady;
            job.rowNote = texts::kNoDownloadThread;
            updateFigures(job);
        });
    }
    keep(k);
}

void JobController::stop(int k)
{
    if (k < 0 || k >= jobs_.count() || !isStarted(jobs_.at(k).status))
        return;
    // A queued job has no download yet: it only leaves the queue.
    const bool running = jobs_.at(k).status == kStatusDownloading;
    if (running) {
        if (const QPointer<TDownloadThread> download = downloads_.value(jobs_.at(k).thread_id))
            download->requestStop();
    }
    jobs_.update(k, [this](TItem& job) {
        job.status = kStatusReady;
        updateFigures(job);
    });
    keep(k);
    if (running)
        startQueued();
}

bool JobController::remove(int k)
{
    if (k < 0 || k >= jobs_.count() || listHeld_ || isStarted(jobs_.at(k).status))
        return false;
    const TItem job = jobs_.at(k);
    jobs_.remove(k);
    progressHeldBack_.remove(job.thread_id);
    if (store_.isOpen() && !store_.remove(job))
        tellWriteFailure();
    removePartialFileOf(job);
    return true;
}

void JobController::removePartialFileOf(const TItem& job)
{
    const QString path = partialFilePath(job);
    if (path.isEmpty())
        return;
    // A stopped download may still be ending; its file goes once it has.
    const QPointer<TDownloadThread> download = downloads_.value(job.thread_id);
    if (download && !download->isFinished()) {
        connect(download, &QThread::finished, this, [path] { QFile::remove(path); });
        return;
    }
    QFile::remove(path);
}

QString JobController::finishedFilePath(int k) const
{
    const TItem& job = jobs_.at(k);
    return pathInFolder(job.saveto, job.filename);
}

void JobController::beginClosing()
{
    // An Add still waiting for its grab goes on when the loops end; what it
    // brings must not start a download at shutdown.
    closing_ = true;
    flushProgress();
}

void JobController::downloadChanged(uint32_t threadId, const std::function<void(TItem&)>& change)
{
    const int k = jobs_.FindItemIndex(threadId);
    if (k < 0)
        return;
    const TItem before = jobs_.at(k);
    jobs_.update(k, [&](TItem& job) {
        change(job);
        // A run stopped before its job was started again ends by saying the
        // job is ready; queued since, it waits on for its place.
        if (before.status == kStatusQueued)
            job.status = kStatusQueued;
        updateFigures(job);
    });
    if (differsOnlyInProgress(before, jobs_.at(k)))
        keepProgress(k);
    else
        keep(k);
    if (const std::optional<DownloadOutcome> outcome = downloadOutcome(before, jobs_.at(k))) {
        const TItem& job = jobs_.at(k);
        emit downloadEnded({threadId, job.title, job.filename, *outcome});
    }
    // Finished or failed: its place goes to the first job in the queue.
    if (before.status == kStatusDownloading && jobs_.at(k).status != kStatusDownloading)
        startQueued();
}

void JobController::updateFigures(TItem& job)
{
    if (job.status != kStatusDownloading || job.finishing) {
        rates_.remove(job.thread_id);
        job.figures.reset();
        return;
    }
    const auto rate = rates_.find(job.thread_id);
    if (rate == rates_.end())
        return;
    rate->add(services_.clock(), job.bytesDone);
    const std::optional<double> speed = rate->bytesPerSecond();
    job.figures = TransferFigures{speed, job.size > 0 ? rate->secondsLeft(std::max<int64_t>(0, job.size - job.bytesDone))
                                                      : std::nullopt};
}

void JobController::refreshRunningFigures()
{
    if (rates_.isEmpty()) {
        figuresTimer_.stop();
        return;
    }
    for (int k = 0; k < jobs_.count(); ++k) {
        if (rates_.contains(jobs_.at(k).thread_id) && jobs_.at(k).figures)
            jobs_.update(k, [this](TItem& job) { updateFigures(job); });
    }
}

void JobController::showDownloadMessage(const QString& text)
{
    emit downloadMessage(text);
}

void JobController::keep(int k)
{
    if (!store_.isOpen())
        return;
    const TItem& job = jobs_.at(k);
    progressHeldBack_.remove(job.thread_id);
    const std::optional<int64_t> key = store_.save(job);
    if (!key) {
        tellWriteFailure();
        return;
    }
    jobs_.setStoreKey(k, *key);
}

void JobController::keepProgress(int k)
{
    if (!store_.isOpen())
        return;
    progressHeldBack_.insert(jobs_.at(k).thread_id);
    if (!progressTimer_.isActive())
        progressTimer_.start();
}

void JobController::flushProgress()
{
    progressTimer_.stop();
    for (int k = 0; k < jobs_.count() && !progressHeldBack_.isEmpty(); ++k) {
        if (progressHeldBack_.contains(jobs_.at(k).thread_id))
            keep(k);
    }
    progressHeldBack_.clear();
}

void JobController::tellWriteFailure()
{
    if (std::exchange(writeFailureTold_, true))
        return;
    emit storeWriteFailed(texts::listNotWrittenMessage(store_.filePath(), store_.lastError()));
}

}  // namespace lumetta
