// The download worker on its own: the faults that end a run, and Stop.
#include "download_run.h"

namespace lumetta::test {
namespace {

TEST_F(DownloadThreadTest, AFailedRunLeavesAReadyJobThatSaysWhy)
{
    TestHttpServer untrusted(TestHttpServer::Mode::HttpsUntrusted);
    untrusted.route("/video", TestResponse::text("never"));
    constexpr qint64 kSize = 1024 * 1024;
    TestResponse video;
    video.generatedSize = kSize;
    server_.route("/video", video);
    server_.route("/loop", TestResponse::redirect("/loop"));
    server_.route("/to-ftp", TestResponse::redirect("ftp://127.0.0.1/video.flv"));

    // None of these is retried; passing faults are (download_retry_test).
    enum class Folder { Kept, Gone, None };
    struct Case {
        const char* name;
        QString url;
        const char* reason;  // a part of the row's note
        Folder folder = Folder::Kept;
    };
    const Case cases[] = {
        // No page to renew the address from.
        {"not found", server_.url("/missing"), "404"},
        {"redirect loop", server_.url("/loop"), "redirects"},
        {"redirect to ftp", server_.url("/to-ftp"), "ftp"},
        {"certificate not trusted", untrusted.url("/video"), "certificate"},
        {"save folder gone", server_.url("/video"), "does not exist", Folder::Gone},
        // Never "/" + the temporary name.
        {"no save folder", server_.url("/video"), "no save folder", Folder::None},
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
        EXPECT_TRUE(run.sleeps().isEmpty());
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

    // The row keeps the share that is in the file, for Start to go on from.
    EXPECT_EQ(run.target.job.status, kStatusReady);
    EXPECT_EQ(run.target.job.progressText, QStringLiteral("25%"));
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
