// The download worker on its own, against the loopback TLS server: the file
// under its final name, the row's progress in its three modes, the faults
// that end a run, and Stop.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "download/conversion.h"
#include "download/download_target.h"
#include "download/download_thread.h"
#include "jobs/fmt_file_size.h"
#include "jobs/running_workers.h"
#include "jobs/titem.h"
#include "jobs/ui_port.h"
#include "support/qt_printers.h"
#include "support/test_certificates.h"
#include "support/test_http_server.h"

namespace lumetta::test {
namespace {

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
        return setup;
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
};

bool isTemporaryName(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("^[a-z]{8}\\.flv$"));
    return shape.match(name).hasMatch();
}

// The number of a "N%" text, or -1.
int percentValue(const QString& text)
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

// What the row shows while the body arrives.
enum class Shown { Share, Count, Nothing };

TEST_F(DownloadThreadTest, TheFileArrivesWholeUnderItsFinalNameInEveryProgressMode)
{
    struct Case {
        const char* name;
        TestResponse::Framing framing;
        qint64 bodySize;
        qint64 jobSize;  // as probed when the job was added
        Shown shown;
    };
    constexpr qint64 kLarge = 3 * 1024 * 1024 + 321;
    const Case cases[] = {
        {"announced", TestResponse::Framing::ContentLength, kLarge, kLarge, Shown::Share},
        {"chunked job", TestResponse::Framing::Chunked, kLarge, -1, Shown::Count},
        // The probe saw no length, yet this response has one: still counting.
        {"announced now, not at the probe", TestResponse::Framing::ContentLength, kLarge, -1, Shown::Count},
        {"small", TestResponse::Framing::ContentLength, 500, 500, Shown::Nothing},
        {"no length now, known at the probe", TestResponse::Framing::CloseDelimited, kLarge, kLarge,
         Shown::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = "/" + QByteArray(c.name).replace(' ', '-');
        TestResponse stream;
        stream.generatedSize = c.bodySize;
        stream.framing = c.framing;
        // A pause mid-body, so that the row is updated during the transfer too.
        stream.stallAfter = c.bodySize / 2;
        stream.stallFor = 200ms;
        server_.route(path, stream);
        DownloadRun run;

        run.start(run.setup(server_.url(path), c.jobSize));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusFinished);
        EXPECT_EQ(run.target.job.progressText, QStringLiteral("100%"));
        EXPECT_TRUE(run.target.job.rowNote.isEmpty()) << run.target.job.rowNote.toStdString();
        EXPECT_EQ(run.target.job.filename, QStringLiteral("My Video.flv"));
        EXPECT_TRUE(isTemporaryName(run.target.job.filenamet)) << run.target.job.filenamet.toStdString();
        EXPECT_EQ(run.savedFiles(), QStringList{QStringLiteral("My Video.flv")});
        EXPECT_TRUE(run.saved(QStringLiteral("My Video.flv")) == patternBytes(0, c.bodySize));

        // The transfer's texts come before the finishing step's "0%" and "100%".
        QStringList during = run.target.progressShown;
        ASSERT_GE(during.size(), 1);
        ASSERT_EQ(during.last(), QStringLiteral("100%"));
        during.removeLast();
        if (!during.isEmpty() && during.last() == QStringLiteral("0%"))
            during.removeLast();
        switch (c.shown) {
        case Shown::Share: {
            ASSERT_GE(during.size(), 2) << during.join(u' ').toStdString();
            EXPECT_EQ(during.last(), QStringLiteral("100%"));
            int previous = 0;
            for (const QString& text : during) {
                const int value = percentValue(text);
                EXPECT_GT(value, previous) << during.join(u' ').toStdString();
                previous = value;
            }
            EXPECT_TRUE(run.target.sizeShown.isEmpty());
            break;
        }
        case Shown::Count: {
            ASSERT_GE(during.size(), 2) << during.join(u' ').toStdString();
            for (int i = 0; i < during.size(); ++i)
                EXPECT_EQ(during.at(i), QString::number(i + 1) + u'%');
            // The Size cell counts the bytes and ends with all of them.
            ASSERT_GE(run.target.sizeShown.size(), 2);
            EXPECT_EQ(run.target.sizeShown.last(), FmtFileSize(c.bodySize));
            break;
        }
        case Shown::Nothing:
            EXPECT_TRUE(during.isEmpty()) << during.join(u' ').toStdString();
            EXPECT_TRUE(run.target.sizeShown.isEmpty());
            break;
        }
    }
}

