// A download over several connections: ranges of the stream fetched at once
// into the one file, a finished connection taking over half of the largest
// range left, servers without ranges or that refuse more connections, a
// connection that drops, and Start going on with each range where it stopped.
#include "download/range_plan.h"
#include "settings/transfer_settings.h"
#include "download_run.h"

namespace lumetta::test {
namespace {

constexpr qint64 kMiB = 1024 * 1024;
const QByteArray kV1 = "\"v1\"";
const QString kFinalName = QStringLiteral("My Video.flv");

// A stream from a server that holds each connection to `bytesPerSecond`.
TestResponse limitedStream(qint64 size, qint64 bytesPerSecond)
{
    TestResponse response;
    response.generatedSize = size;
    response.etag = kV1;
    response.bytesPerSecond = bytesPerSecond;
    return response;
}

// "bytes=N-M" as N and M; nothing for no range or an open one.
std::optional<std::pair<qint64, qint64>> closedRange(const ReceivedRequest& request)
{
    const std::optional<AskedRange> range = askedRange(request);
    if (!range || range->last < 0)
        return std::nullopt;
    return std::pair{range->first, range->last};
}

class SegmentsTest : public DownloadThreadTest {
protected:
    // A finished job whose file is the stream, and its row no longer counts
    // anything as missing.
    static void expectWhole(DownloadRun& run, qint64 size)
    {
        EXPECT_EQ(run.target.job.status, kStatusFinished);
        EXPECT_TRUE(run.target.job.rowNote.isEmpty()) << run.target.job.rowNote.toStdString();
        EXPECT_EQ(run.savedFiles(), QStringList{kFinalName});
        EXPECT_TRUE(run.saved(kFinalName) == patternBytes(0, size));
        EXPECT_TRUE(run.target.job.ranges.isEmpty()) << run.target.job.ranges.toStdString();
        EXPECT_EQ(run.target.job.bytesDone, size);
        EXPECT_TRUE(run.target.job.downloaded);
    }
    // Nothing the row showed was a wait before a retry, or a failure.
    static void expectNoRetryShown(const DownloadRun& run)
    {
        for (const QString& text : run.target.progressShown)
            EXPECT_GE(percentValue(text), 0) << text.toStdString();
    }
    // `path` of `size` bytes downloaded over `connections` (0: Auto) until
    // the download has ended.
    void downloadToTheEnd(DownloadRun& run, const QByteArray& path, qint64 size, int connections)
    {
        TDownloadThread::Setup setup = run.setup(server_.url(path), size);
        setup.connections = connections;
        run.start(std::move(setup));
        ASSERT_TRUE(run.waitUntilEnded());
    }
    // Requests with their ranges, from the k-th on.
    QList<std::pair<qint64, qint64>> rangesAsked(const QByteArray& path, qsizetype from = 0) const
    {
        QList<std::pair<qint64, qint64>> ranges;
        for (const ReceivedRequest& request : server_.requestsFor(path).mid(from)) {
            if (const auto range = closedRange(request))
                ranges.append(*range);
        }
        return ranges;
    }
};

TEST_F(SegmentsTest, SeveralConnectionsFetchDifferentRangesIntoTheOneFile)
{
    constexpr qint64 kSize = 6 * kMiB + 333;
    server_.route("/video", limitedStream(kSize, 8 * kMiB));
    DownloadRun run;
    ASSERT_NO_FATAL_FAILURE(downloadToTheEnd(run, "/video", kSize, 4));

    expectWhole(run, kSize);
    expectNoRetryShown(run);
    const QList<ReceivedRequest> requests = server_.requestsFor("/video");
    ASSERT_GE(requests.size(), 4);
    // The first asks for the stream as a download with one connection does;
    // the others for ranges of the same version. All are the download's.
    EXPECT_TRUE(requests.first().header("Range").isNull());
    for (const ReceivedRequest& request : requests) {
        EXPECT_EQ(request.header("User-Agent"), kDownloadUserAgent.toUtf8());
    }
    for (const ReceivedRequest& request : requests.mid(1)) {
        const auto range = closedRange(request);
        ASSERT_TRUE(range) << request.header("Range").toStdString();
        EXPECT_LT(range->first, range->second);
        EXPECT_LT(range->second, kSize);
        EXPECT_EQ(request.header("If-Range"), kV1);
    }
    // Each byte came about once: the parts were written in place, none twice over.
    EXPECT_LT(server_.bodyBytesSent("/video"), 2 * kSize);
    // One share for the job, growing.
    int shown = 0;
    for (const QString& text : run.target.progressShown.mid(0, run.target.progressShown.indexOf(QStringLiteral("0%")))) {
        EXPECT_GE(percentValue(text), shown) << run.target.progressShown.join(u' ').toStdString();
        shown = percentValue(text);
    }
}

TEST_F(SegmentsTest, AConnectionThatFinishesItsRangeTakesOverHalfOfTheLargestLeft)
{
    constexpr qint64 kSize = 8 * kMiB;
    // The first connection is fast; the ranges come slowly.
    server_.route("/video", {limitedStream(kSize, 32 * kMiB), limitedStream(kSize, 2 * kMiB)});
    DownloadRun run;
    ASSERT_NO_FATAL_FAILURE(downloadToTheEnd(run, "/video", kSize, 2));

    expectWhole(run, kSize);
    const QList<std::pair<qint64, qint64>> ranges = rangesAsked("/video");
    ASSERT_GE(ranges.size(), 2);
    // The second connection: half of what the first had left, which was
    // nearly all of it.
    EXPECT_GE(ranges.at(0).first, kSize / 2);
    EXPECT_LE(ranges.at(0).first, kSize / 2 + kMiB / 2);
    EXPECT_EQ(ranges.at(0).second, kSize - 1);
    // The first, done with its half, takes over the back half of what the
    // slow one still lacks.
    EXPECT_GT(ranges.at(1).first, ranges.at(0).first + kMiB / 4);
    EXPECT_EQ(ranges.at(1).second, kSize - 1);
}

TEST_F(SegmentsTest, AServerWithoutRangesIsFetchedOverOneConnection)
{
    constexpr qint64 kSize = 4 * kMiB;
    TestResponse whole = limitedStream(kSize, 8 * kMiB);
    whole.ranges = TestResponse::Ranges::Ignored;
    server_.route("/video", whole);
    DownloadRun run;
    ASSERT_NO_FATAL_FAILURE(downloadToTheEnd(run, "/video", kSize, 4));

    expectWhole(run, kSize);
    // One range was asked for, answered with the whole stream, and left;
    // no other was tried.
    const QList<ReceivedRequest> requests = server_.requestsFor("/video");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests.at(0).header("Range").isNull());
    EXPECT_TRUE(closedRange(requests.at(1)));
}

TEST_F(SegmentsTest, AConnectionDroppedMidRangeIsRetriedAndTheFileIsWhole)
{
    constexpr qint64 kSize = 6 * kMiB;
    TestResponse dropping = limitedStream(kSize, 6 * kMiB);
    dropping.resetAfter = kMiB;
    server_.route("/video", {limitedStream(kSize, 6 * kMiB), dropping, limitedStream(kSize, 6 * kMiB)});
    DownloadRun run;
    ASSERT_NO_FATAL_FAILURE(downloadToTheEnd(run, "/video", kSize, 2));

    expectWhole(run, kSize);
    // The other connection went on meanwhile: the row never waited.
    expectNoRetryShown(run);
    EXPECT_TRUE(run.sleeps().isEmpty());
    // The range that dropped was asked for again from where its bytes stopped.
    const QList<std::pair<qint64, qint64>> ranges = rangesAsked("/video");
    ASSERT_GE(ranges.size(), 2);
    const auto [dropped, end] = ranges.at(0);
    const auto again = std::find_if(ranges.begin() + 1, ranges.end(), [&](const auto& range) {
        return range.first > dropped && range.first <= dropped + kMiB;
    });
    EXPECT_NE(again, ranges.end());
    EXPECT_LT(server_.bodyBytesSent("/video"), 2 * kSize);
}

TEST_F(SegmentsTest, AServerThatRefusesAnAddedConnectionGetsFewerAndTheDownloadGoesOn)
{
    constexpr qint64 kSize = 4 * kMiB;
    for (const int status : {503, 429}) {
        SCOPED_TRACE(status);
        const QByteArray path = "/" + QByteArray::number(status);
        TestResponse busy = TestResponse::text("too many connections");
        busy.status = status;
        server_.route(path, {limitedStream(kSize, 8 * kMiB), busy});
        DownloadRun run;
        ASSERT_NO_FATAL_FAILURE(downloadToTheEnd(run, path, kSize, 4));

        expectWhole(run, kSize);
        expectNoRetryShown(run);
        EXPECT_TRUE(run.sleeps().isEmpty());
        // Refused once, and not asked again.
        EXPECT_EQ(server_.requestsFor(path).size(), 2);
    }
}

TEST_F(SegmentsTest, StartAfterStopGoesOnWithEachRangeWhereItStopped)
{
    constexpr qint64 kSize = 8 * kMiB;
    server_.route("/video", limitedStream(kSize, 2 * kMiB));
    DownloadRun run;
    TDownloadThread::Setup first = run.setup(server_.url("/video"), kSize);
    first.connections = 4;
    run.start(std::move(first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.target.job.ranges.isEmpty() && run.target.job.bytesDone >= kSize / 4; },
                                kRunTimeoutMs));
    run.stop();
    ASSERT_TRUE(run.waitUntilEnded());

