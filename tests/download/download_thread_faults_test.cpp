// The download worker on its own: the faults that end a run, and Stop.
#include "download_run.h"

namespace lumetta::test {
namespace {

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

    enum class Folder { Kept, Gone, None };
    struct Case {
        const char* name;
        QString url;
        const char* reason;  // a part of the row's note
        Folder folder = Folder::Kept;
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
        {"save folder gone", server_.url("/reset"), "does not exist", Folder::Gone},
        // Never "/" + the temporary name.
        {"no save folder", server_.url("/reset"), "no save folder", Folder::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadRun run;
        if (c.folder == Folder::Gone) {
            ASSERT_TRUE(run.saveDir.remove());
        }
        TDownloadThread::Setup setup = run.setup(c.url, kSize);
        if (c.folder == Folder::None)
            setup.saveto.clear();

        run.start(std::move(setup));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusReady);
        EXPECT_EQ(run.target.job.progressText, QStringLiteral("Failed"));
        EXPECT_TRUE(run.target.job.rowNote.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << run.target.job.rowNote.toStdString();
        EXPECT_TRUE(run.target.messages.isEmpty());
        // Nothing but the temporary file, and no final name.
        const QStringList files = run.savedFiles();
        if (c.folder != Folder::Kept) {
            EXPECT_TRUE(files.isEmpty());
            EXPECT_EQ(run.target.job.filenamet, QString());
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