TEST_F(DownloadThreadTest, TheCounterStartsAgainAfterAHundred)
{
    TestResponse stream;
    stream.generatedSize = 2 * 1024 * 1024;
    stream.framing = TestResponse::Framing::Chunked;
    stream.stallAfter = 64 * 1024;
    stream.stallFor = 200ms;
    server_.route("/counted", stream);
    DownloadRun run;
    run.target.job.progressText = QStringLiteral("99%");

    run.start(run.setup(server_.url("/counted"), -1));
    ASSERT_TRUE(run.waitUntilEnded());

    const QStringList shown = run.target.progressShown;
    ASSERT_GE(shown.size(), 3) << shown.join(u' ').toStdString();
    EXPECT_EQ(shown.mid(0, 3), (QStringList{QStringLiteral("100%"), QStringLiteral("1%"), QStringLiteral("2%")}))
        << shown.join(u' ').toStdString();
    EXPECT_EQ(shown.last(), QStringLiteral("100%"));
}

// libcurl keeps exactly the announced bytes of a longer body and calls the
// transfer good, as HTTP itself has it; the row never passes 100%.
TEST_F(DownloadThreadTest, ABodyLongerThanAnnouncedKeepsTheAnnouncedBytes)
{
    constexpr qint64 kAnnounced = 1024 * 1024;
    TestResponse longer;
    longer.generatedSize = 3 * kAnnounced;
    longer.announcedLength = kAnnounced;
    longer.stallAfter = kAnnounced / 2;
    longer.stallFor = 200ms;
    server_.route("/longer", longer);
    DownloadRun run;

    run.start(run.setup(server_.url("/longer"), kAnnounced));
    ASSERT_TRUE(run.waitUntilEnded());

    EXPECT_EQ(run.target.job.status, kStatusFinished);
    EXPECT_EQ(run.target.job.progressText, QStringLiteral("100%"));
    for (const QString& text : run.target.progressShown)
        EXPECT_LE(percentValue(text), 100) << text.toStdString();
    EXPECT_TRUE(run.saved(QStringLiteral("My Video.flv")) == patternBytes(0, kAnnounced));
}