    // What the job keeps says which parts are missing; the row shows the share there is.
    const TItem stopped = run.target.job;
    EXPECT_EQ(stopped.status, kStatusReady);
    const std::optional<RangePlan> missing = RangePlan::fromText(stopped.ranges);
    ASSERT_TRUE(missing) << stopped.ranges.toStdString();
    EXPECT_EQ(missing->total(), kSize);
    EXPECT_GT(missing->ranges().size(), 1);
    EXPECT_EQ(stopped.bytesDone, missing->doneBytes());
    EXPECT_EQ(percentValue(stopped.progressText), qRound(100.0 * double(stopped.bytesDone) / double(kSize)));
    const qsizetype before = server_.requestsFor("/video").size();

    TDownloadThread::Setup again = run.setupToStartAgain(server_.url("/video"), kSize);
    again.connections = 4;
    run.start(std::move(again));
    ASSERT_TRUE(run.waitUntilEnded());

    expectWhole(run, kSize);
    // Every request of the second run asks for a range, the first of them
    // where a missing part begins.
    const QList<ReceivedRequest> requests = server_.requestsFor("/video").mid(before);
    ASSERT_FALSE(requests.isEmpty());
    for (const ReceivedRequest& request : requests)
        EXPECT_TRUE(closedRange(request)) << request.header("Range").toStdString();
    const qint64 firstAsked = closedRange(requests.first())->first;
    EXPECT_TRUE(std::any_of(missing->ranges().begin(), missing->ranges().end(),
                            [&](const PendingRange& range) { return range.from == firstAsked; }));
    EXPECT_LT(server_.bodyBytesSent("/video"), 2 * kSize);
}

TEST_F(SegmentsTest, AutoAddsConnectionsWhereTheServerLimitsEachOne)
{
    constexpr qint64 kSize = 24 * kMiB;
    server_.route("/video", limitedStream(kSize, 3 * kMiB));
    DownloadRun run;
    ASSERT_NO_FATAL_FAILURE(downloadToTheEnd(run, "/video", kSize, TransferSettings::kAutoConnections));

    expectWhole(run, kSize);
    // One connection would take eight seconds; each added one brings as much.
    EXPECT_GE(server_.requestsFor("/video").size(), 3);
}

}  // namespace
}  // namespace lumetta::test
