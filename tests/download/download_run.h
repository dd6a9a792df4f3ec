#pragma once

// The download worker run on its own, with the UI side recorded.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

#include "conversion/conversion.h"
#include "download/download_target.h"
#include "download/download_thread.h"
#include "jobs/running_workers.h"
#include "jobs/titem.h"
#include "jobs/ui_port.h"
#include "support/qt_printers.h"
#include "support/test_certificates.h"
#include "support/test_http_server.h"

namespace lumetta::test {

using namespace std::chrono_literals;

constexpr uint32_t kThreadId = 7;
constexpr int kRunTimeoutMs = 60'000;

// The UI side of one download as the window has it: the job, found by its
// key, with every progress and size text the row showed, in order.
class RecordingTarget : public QObject, public DownloadTarget {
public:
    RecordingTarget()
    {
        job.thread_id = kThreadId;
        job.status = kStatusDownloading;
        job.progressText = QStringLiteral("0%");
    }

    void downloadChanged(uint32_t threadId, const std::function<void(TItem&)>& change) override
    {
        if (threadId != job.thread_id) {
            ++dropped;
            return;
        }
        const QString progressBefore = job.progressText;
        const QString sizeBefore = job.sizeText;
        change(job);
        if (job.progressText != progressBefore)
            progressShown.append(job.progressText);
        if (job.sizeText != sizeBefore)
            sizeShown.append(job.sizeText);
    }
    void showDownloadMessage(const QString& text) override { messages.append(text); }

    TItem job;
    QStringList progressShown;
    QStringList sizeShown;
    QStringList messages;
    int dropped = 0;
};

// One worker with its target, the port between them and a save folder.
class DownloadRun {
public:
    DownloadRun() : port_(UiPort::create(&target)) {}
    ~DownloadRun()
    {
        if (thread_) {
            thread_->requestStop();
            thread_->wait();
        }
        port_->close();
    }

    TDownloadThread::Setup setup(const QString& url, qint64 size)
    {
        TDownloadThread::Setup setup;
        setup.threadId = kThreadId;
        setup.url = url;
        setup.size = size;
        setup.saveto = saveDir.path();
        setup.filename = QStringLiteral("My Video");
        setup.format = 0;
        setup.server = 9;
        // Nothing is beside the "program": the download keeps its own format.
        setup.converter = converterPath(programDir.path());
        setup.http.connectTimeout = 5s;
        setup.http.stallTime = 2s;
        setup.pauseBeforeRenamesMs = 0;
        // Waits before retries pass at once and are only written down; no jitter.
        setup.retrySleep = [this](std::chrono::milliseconds time) {
            std::lock_guard lock(sleepsMutex_);
            sleeps_.append(time);
        };
        setup.retryJitter = [] { return 0.5; };
        return setup;
    }

    // The same for a job whose earlier run left `partial` in the save folder.
    TDownloadThread::Setup resumeSetup(const QString& url, qint64 size, const QByteArray& partial,
                                       const QString& validator)
    {
        TDownloadThread::Setup setup = this->setup(url, size);
        setup.filenamet = QStringLiteral("earliers.flv");
        setup.bytesDone = partial.size();
        setup.validator = validator;
        target.job.filenamet = setup.filenamet;
        target.job.bytesDone = setup.bytesDone;
        target.job.validator = validator;
        QFile file(QDir(saveDir.path()).filePath(setup.filenamet));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(partial) == partial.size());
        return setup;
    }

    // What Start passes for the job as the run before this one left it.
    TDownloadThread::Setup setupToStartAgain(const QString& url, qint64 size)
    {
        TItem& job = target.job;
        job.status = kStatusDownloading;
        job.progressText = QStringLiteral("0%");
        job.rowNote.clear();
        TDownloadThread::Setup setup = this->setup(url, size);
        setup.filenamet = job.filenamet;
        setup.bytesDone = job.bytesDone;
        setup.validator = job.validator;
        setup.downloaded = job.downloaded;
        setup.ranges = job.ranges;
        return setup;
    }

    // The waits before retries, in the order asked for.
    QList<std::chrono::milliseconds> sleeps() const
    {
        std::lock_guard lock(sleepsMutex_);
        return sleeps_;
    }
    qint64 waitedMs() const
    {
        qint64 total = 0;
        for (const std::chrono::milliseconds time : sleeps())
            total += time.count();
        return total;
    }

    void start(TDownloadThread::Setup setup)
    {
        thread_ = std::make_unique<TDownloadThread>(std::move(setup), port_, &target, workers);
        thread_->start(QThread::LowestPriority);
    }

    // Runs the UI side until the worker has ended and its last report is in.
    bool waitUntilEnded(int timeoutMs = kRunTimeoutMs)
    {
        const bool ended = QTest::qWaitFor([this] { return thread_->isFinished(); }, timeoutMs);
        QCoreApplication::processEvents();
        return ended;
    }

    void stop() { thread_->requestStop(); }

    QStringList savedFiles() const { return QDir(saveDir.path()).entryList(QDir::Files, QDir::Name); }
    QByteArray saved(const QString& name) const
    {
        QFile file(QDir(saveDir.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    RecordingTarget target;
    RunningWorkers workers;
    QTemporaryDir saveDir;
    QTemporaryDir programDir;

private:
    std::shared_ptr<UiPort> port_;
    std::unique_ptr<TDownloadThread> thread_;
    mutable std::mutex sleepsMutex_;
    QList<std::chrono::milliseconds> sleeps_;
};

inline bool isTemporaryName(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("^[a-z]{8}\\.flv$"));
    return shape.match(name).hasMatch();
}

// The number of a "N%" text, or -1.
inline int percentValue(const QString& text)
{
    if (!text.endsWith(QLatin1Char('%')))
        return -1;
    bool ok = false;
    const int value = text.chopped(1).toInt(&ok);
    return ok ? value : -1;
}

class DownloadThreadTest : public testing::Test {
protected:
    static void SetUpTestSuite() { trustTestCertificates(); }

    TestHttpServer server_;
};

}  // namespace lumetta::test
