#include "download/download_thread.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "conversion/conversion.h"
#include "http/download_sink.h"
#include "download/download_target.h"
#include "conversion/file_naming.h"
#include "conversion/finishing_step.h"
#include "http/http_client.h"
#include "grab/text_decoders.h"
#include "jobs/fmt_file_size.h"
#include "jobs/job_texts.h"
#include "jobs/titem.h"
#include "jobs/ui_port.h"

namespace lumetta {

namespace {

constexpr auto kRowUpdateInterval = std::chrono::milliseconds(50);
// A fresh temporary name for each try; an existing file is never replaced.
constexpr int kTemporaryNameTries = 8;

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

}  // namespace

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

    if (!transfer())
        return;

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
        hooks.pause = [this](int) {
            for (int waited = 0; waited < setup_.pauseBeforeRenamesMs && !Terminated(); waited += 50)
                msleep(std::min(50, setup_.pauseBeforeRenamesMs - waited));
        };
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

bool TDownloadThread::transfer()
{
    QString failure = saveFolderFault(setup_.saveto);
    QFile file;
    for (int attempt = 0; failure.isEmpty() && attempt < kTemporaryNameTries && !file.isOpen(); ++attempt) {
        filenamet = RandomString(QStringLiteral("22222222")) + QStringLiteral(".flv");
        file.setFileName(pathInFolder(setup_.saveto, filenamet));
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    }
    report([name = filenamet](TItem& job) { job.filenamet = name; });

    if (failure.isEmpty() && !file.isOpen())
        failure = QStringLiteral("Cannot create %1: %2").arg(file.fileName(), file.errorString());
    if (file.isOpen()) {
        HttpOptions options = setup_.http;
        options.userAgent = kDownloadUserAgent;
        QIODeviceSink sink(file);
        http::DownloadProgress progress;
        progress.workBegin = [this](qint64 count) { TransferWorkBegin(count); };
        progress.work = [this](qint64 count) { TransferWork(count); };
        progress.tick = [this] { catchUp(); };
        try {
            http::download(setup_.url, options, sink, progress);
            if (unposted_ >= 0)
                postProgress(unposted_);
        } catch (const HttpError& error) {
            if (error.kind() != HttpError::Kind::Stopped)
                failure = error.message();
        }
        file.close();
    }

    if (!failure.isEmpty()) {
        // The job can be started again; its row says why this run failed.
        report([failure](TItem& job) {
            job.status = kStatusReady;
            job.progressText = texts::kFailedProgress;
            job.rowNote = failure;
        });
        return false;
    }
    if (Terminated()) {
        report([](TItem& job) {
            job.status = kStatusReady;
            job.progressText = kZeroPercent;
        });
        return false;
    }
    return true;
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
    const qint64 totalSize = total_size;
    if (setup_.size == -1) {
        report([count](TItem& job) {
            countUp(job, count);
            job.bytesDone = count;
        });
    } else if (totalSize > 500) {
        report([count, text = percentOf(count, totalSize)](TItem& job) {
            job.progressText = text;
            job.bytesDone = count;
        });
    } else {
        report([count](TItem& job) { job.bytesDone = count; });
    }
}

}  // namespace lumetta
