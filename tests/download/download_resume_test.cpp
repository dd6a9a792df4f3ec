// A download that picks up what an earlier run of its job left: Stop and
// Start, what the server answers to a range, a file already complete, and an
// expired stream address renewed from the job's page.
#include "download_run.h"
#include "grab/stream_renewal.h"
#include "jobs/fmt_file_size.h"
#include "support/video_page.h"

namespace lumetta::test {
namespace {

// 2097229 bytes, which a quarter truncates to kHave = 524307. That is the offset the renewal cases
// expect in their Range header.
constexpr qint64 kSize = 2 * 1024 * 1024 + 77;
constexpr qint64 kHave = kSize / 4;
const QByteArray kV1 = "\"v1\"";
const QString kFinalName = QStringLiteral("My Video.flv");

// An answer of `size` generated bytes tagged with `etag`. By default it is the same version (kV1)
// that the resumed jobs here carry as their validator, so their If-Range matches it.
TestResponse stream(qint64 size = kSize, const QByteArray& etag = kV1)
{
    TestResponse response;
    response.generatedSize = size;
    response.etag = etag;
    return response;
}

using ResumeTest = DownloadThreadTest;

TEST_F(ResumeTest, StartAfterStopGoesOnFromTheEndOfThePartialFile)
{
    // The first answer sends the first quarter and then holds the connection for a minute. The
    // second answer, the whole stream, serves the next Start.
    TestResponse stalling = stream();
    stalling.stallAfter = kHave;
    stalling.stallFor = 60s;
    server_.route("/video", {stalling, stream()});
    DownloadRun run;
    TDownloadThread::Setup first = run.setup(server_.url("/video"), kSize);
    first.http.stallTime = 60s;  // only Stop ends the first run
    run.start(std::move(first));
    // Stop only once exactly kHave bytes are counted, so the stop lands at a known offset and the
    // row reads 25% below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.target.job.bytesDone == kHave; }, kRunTimeoutMs));
    run.stop();
    ASSERT_TRUE(run.waitUntilEnded());

    // What the job keeps for the next Start, and the row shows.
    const TItem stopped = run.target.job;
    EXPECT_EQ(stopped.status, kStatusReady);
    EXPECT_EQ(stopped.progressText, QStringLiteral("25%"));
    EXPECT_EQ(stopped.bytesDone, kHave);
    EXPECT_EQ(stopped.validator, QString::fromLatin1(kV1));
    EXPECT_FALSE(stopped.downloaded);
    // After the stop, only the unfinished file, under the job's temporary name, is on disk.
    EXPECT_EQ(run.savedFiles(), QStringList{stopped.filenamet});

    // Cleared so the checks at the end see only what the second run showed.
    run.target.progressShown.clear();
    run.start(run.setupToStartAgain(server_.url("/video"), kSize));
    ASSERT_TRUE(run.waitUntilEnded());

    EXPECT_EQ(run.target.job.status, kStatusFinished);
    EXPECT_EQ(run.savedFiles(), QStringList{kFinalName});
    EXPECT_TRUE(run.saved(kFinalName) == patternBytes(0, kSize));
    // The second request asked for the rest of the same version, as a download.
    const QList<ReceivedRequest> requests = server_.requests();
    ASSERT_EQ(requests.size(), 2);
    // The range opens at kHave, here "bytes=524307-", and If-Range carries the tag the first run
    // saw.
    EXPECT_EQ(requests.at(1).header("Range"), "bytes=" + QByteArray::number(kHave) + '-');
    EXPECT_EQ(requests.at(1).header("If-Range"), kV1);
    EXPECT_EQ(requests.at(1).header("User-Agent"), kDownloadUserAgent.toUtf8());
    // kHave went out in the first run and only the rest in the second. A total of exactly kSize
    // means no byte was sent twice.
    EXPECT_EQ(server_.bodyBytesSent("/video"), kSize);
    // The row went on from the share there was, up to the finishing step's "0%".
    const QStringList shown = run.target.progressShown;
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("25%"));
    // Only the texts before the first "0%" are checked. If none was shown, indexOf gives -1 and
    // mid takes the whole list.
    for (const QString& text : shown.mid(0, shown.indexOf(QStringLiteral("0%"))))
        EXPECT_GE(percentValue(text), 25) << shown.join(u' ').toStdString();
}

TEST_F(ResumeTest, OnlyTheRestOfTheSameStreamIsAppended)
{
    // Another version of the stream: other bytes, another length.
    const QByteArray changed = patternBytes(13, kSize + 100);
    const auto changedStream = [&](const QByteArray& etag) {
        TestResponse response = TestResponse::text(changed, "video/x-flv");
        response.etag = etag;
        return response;
    };
    struct Case {
        const char* name;
        TestResponse answer;
        QByteArray finalBytes;
        qint64 bodyBytes;  // all the server sent; -1: some of a refused body went out too
        int requests;
    };
    // Ignored answers the range with a 200 and the whole body. Misplaced sends a part that does
    // not start where asked. IfRangeIgnored on the changed body sends a part under the old tag
    // from a stream of another length.
    TestResponse ignored = stream();
    ignored.ranges = TestResponse::Ranges::Ignored;
    TestResponse misplaced = stream();
    misplaced.ranges = TestResponse::Ranges::Misplaced;
    TestResponse sameTagOtherLength = changedStream(kV1);
    sameTagOtherLength.ranges = TestResponse::Ranges::IfRangeIgnored;
    const Case cases[] = {
        {"the rest", stream(), patternBytes(0, kSize), kSize - kHave, 1},
        {"whole body to a range (200)", ignored, patternBytes(0, kSize), kSize, 1},
        {"changed file (new ETag)", changedStream("\"v2\""), changed, changed.size(), 1},
        // Refused: the stream is taken again without a range.
        {"a part that starts elsewhere", misplaced, patternBytes(0, kSize), -1, 2},
        {"a part of another length", sameTagOtherLength, changed, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own route, named after it, so requestsFor and bodyBytesSent count
        // only that case.
        const QByteArray path = "/" + QByteArray(c.name).replace(' ', '-');
        server_.route(path, c.answer);
        DownloadRun run;

        // The job starts with the first kHave bytes of the kV1 stream on disk and kV1 as its
        // validator.
        run.start(run.resumeSetup(server_.url(path), kSize, patternBytes(0, kHave), QString::fromLatin1(kV1)));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusFinished);
        EXPECT_EQ(run.savedFiles(), QStringList{kFinalName});
        EXPECT_TRUE(run.saved(kFinalName) == c.finalBytes);
        // Skipped for the refused cases, where some of the refused body may already have gone out.
        if (c.bodyBytes >= 0) {
            EXPECT_EQ(server_.bodyBytesSent(path), c.bodyBytes);
        }
        const QList<ReceivedRequest> requests = server_.requestsFor(path);
        ASSERT_EQ(requests.size(), c.requests);
        // A refused part leads to a second request without Range. In the one-request cases, that
        // single request did carry a Range.
        EXPECT_EQ(requests.last().header("Range").isNull(), c.requests == 2);
        // The job knows the stream it now has.
        EXPECT_EQ(run.target.job.validator, QString::fromLatin1(c.answer.etag));
        // Only the changed stream has another length; the job then takes the new size and its
        // text.
        if (c.finalBytes.size() != kSize) {
            EXPECT_EQ(run.target.job.size, c.finalBytes.size());
            EXPECT_EQ(run.target.job.sizeText, FmtFileSize(c.finalBytes.size()));
        }
    }
}

TEST_F(ResumeTest, AJobWithTheWholeStreamThereIsNotDownloadedAgain)
{
    server_.route("/video", stream());
    struct Case {
        const char* name;
        QByteArray partial;
        qint64 bytesDone;
        bool downloaded;
        QList<QByteArray> ranges;  // asked, one per request (null: no Range)
    };
    const QByteArray whole = patternBytes(0, kSize);
    const QByteArray wholeAndMore = whole + "junk";
    // Said downloaded and counted to the end need no request at all. A short count is corrected
    // from the file's length: the range starts at 2097229 (kSize) and the 416 ends it. A file 4
    // bytes too long asks from 2097233, then takes the stream again with no Range.
    const Case cases[] = {
        {"said downloaded", whole, 0, true, {}},
        {"counted to the end", whole, kSize, false, {}},
        // The count was not kept up: the server's 416 says it is all there.
        {"complete, count short", whole, kHave, false, {"bytes=2097229-"}},
        // Longer than the stream: not the stream, taken again from the start.
        {"longer than the stream", wholeAndMore, kSize, false, {"bytes=2097233-", QByteArray()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up on the one route across cases, so only those after this mark belong to
        // the case.
        const qsizetype before = server_.requests().size();
        DownloadRun run;
        TDownloadThread::Setup setup =
            run.resumeSetup(server_.url("/video"), kSize, c.partial, QString::fromLatin1(kV1));
        // The case's count and downloaded flag replace resumeSetup's, while the file on disk stays
        // `partial`.
        setup.bytesDone = c.bytesDone;
        setup.downloaded = c.downloaded;

        run.start(std::move(setup));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusFinished);
        EXPECT_TRUE(run.saved(kFinalName) == whole);
        EXPECT_EQ(run.savedFiles(), QStringList{kFinalName});
        QList<QByteArray> ranges;
        for (const ReceivedRequest& request : server_.requests().mid(before))
            ranges.append(request.header("Range"));
        EXPECT_EQ(ranges, c.ranges);
    }
}

TEST_F(ResumeTest, AnEarlierFileThatIsGoneMeansTheStreamFromItsFirstByte)
{
    server_.route("/video", stream());
    DownloadRun run;
    TDownloadThread::Setup setup = run.setup(server_.url("/video"), kSize);
    // The setup names a file that is not on disk, yet claims kHave bytes done under an older tag
    // "v0".
    setup.filenamet = QStringLiteral("vanished.flv");
    setup.bytesDone = kHave;
    setup.validator = QStringLiteral("\"v0\"");
    // The row's count claims kHave as well; the run must still start from byte 0.
    run.target.job.bytesDone = kHave;

    run.start(std::move(setup));
    ASSERT_TRUE(run.waitUntilEnded());

    EXPECT_TRUE(run.saved(kFinalName) == patternBytes(0, kSize));
    EXPECT_EQ(run.savedFiles(), QStringList{kFinalName});
    // The validator is now the tag of the stream actually taken.
    EXPECT_EQ(run.target.job.validator, QString::fromLatin1(kV1));
    ASSERT_EQ(server_.requests().size(), 1);
    EXPECT_TRUE(server_.requests().first().header("Range").isNull());
}

// The site's page, grabbed again, offers the stream under a new address.
class RenewalTest : public DownloadThreadTest {
protected:
    static constexpr char kPage[] = "/watch?v=73055";

    // Serves at /watch a page whose 720 stream is `streamPath` and whose 480 stream is cleared.
    void offerPage(const QByteArray& streamPath)
    {
        VideoPage page;
        page.stream480.clear();
        page.stream720 = streamPath;
        server_.route("/watch", TestResponse::text(page.html(), "text/html; charset=utf-8"));
    }

    TDownloadThread::Setup renewable(DownloadRun& run, const QString& url)
    {
        TDownloadThread::Setup setup =
            run.resumeSetup(url, kSize, patternBytes(0, kHave), QString::fromLatin1(kV1));
        // The page address below names another host. Its /watch requests, counted in the tests,
        // reach server_ through this entry.
        setup.http.connectTo = {server_.connectToEntry()};
        // Grabs the job's page again with the job's HTTP options and gives the stream address the
        // page now offers.
        setup.renewStream = [](const HttpOptions& http) {
            return regrabStream(QStringLiteral("http://www.lumetta.com") + QString::fromLatin1(kPage), http);
        };
        return setup;
    }
};

TEST_F(RenewalTest, AnExpiredAddressIsRenewedFromTheJobsPage)
{
    // Same length as kSize but different bytes (pattern from 29), under tag v2.
    const QByteArray changed = patternBytes(29, kSize);
    TestResponse changedStream = TestResponse::text(changed, "video/x-flv");
    changedStream.etag = "\"v2\"";
    struct Case {
        const char* name;
        int expiredStatus;
        TestResponse renewed;
        QByteArray finalBytes;
        QByteArray range;  // of the download from the new address
    };
    // For the same stream, the download from the new address resumes at kHave ("bytes=524307-"). A
    // new version is taken whole, with no Range.
    const Case cases[] = {
        {"same stream, 403", 403, stream(), patternBytes(0, kSize), "bytes=524307-"},
        {"same stream, 410", 410, stream(), patternBytes(0, kSize), "bytes=524307-"},
        {"another version, 404", 404, changedStream, changed, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old paths differ by status and new paths by case name, with spaces and commas turned to
        // dashes, so no case reuses another's route.
        const QByteArray oldPath = "/old/" + QByteArray::number(c.expiredStatus);
        const QByteArray newPath = "/new/" + QByteArray(c.name).replace(' ', '-').replace(',', '-');
        TestResponse expired = TestResponse::text("expired");
        expired.status = c.expiredStatus;
        server_.route(oldPath, expired);
        server_.route(newPath, c.renewed);
        offerPage(newPath);
        DownloadRun run;

        run.start(renewable(run, streamUrl(oldPath)));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusFinished);
        EXPECT_TRUE(run.target.job.rowNote.isEmpty()) << run.target.job.rowNote.toStdString();
        EXPECT_EQ(run.target.job.url, streamUrl(newPath));
        EXPECT_TRUE(run.saved(kFinalName) == c.finalBytes);
        // Quietly: no box.
        EXPECT_TRUE(run.target.messages.isEmpty());
        // The probe of the new address, then the download from it.
        const QList<ReceivedRequest> fromNew = server_.requestsFor(newPath);
        ASSERT_EQ(fromNew.size(), 2);
        EXPECT_EQ(fromNew.last().header("Range"), c.range);
        EXPECT_EQ(fromNew.last().header("User-Agent"), kDownloadUserAgent.toUtf8());
    }
}

TEST_F(RenewalTest, AnAddressIsRenewedOnceAndThenTheJobFails)
{
    TestResponse expired = TestResponse::text("expired");
    expired.status = 403;
    server_.route("/old", expired);
    // Good for the probe, refused for the download.
    server_.route("/also-expired", {stream(), expired});
    struct Case {
        const char* name;
        bool pageThere;
    };
    // The page-gone case runs first. Routes persist on server_, so /watch stays unrouted only
    // until offerPage is called for the second case.
    for (const Case& c : {Case{"page gone", false}, Case{"renewed address refused too", true}}) {
        SCOPED_TRACE(c.name);
        if (c.pageThere)
            offerPage("/also-expired");
        // Counted from here because the first case's page request stays in the server's log.
        const qsizetype pagesBefore = server_.requestsFor("/watch").size();
        DownloadRun run;

        run.start(renewable(run, streamUrl("/old")));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.progressText, QStringLiteral("Failed"));
        EXPECT_TRUE(run.target.job.rowNote.contains(QLatin1String("403"))) << run.target.job.rowNote.toStdString();
        EXPECT_TRUE(run.target.messages.isEmpty());
        // One page fetch per run: the address is renewed once, and a refused renewal gets no
        // second one.
        EXPECT_EQ(server_.requestsFor("/watch").size(), pagesBefore + 1);
        // No retry waits: a refused address fails the job at once.
        EXPECT_TRUE(run.sleeps().isEmpty());
        // The partial file stays for another Start.
        EXPECT_TRUE(run.saved(QStringLiteral("earliers.flv")) == patternBytes(0, kHave));
    }
}

}  // namespace
}  // namespace lumetta::test
