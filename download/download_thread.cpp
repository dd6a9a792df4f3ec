#include "download/download_thread.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cmath>

#include "conversion/conversion.h"
#include "conversion/file_naming.h"
#include "conversion/finishing_step.h"
#include "download/download_target.h"
#include "download/partial_file.h"
#include "download/rate_limiter.h"
#include "download/resume_rules.h"
#include "download/retry_policy.h"
#include "download/segmented_transfer.h"
#include "grab/text_decoders.h"
#include "jobs/fmt_file_size.h"
#include "jobs/job_texts.h"
#include "jobs/titem.h"
#include "jobs/ui_port.h"

namespace lumetta {

namespace {

constexpr auto kRowUpdateInterval = std::chrono::milliseconds(50);
// How often a wait looks at Stop.
constexpr auto kStopCheckInterval = std::chrono::milliseconds(50);
// A fresh temporary name for each try; an existing file is never replaced.
constexpr int kTemporaryNameTries = 8;
// Below this many bytes announced a share is not worth showing.
constexpr qint64 kShareShownAbove = 500;

const QString kZeroPercent = QStringLiteral("0%");

// The row's progress while the server's length is known: a share.
QString percentOf(qint64 count, qint64 totalSize)
{
    const double share = double(count) / double(totalSize) * 100.0;
    return QString::number(qint64(std::nearbyint(share))) + QLatin1Char('%');
}

// While no length is known the cell counts up, one step per update, as a
// sign of activity: "1%" ... "100%", then "1%" again.
void countUp(TItem& job, qint64 received)
{
    if (job.progressText == QLatin1String("100%"))
        job.progressText = kZeroPercent;
    bool ok = false;
    const int step = QString(job.progressText).remove(QLatin1Char('%')).toInt(&ok);
    if (ok)
        job.progressText = QString::number(step + 1) + QLatin1Char('%');
    job.sizeText = FmtFileSize(received);
}

// Why a download cannot go into `folder`; empty when it can. Without this a
// job with no folder would have its file land at "/" + name.
QString saveFolderFault(const QString& folder)
{
    if (folder.isEmpty())
        return QStringLiteral("The job has no save folder.");
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("The save folder \"%1\" does not exist.").arg(folder);
    return {};
}

// What the row's note says about a failure that ends the run, after
// `retriesSpent` retries of the same kind of fault.
QString failureText(const HttpError& error, const PartialFile& file, int retriesSpent)
{
    if (error.kind() == HttpError::Kind::LocalWrite && file.diskFull()) {
        return QStringLiteral("Disk full: the save folder has no room for the rest of the download (%1).")
            .arg(file.errorString());
    }
    if (retriesSpent > 0)
        return error.message() + QStringLiteral(" (given up after %1 retries)").arg(retriesSpent);
    return error.message();
}

}  // namespace

QString temporaryDownloadName()
{
    return RandomString(QStringLiteral("22222222")) + QStringLiteral(".flv");
}

TDownloadThread::TDownloadThread(Setup setup, std::shared_ptr<UiPort> port, DownloadTarget* target,
                                 RunningWorkers& workers)
    : WorkerThread(std::move(port), workers), setup_(std::move(setup)), target_(target)
{
    setup_.http.stop = stopFlag();
}

void TDownloadThread::report(std::function<void(TItem&)> change)
{
    port().post([target = target_, id = setup_.threadId, change = std::move(change)] {
        target->downloadChanged(id, change);
    });
}

void TDownloadThread::Execute()
{
    // The job is marked downloading by Start, before this thread exists; a
    // report of it from here could arrive after a Stop and undo it.
    total_size = 0;
    // Held to the end: a new run of the job waits for this one to let go.
    PartialFile file;
    file_ = &file;
    SegmentedTransfer::Hooks hooks;
    hooks.wholeHead = [this](const http::ResponseHead& head, qint64 from) {
        from_ = from;
        bodyStart_ = from;
        TransferWorkBegin(head);
        return bodyStart_;
    };
    hooks.splitting = [this] {
        // Kept before the first byte lands out of order: a crash from here
        // on must not leave a job that takes its file for one piece.
        port().call([target = target_, id = setup_.threadId, ranges = transfer_->rangesText()] {
            target->downloadChanged(id, [ranges](TItem& job) { job.ranges = ranges; });
        });
    };
    hooks.received = [this](qint64 done) { TransferWork(done); };
    hooks.taken = [this](qint64 bytes) { holdToSpeedLimit(bytes); };
    hooks.tick = [this] { catchUp(); };
    hooks.jitter = [this] { return jitter(); };
    SegmentedTransfer transfer(file, stream_, setup_.connections, std::move(hooks));
    transfer_ = &transfer;
    if (transferStream())
        finish();
    transfer_ = nullptr;
    file_ = nullptr;
}

void TDownloadThread::finish()
{
    if (!Terminated()) {
        report([](TItem& job) {
            job.progressText = kZeroPercent;
            job.finishing = true;
        });
        FinishingJob finishing;
        finishing.format = setup_.format;
        finishing.server = setup_.server;
        finishing.saveto = setup_.saveto;
        finishing.title = setup_.filename;
        finishing.filenamet = filenamet;
        finishing.converter = setup_.converter;
        FinishingHooks hooks;
        hooks.stopped = [this] { return Terminated(); };
        hooks.percent = [this](int64_t percent) {
            report([percent](TItem& job) { job.progressText = QString::number(percent) + QLatin1Char('%'); });
        };
        hooks.tell = [this](const QString& text) {
            port().call([target = target_, text] { target->showDownloadMessage(text); });
        };
        hooks.randomSuffix = [] { return RandomString(QStringLiteral("123")); };
        hooks.pause = [this](int) { sleepUnlessStopped(std::chrono::milliseconds(setup_.pauseBeforeRenamesMs)); };
        const FinishingResult result = finishDownload(finishing, hooks);
        if (!Terminated()) {
            report([result](TItem& job) {
                job.filename = result.filename;
                job.rowNote = result.failure.isEmpty()
                    ? QString()
                    : QStringLiteral("The conversion failed: ") + result.failure
                          + QStringLiteral(" The download was kept as ") + result.filename + QLatin1Char('.');
                job.status = kStatusFinished;
                job.progressText = result.failure.isEmpty() ? QStringLiteral("100%")
                                                            : QStringLiteral("100% (not converted)");
            });
            return;
        }
        // A stopped job keeps its base name: started again, it is named
        // from the title once more, not from this run's file.
    }
    report([](TItem& job) {
        job.status = kStatusReady;
        job.progressText = kZeroPercent;
    });
}

bool TDownloadThread::transferStream()
{
    QString failure = saveFolderFault(setup_.saveto);
    if (failure.isEmpty())
        failure = openPartialFile();
    Outcome outcome = Outcome::Failed;
    if (failure.isEmpty() && Terminated())
        outcome = Outcome::Stopped;
    else if (failure.isEmpty() && holdsWholeStream())
        outcome = Outcome::Complete;
    else if (failure.isEmpty())
        outcome = fetch(failure);
    const qint64 done = file_->isOpen() ? transfer_->done() : -1;
    const QString ranges = transfer_->rangesText();

    if (outcome == Outcome::Complete) {
        report([done](TItem& job) {
            job.bytesDone = done;
            job.downloaded = true;
            job.ranges.clear();
        });
        if (!Terminated())
            return true;
    }
    if (outcome == Outcome::Failed) {
        // The job can be started again; its row says why this run failed.
        report([failure, done, ranges](TItem& job) {
            job.status = kStatusReady;
            job.progressText = texts::kFailedProgress;
            job.rowNote = failure;
            if (done >= 0) {
                job.bytesDone = done;
                job.ranges = ranges;
            }
        });
        return false;
    }
    // Stopped: the row keeps the share that is in the file, for Start to go on from.
    report([done, ranges, text = shareText(done)](TItem& job) {
        job.status = kStatusReady;
        job.progressText = text;
        if (done >= 0) {
            job.bytesDone = done;
            job.ranges = ranges;
        }
    });
    return false;
}

bool TDownloadThread::holdsWholeStream() const
{
    if (transfer_->split())
        return transfer_->done() == stream_.length && file_->size() == stream_.length;
    return lumetta::holdsWholeStream(file_->size(), stream_.length, setup_.bytesDone, setup_.downloaded);
}

QString TDownloadThread::openPartialFile()
{
    stream_.length = setup_.size > 0 ? setup_.size : -1;
    if (isPlainFileName(setup_.filenamet) && file_->open(pathInFolder(setup_.saveto, setup_.filenamet))) {
        filenamet = setup_.filenamet;
    } else {
        for (int attempt = 0; attempt < kTemporaryNameTries && !file_->isOpen(); ++attempt) {
            filenamet = temporaryDownloadName();
            file_->create(pathInFolder(setup_.saveto, filenamet));
        }
        if (!file_->isOpen())
            return QStringLiteral("Cannot create %1: %2").arg(pathInFolder(setup_.saveto, filenamet), file_->errorString());
        report([name = filenamet](TItem& job) { job.filenamet = name; });
    }
    // A run of the job that was stopped a moment ago may still be ending on
    // this file; what it writes must be in before this run reads the length.
    while (!file_->tryLock() && !Terminated())
        msleep(kStopCheckInterval.count());

    const qint64 had = file_->size();
    if (had > 0 && transfer_->resume(setup_.ranges, had)) {
        stream_.validator = setup_.validator;
        report([text = shareText(transfer_->done())](TItem& job) { job.progressText = text; });
    } else if (had > 0) {
        // Parts of a stream that is not this one any more: from its first byte.
        if (!restartFromFirstByte())
            return QStringLiteral("Cannot empty %1: %2").arg(pathInFolder(setup_.saveto, filenamet), file_->errorString());
    } else if (setup_.bytesDone != 0 || setup_.downloaded || !setup_.validator.isEmpty() || !setup_.ranges.isEmpty()) {
        // The earlier file is gone: the stream from its first byte.
        setup_.bytesDone = 0;
        setup_.downloaded = false;
        report([](TItem& job) {
            job.bytesDone = 0;
            job.validator.clear();
            job.downloaded = false;
            job.ranges.clear();
        });
    }
    return {};
}

TDownloadThread::Outcome TDownloadThread::fetch(QString& failure)
{
    QString url = setup_.url;
    int retries = 0;
    bool renewed = false;
    bool refused = false;
    for (;;) {
        if (Terminated())
            return Outcome::Stopped;
        const qint64 from = transfer_->done();
        try {
            attempt(url);
            return Outcome::Complete;
        } catch (const PartRefused&) {
            if (!refused && restartFromFirstByte()) {
                refused = true;
                continue;
            }
            failure = QStringLiteral("The server sent a part of the stream other than the one asked for.");
            return Outcome::Failed;
        } catch (const StreamChanged&) {
            if (restartFromFirstByte())
                continue;
            failure = QStringLiteral("Cannot empty %1 for the whole stream: %2").arg(filenamet, file_->errorString());
            return Outcome::Failed;
        } catch (const HttpError& error) {
            if (error.kind() == HttpError::Kind::Stopped)
                return Outcome::Stopped;
            if (transfer_->done() - from >= retry::kProgressThatRenewsRetries)
                retries = 0;
            if (error.kind() == HttpError::Kind::HttpStatus && error.httpStatus() == 416 && from > 0
                && !transfer_->split()) {
                if (completeAfterUnsatisfiableRange(from, stream_.length, error))
                    return Outcome::Complete;
                if (restartFromFirstByte())
                    continue;
            }
            const retry::Remedy remedy = retry::remedyFor(error);
            switch (remedy) {
            case retry::Remedy::Retry:
                if (retries < retry::kRetries) {
                    ++retries;
                    if (!waitBeforeRetry(retries, error))
                        return Outcome::Stopped;
                    continue;
                }
                break;
            case retry::Remedy::Renew:
                if (!renewed && setup_.renewStream) {
                    renewed = true;
                    if (renew(url))
                        continue;
                }
                break;
            case retry::Remedy::GiveUp:
                break;
            }
            if (Terminated())
                return Outcome::Stopped;
            failure = failureText(error, *file_, remedy == retry::Remedy::Retry ? retries : 0);
            return Outcome::Failed;
        }
    }
}

void TDownloadThread::attempt(const QString& url)
{
    // A file in parts shows its share of the known length from the start;
    // one in one piece, from the head of the answer.
    total_size = transfer_->split() ? stream_.length : 0;
    unposted_ = -1;
    HttpOptions options = setup_.http;
    // Every request of the download, on every connection.
    options.userAgent = kDownloadUserAgent;
    transfer_->run(url, options);
    if (unposted_ >= 0)
        postProgress(unposted_);
}

bool TDownloadThread::restartFromFirstByte()
{
    if (!file_->truncate())
        return false;
    stream_.validator.clear();
    transfer_->startOver();
    report([](TItem& job) {
        job.bytesDone = 0;
        job.validator.clear();
        job.downloaded = false;
        job.ranges.clear();
    });
    return true;
}

bool TDownloadThread::renew(QString& url)
{
    const std::optional<http::ProbedStream> fresh = setup_.renewStream(setup_.http);
    if (!fresh || Terminated())
        return false;
    // The bytes in the file are of the renewed stream only when the site
    // says it is the same length and version; else it is taken from the
    // first byte.
    const bool sameStream = fresh->size > 0 && fresh->size == stream_.length && !fresh->validator.isEmpty()
        && fresh->validator == stream_.validator;
    if (!sameStream && !restartFromFirstByte())
        return false;
    url = fresh->url;
    report([url](TItem& job) { job.url = url; });
    return true;
}

bool TDownloadThread::waitBeforeRetry(int retry, const HttpError& error)
{
    const auto wait = retry::waitBefore(retry, jitter(), error, QDateTime::currentDateTimeUtc());
    // Meanwhile the tooltip says what it waits out.
    report([note = error.message()](TItem& job) { job.rowNote = note; });
    for (const retry::CountdownStep& step : retry::countdown(wait)) {
        if (Terminated())
            break;
        report([text = retry::retryText(retry, step.seconds)](TItem& job) { job.progressText = text; });
        if (setup_.retrySleep)
            setup_.retrySleep(step.lasts);
        else
            sleepUnlessStopped(step.lasts);
    }
    report([](TItem& job) { job.rowNote.clear(); });
    return !Terminated();
}

void TDownloadThread::sleepUnlessStopped(std::chrono::milliseconds time)
{
    while (time.count() > 0 && !Terminated()) {
        const auto slice = std::min(time, std::chrono::duration_cast<std::chrono::milliseconds>(kStopCheckInterval));
        msleep(slice.count());
        time -= slice;
    }
}

double TDownloadThread::jitter() const
{
    return setup_.retryJitter ? setup_.retryJitter() : QRandomGenerator::global()->generateDouble();
}

void TDownloadThread::holdToSpeedLimit(qint64 bytes)
{
    if (!setup_.speedLimit)
        return;
    // Asked again at every slice: a limit changed meanwhile applies to the
    // rest of the wait, and a Stop ends it.
    const qint64 mark = setup_.speedLimit->take(bytes);
    for (auto wait = setup_.speedLimit->waitFor(mark); wait.count() > 0 && !Terminated();
         wait = setup_.speedLimit->waitFor(mark)) {
        const auto slice = std::min<std::chrono::nanoseconds>(wait, kStopCheckInterval);
        QThread::usleep(quint64(std::chrono::ceil<std::chrono::microseconds>(slice).count()));
        // The row shows what came before the wait, not only after it.
        catchUp();
    }
}

void TDownloadThread::TransferWorkBegin(const http::ResponseHead& head)
{
    switch (useOfBody(head, from_, stream_.length, stream_.validator)) {
    case BodyUse::Refuse:
        throw PartRefused{};
    case BodyUse::Restart:
        if (from_ > 0 && !file_->truncate()) {
            throw HttpError(HttpError::Kind::LocalWrite,
                            QStringLiteral("Could not empty %1 for the whole stream: %2")
                                .arg(filenamet, file_->errorString()));
        }
        bodyStart_ = 0;
        stream_.validator = head.validator;
        report([validator = stream_.validator](TItem& job) {
            job.validator = validator;
            job.bytesDone = 0;
            job.downloaded = false;
        });
        takeStreamLength(head.announced);
        break;
    case BodyUse::Append:
        if (stream_.validator.isEmpty() && !head.validator.isEmpty()) {
            stream_.validator = head.validator;
            report([validator = stream_.validator](TItem& job) { job.validator = validator; });
        }
        takeStreamLength(head.range->total >= 0 ? head.range->total
                                                : head.announced >= 0 ? bodyStart_ + head.announced : -1);
        break;
    }
    total_size = head.announced >= 0 ? bodyStart_ + head.announced : head.announced;
    if (bodyStart_ > 0) {
        // Picked up part-way: the share already there shows at once.
        lastPost_ = std::chrono::steady_clock::now();
        postProgress(bodyStart_);
    }
}

void TDownloadThread::takeStreamLength(qint64 total)
{
    if (total < 0 || total == stream_.length)
        return;
    stream_.length = total;
    // A job without a known length keeps counting; one whose stream turned
    // out longer or shorter shows its real size.
    if (setup_.size != -1) {
        report([total](TItem& job) {
            job.size = total;
            job.sizeText = FmtFileSize(total);
        });
    }
}

QString TDownloadThread::shareText(qint64 bytes) const
{
    if (setup_.size == -1 || stream_.length <= kShareShownAbove || bytes < 0)
        return kZeroPercent;
    return percentOf(bytes, stream_.length);
}

void TDownloadThread::TransferWork(qint64 count)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPost_ < kRowUpdateInterval) {
        unposted_ = count;
        return;
    }
    lastPost_ = now;
    postProgress(count);
}

void TDownloadThread::catchUp()
{
    // The last figures before a pause of the server would otherwise wait
    // for its next byte.
    if (unposted_ >= 0 && std::chrono::steady_clock::now() - lastPost_ >= kRowUpdateInterval)
        TransferWork(unposted_);
}

void TDownloadThread::postProgress(qint64 count)
{
    unposted_ = -1;
    // What the file holds, in the form the job keeps for its next run.
    const auto holds = [count, ranges = transfer_->rangesText()](TItem& job) {
        job.bytesDone = count;
        job.ranges = ranges;
    };
    if (setup_.size == -1) {
        report([count, holds](TItem& job) {
            countUp(job, count);
            holds(job);
        });
    } else if (total_size > kShareShownAbove) {
        report([holds, text = percentOf(count, total_size)](TItem& job) {
            job.progressText = text;
            holds(job);
        });
    } else {
        report(holds);
    }
}

}  // namespace lumetta