TEST_F(DownloadThreadTest, ARedirectChainEndsAtTheVideo)
{
    TestHttpServer plain(TestHttpServer::Mode::Http);
    server_.route("/watch", TestResponse::redirect("/next", 301));
    server_.route("/next", TestResponse::redirect(plain.url("/video").toUtf8(), 302));
    TestResponse video;
    video.generatedSize = 100'000;
    plain.route("/video", video);
    DownloadRun run;

    run.start(run.setup(server_.url("/watch"), 100'000));
    ASSERT_TRUE(run.waitUntilEnded());

    EXPECT_EQ(run.target.job.status, kStatusFinished);
    EXPECT_EQ(run.savedFiles(), QStringList{QStringLiteral("My Video.flv")});
    EXPECT_TRUE(run.saved(QStringLiteral("My Video.flv")) == patternBytes(0, 100'000));
    // The request carried the download's user agent to every hop.
    ASSERT_EQ(plain.requests().size(), 1);
    EXPECT_EQ(plain.requests().first().header("User-Agent"), kDownloadUserAgent.toUtf8());
}

TEST_F(DownloadThreadTest, AFailedRunLeavesAReadyJobThatSaysWhy)
{
    TestHttpServer untrusted(TestHttpServer::Mode::HttpsUntrusted);
    untrusted.route("/video", TestResponse::text("never"));
    constexpr qint64 kSize = 1024 * 1024;
    const auto body = [](auto&& adjust) {
        TestResponse response;
        response.generatedSize = kSize;
        adjust(response);
        return response;
    };
    server_.route("/reset", body([](TestResponse& r) { r.resetAfter = kSize / 3; }));
    server_.route("/chunked-reset", body([](TestResponse& r) {
        r.framing = TestResponse::Framing::Chunked;
        r.resetAfter = kSize / 3;
    }));
    server_.route("/shorter", body([](TestResponse& r) { r.announcedLength = 2 * kSize; }));
    server_.route("/error", [] {
        TestResponse response = TestResponse::text("broken");
        response.status = 500;
        return response;
    }());
    server_.route("/loop", TestResponse::redirect("/loop"));
    server_.route("/to-ftp", TestResponse::redirect("ftp://127.0.0.1/video.flv"));

    struct Case {
        const char* name;
        QString url;
        const char* reason;  // a part of the row's note
        bool folderGone = false;
    };
    const Case cases[] = {
        {"reset mid-body", server_.url("/reset"), "reset"},
        {"chunked body cut", server_.url("/chunked-reset"), "reset"},
        {"shorter than announced", server_.url("/shorter"), "remaining"},
        {"not found", server_.url("/missing"), "404"},
        {"server error", server_.url("/error"), "500"},
        {"redirect loop", server_.url("/loop"), "redirects"},
        {"redirect to ftp", server_.url("/to-ftp"), "ftp"},
        {"certificate not trusted", untrusted.url("/video"), "certificate"},
        {"save folder gone", server_.url("/reset"), "Cannot create", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadRun run;
        if (c.folderGone) {
            ASSERT_TRUE(run.saveDir.remove());
        }

        run.start(run.setup(c.url, kSize));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusReady);
        EXPECT_EQ(run.target.job.progressText, QStringLiteral("Failed"));
        EXPECT_TRUE(run.target.job.rowNote.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << run.target.job.rowNote.toStdString();
        EXPECT_TRUE(run.target.messages.isEmpty());
        // Nothing but the temporary file, and no final name.
        const QStringList files = run.savedFiles();
        if (c.folderGone) {
            EXPECT_TRUE(files.isEmpty());
        } else {
            ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
            EXPECT_TRUE(isTemporaryName(files.first())) << files.first().toStdString();
            EXPECT_EQ(files.first(), run.target.job.filenamet);
        }
    }
}

TEST_F(DownloadThreadTest, StopEndsAStalledTransferAndKeepsThePartialFile)
{
    constexpr qint64 kBefore = 256 * 1024;
    TestResponse stalling;
    stalling.generatedSize = 4 * kBefore;
    stalling.stallAfter = kBefore;
    stalling.stallFor = 60s;
    server_.route("/stalls", stalling);
    DownloadRun run;
    TDownloadThread::Setup setup = run.setup(server_.url("/stalls"), stalling.generatedSize);
    setup.http.stallTime = 60s;  // only Stop can end it soon
    run.start(std::move(setup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.bodyBytesSent("/stalls") >= kBefore; }, kRunTimeoutMs));
    // The bytes before the stall reach the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return percentValue(run.target.job.progressText) == 25; }, kRunTimeoutMs))
        << run.target.job.progressText.toStdString();

    const auto stoppedAt = std::chrono::steady_clock::now();
    run.stop();
    ASSERT_TRUE(run.waitUntilEnded());
    // A bound far below the server's stall: the stop, not the stall, ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 5s);

    EXPECT_EQ(run.target.job.status, kStatusReady);
    EXPECT_EQ(run.target.job.progressText, QStringLiteral("0%"));
    EXPECT_TRUE(run.target.job.rowNote.isEmpty());
    const QStringList files = run.savedFiles();
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_TRUE(isTemporaryName(files.first()));
    EXPECT_TRUE(run.saved(files.first()) == patternBytes(0, kBefore));
}

// With the converter beside the program, a download waits a moment before
// its files take their final names; a Stop then still names them, and the
// job keeps its base name for the next Start.
TEST_F(DownloadThreadTest, StopBeforeTheRenamesKeepsTheJobsBaseName)
{
    TestResponse video;
    video.generatedSize = 100'000;
    server_.route("/video", video);
    DownloadRun run;
    QFile converter(run.setup({}, 0).converter);
    ASSERT_TRUE(converter.open(QIODevice::WriteOnly));
    converter.write("#!/bin/sh\nexit 0\n");
    converter.close();
    ASSERT_TRUE(converter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    TDownloadThread::Setup setup = run.setup(server_.url("/video"), 100'000);
    setup.pauseBeforeRenamesMs = 30'000;
    run.target.job.filename = setup.filename;
    run.start(std::move(setup));
    // The transfer's "100%", then the finishing step's "0%".
    const QStringList finishing{QStringLiteral("100%"), QStringLiteral("0%")};
    const QStringList& shown = run.target.progressShown;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.mid(shown.size() - 2) == finishing; }, kRunTimeoutMs))
        << shown.join(u' ').toStdString();

    run.stop();
    ASSERT_TRUE(run.waitUntilEnded(5000));

    EXPECT_EQ(run.target.job.status, kStatusReady);
    EXPECT_EQ(run.target.job.progressText, QStringLiteral("0%"));
    EXPECT_EQ(run.target.job.filename, QStringLiteral("My Video"));
    EXPECT_EQ(run.savedFiles(), QStringList{QStringLiteral("My Video.flv")});
}

}  // namespace
}  // namespace lumetta::test
