// Passing faults tried again by the download itself: where it goes on, what
// the row shows while it waits, how long it waits, and what it never retries.
// The waits are only written down (DownloadRun), except where Stop must end one.
#include "download_run.h"
#include "download/retry_policy.h"
#include "support/full_disk.h"

namespace lumetta::test {
namespace {

// 1048581 bytes; the faults below strike at a third or a half of it.
constexpr qint64 kSize = 1024 * 1024 + 5;
const QString kFinalName = QStringLiteral("My Video.flv");

TestResponse stream()
{
    TestResponse response;
    response.generatedSize = kSize;
    response.etag = "\"v1\"";
    return response;
}

// A `status` answer with a short text body. Retry-After is added only when given, since a
// default-constructed QByteArray is null.
TestResponse failing(int status, const QByteArray& retryAfter = {})
{
    TestResponse response = TestResponse::text("try later");
    response.status = status;
    if (!retryAfter.isNull())
        response.headers.append("Retry-After: " + retryAfter);
    return response;
}

using RetryTest = DownloadThreadTest;

TEST_F(RetryTest, AConnectionResetMidDownloadIsRetriedWhereItStopped)
{
    TestResponse reset = stream();
    // The first answer drops the connection after a third; the second serves the whole stream.
    reset.resetAfter = kSize / 3;
    server_.route("/video", {reset, stream()});
    DownloadRun run;

    run.start(run.setup(server_.url("/video"), kSize));
    ASSERT_TRUE(run.waitUntilEnded());

    EXPECT_EQ(run.target.job.status, kStatusFinished);
    EXPECT_TRUE(run.target.job.rowNote.isEmpty()) << run.target.job.rowNote.toStdString();
    EXPECT_TRUE(run.saved(kFinalName) == patternBytes(0, kSize));
    // One wait of one second before the single retry, and the row counted it down.
    EXPECT_EQ(run.sleeps(), QList<std::chrono::milliseconds>{1000ms});
    EXPECT_TRUE(run.target.progressShown.contains(QStringLiteral("Retry 1/5 in 1 s")));
    // The second request went on from what had arrived.
    const QList<ReceivedRequest> requests = server_.requests();
    ASSERT_EQ(requests.size(), 2);
    const QByteArray range = requests.at(1).header("Range");
    ASSERT_TRUE(range.startsWith("bytes=") && range.endsWith('-')) << range.toStdString();
    // mid(6) drops "bytes=" and chopped(1) the trailing dash, leaving the start offset.
    const qint64 from = range.mid(6).chopped(1).toLongLong();
    EXPECT_GT(from, 0);
    // Not past the reset point: the run resumes from bytes actually received, which may be fewer
    // than were sent.
    EXPECT_LE(from, kSize / 3);
    EXPECT_EQ(requests.at(1).header("If-Range"), "\"v1\"");
}

TEST_F(RetryTest, EveryPassingFaultIsRetriedOnce)
{
    TestResponse stall = stream();
    stall.stallAfter = kSize / 2;
    stall.stallFor = 30s;
    int closedPort = 0;
    {
        LoopbackListener listener;
        closedPort = listener.port();
    }
    struct Case {
        const char* name;
        TestResponse first;
    };
    const Case cases[] = {
        {"stall", stall},
        {"408", failing(408)},
        {"429", failing(429)},
        {"500", failing(500)},
        {"502", failing(502)},
        {"503", failing(503)},
        {"504", failing(504)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = "/" + QByteArray(c.name);
        server_.route(path, {c.first, stream()});
        DownloadRun run;
        TDownloadThread::Setup setup = run.setup(server_.url(path), kSize);
        // One second of silence counts as a stall, so the 30-second stall fails the first try
        // quickly.
        setup.http.stallTime = 1s;

        run.start(std::move(setup));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusFinished);
        EXPECT_TRUE(run.saved(kFinalName) == patternBytes(0, kSize));
        // Each fault costs exactly one one-second wait and one extra request.
        EXPECT_EQ(run.sleeps(), QList<std::chrono::milliseconds>{1000ms});
        EXPECT_EQ(server_.requestsFor(path).size(), 2);
    }

    // Nobody listening: every connect fails, and so do all the retries.
    DownloadRun refused;
    refused.start(refused.setup(QStringLiteral("https://127.0.0.1:%1/video").arg(closedPort), kSize));
    ASSERT_TRUE(refused.waitUntilEnded());
    EXPECT_EQ(refused.target.job.progressText, QStringLiteral("Failed"));
    // Waits are written down one second each, so five retries of 1, 2, 4, 8 and 16 s make 31
    // entries.
    EXPECT_EQ(refused.sleeps().size(), 1 + 2 + 4 + 8 + 16);
}

TEST_F(RetryTest, WhenTheRetriesRunOutTheJobFailsWithItsReason)
{
    // The same fault at the same place every time: no try gets further.
    TestResponse resetWithoutRanges = stream();
    // Without ranges, each retry starts over and meets the same fault at the same place. The short
    // answer announces twice kSize but sends only kSize.
    resetWithoutRanges.ranges = TestResponse::Ranges::Ignored;
    resetWithoutRanges.resetAfter = kSize / 3;
    TestResponse shortWithoutRanges = stream();
    shortWithoutRanges.ranges = TestResponse::Ranges::Ignored;
    shortWithoutRanges.announcedLength = 2 * kSize;
    struct Case {
        const char* name;
        TestResponse answer;
        const char* reason;
    };
    const Case cases[] = {
        {"busy", failing(503), "503"},
        {"reset", resetWithoutRanges, "reset"},
        {"shorter", shortWithoutRanges, "remaining"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = "/" + QByteArray(c.name);
        server_.route(path, c.answer);
        DownloadRun run;

        run.start(run.setup(server_.url(path), kSize));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusReady);
        EXPECT_EQ(run.target.job.progressText, QStringLiteral("Failed"));
        EXPECT_TRUE(run.target.job.rowNote.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << run.target.job.rowNote.toStdString();
        EXPECT_TRUE(run.target.job.rowNote.contains(QLatin1String("5 retries")))
            << run.target.job.rowNote.toStdString();
        // The first request plus one per retry.
        EXPECT_EQ(server_.requestsFor(path).size(), 1 + retry::kRetries);
        // 1, 2, 4, 8 and 16 s, counted down a second at a time.
        EXPECT_EQ(run.waitedMs(), 31'000);
        const QStringList& shown = run.target.progressShown;
        // Samples across the countdowns; the 4 s wait of retry 3 is not checked.
        for (const char* text : {"Retry 1/5 in 1 s", "Retry 2/5 in 2 s", "Retry 2/5 in 1 s", "Retry 4/5 in 8 s",
                                 "Retry 5/5 in 16 s", "Retry 5/5 in 9 s", "Retry 5/5 in 1 s"}) {
            EXPECT_TRUE(shown.contains(QString::fromLatin1(text))) << text;
        }
        EXPECT_LT(shown.indexOf(QStringLiteral("Retry 5/5 in 16 s")), shown.indexOf(QStringLiteral("Retry 5/5 in 1 s")));
        // The partial file stays for Start.
        ASSERT_EQ(run.savedFiles().size(), 1);
        // The one file left is still the temporary one, not the final name.
        EXPECT_TRUE(isTemporaryName(run.savedFiles().first()));
    }
}

TEST_F(RetryTest, TheServersRetryAfterIsHonouredUpToAMinute)
{
    // An HTTP date ten seconds ahead. By the time it is read, some of those seconds have passed,
    // hence a wait of 8 to 10 s and no fixed text to look for.
    const QByteArray inTenSeconds =
        QDateTime::currentDateTimeUtc().addSecs(10).toString(u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
    struct Case {
        const char* name;
        QByteArray retryAfter;
        qint64 leastMs, mostMs;
        const char* firstShown;
    };
    // A Retry-After of 600 s is held to 60 s.
    const Case cases[] = {
        {"seconds", "7", 7000, 7000, "Retry 1/5 in 7 s"},
        {"a date", inTenSeconds, 8000, 10'000, nullptr},
        {"beyond a minute", "600", 60'000, 60'000, "Retry 1/5 in 60 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = "/" + QByteArray(c.name).replace(' ', '-');
        server_.route(path, {failing(503, c.retryAfter), stream()});
        DownloadRun run;

        run.start(run.setup(server_.url(path), kSize));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusFinished);
        EXPECT_GE(run.waitedMs(), c.leastMs);
        EXPECT_LE(run.waitedMs(), c.mostMs);
        if (c.firstShown) {
            EXPECT_TRUE(run.target.progressShown.contains(QString::fromLatin1(c.firstShown)))
                << run.target.progressShown.join(u' ').toStdString();
        }
    }
}

TEST_F(RetryTest, StopEndsAWaitBeforeARetryAtOnce)
{
    server_.route("/busy", failing(503, "60"));
    DownloadRun run;
    TDownloadThread::Setup setup = run.setup(server_.url("/busy"), kSize);
    // Null means the thread's real sleep, not the recorded one, so Stop has a real wait to cut
    // short.
    setup.retrySleep = nullptr;  // the thread's own sleep
    run.start(std::move(setup));
    // Wait until the first countdown is on the row: the thread is then inside the 60-second wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.target.job.progressText.startsWith(u"Retry 1/5 in"); },
                                kRunTimeoutMs))
        << run.target.job.progressText.toStdString();
    // The tooltip says what it waits out.
    EXPECT_TRUE(run.target.job.rowNote.contains(QLatin1String("503"))) << run.target.job.rowNote.toStdString();

    const auto stoppedAt = std::chrono::steady_clock::now();
    run.stop();
    ASSERT_TRUE(run.waitUntilEnded());
    // Far below the minute it waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 5s);

    EXPECT_EQ(run.target.job.status, kStatusReady);
    // After Stop, the row returns to 0% with no note, not Failed.
    EXPECT_EQ(run.target.job.progressText, QStringLiteral("0%"));
    EXPECT_TRUE(run.target.job.rowNote.isEmpty()) << run.target.job.rowNote.toStdString();
    // Stop during the wait means no retry is sent.
    EXPECT_EQ(server_.requests().size(), 1);
}

TEST_F(RetryTest, AFullDiskIsNotRetried)
{
    server_.route("/video", stream());
    DownloadRun run;
    {
        // The disk is full only inside this block, which ends after the run has ended.
        FullDisk full;
        run.start(run.setup(server_.url("/video"), kSize));
        ASSERT_TRUE(run.waitUntilEnded());
    }

    EXPECT_EQ(run.target.job.progressText, QStringLiteral("Failed"));
    EXPECT_TRUE(run.target.job.rowNote.contains(QLatin1String("write"))) << run.target.job.rowNote.toStdString();
    EXPECT_FALSE(run.target.job.rowNote.contains(QLatin1String("retries")));
    // No wait and no second request: a write error fails the job at once.
    EXPECT_TRUE(run.sleeps().isEmpty());
    EXPECT_EQ(server_.requests().size(), 1);
}

}  // namespace
}  // namespace lumetta::test
