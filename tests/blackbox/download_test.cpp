// The main road: a link added, its stream downloaded, converted and named;
// Stop, a failure, and the names a title may not give a file.
#include <QFileInfo>

#include "blackbox/road.h"
#include "conversion/media_tools.h"
#include "download/download_thread.h"
#include "grab/page_request.h"

namespace lumetta::blackbox {
namespace {

// The tests count requests to kStream and re-route it, so it must be the stream path that the
// default test::VideoPage sends the program to.
const QByteArray kPage = "/73055";
const QByteArray kStream = "/stream/720.flv";
// Index given to chooseFormat; the first test expects it to produce a file that probes as avi with
// mp3 and mpeg4 streams.
constexpr int kAvi = 1;

using DownloadTest = RoadTest;

// Wraps fixed bytes as the stream's body, so the saved file can be compared byte for byte with
// what the site sent.
test::TestResponse streamOf(const QByteArray& body)
{
    test::TestResponse stream;
    stream.body = body;
    return stream;
}

TEST_F(DownloadTest, AutostartDownloadsAndConvertsAnAddedLink)
{
    const QByteArray video = testVideo(6);
    site_.offerVideo(kPage, test::VideoPage(), streamOf(video));
    startProgram();
    chooseFormat(kAvi);
    turnAutostartOn();
    addLink(kPage);

    // The .flv is checked alone first; the .avi appears only after conversion, so the sorted pair
    // is compared afterwards.
    ASSERT_TRUE(waitForFile(QStringLiteral("My clip.flv"), video)) << qPrintable(documentsFiles().join(u' '));
    ASSERT_TRUE(waitFor([&] { return firstRow().value(2) == QLatin1String("100%"); }, 60s))
        << qPrintable(firstRow().join(u' '));
    const QStringList converted{QStringLiteral("My clip.avi"), QStringLiteral("My clip.flv")};
    EXPECT_TRUE(waitFor([&] { return documentsFiles() == converted; })) << qPrintable(documentsFiles().join(u' '));
    const test::MediaFacts avi = test::probeMedia(documents() + QStringLiteral("/My clip.avi"));
    EXPECT_EQ(avi.formatName, QStringLiteral("avi"));
    EXPECT_EQ(avi.codecs, (QStringList{QStringLiteral("mp3"), QStringLiteral("mpeg4")}));
    EXPECT_EQ(firstRow().value(0), QStringLiteral("My clip"));

    // What the site saw: the page with its user agent and cookie line, a
    // probe without either, then the download.
    const QList<test::ReceivedRequest> pages = site_.requestsFor(kPage);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().header("User-Agent"), kPageUserAgent.toUtf8());
    EXPECT_TRUE(pages.first().header("Cookie").startsWith("pp=1")) << pages.first().header("Cookie").constData();
    const QList<test::ReceivedRequest> streams = site_.requestsFor(kStream);
    // Exactly two: a third request would mean a retry or a second download.
    ASSERT_EQ(streams.size(), 2);
    EXPECT_TRUE(streams.at(0).header("User-Agent").isNull());
    EXPECT_TRUE(streams.at(0).header("Cookie").isNull());
    EXPECT_EQ(streams.at(1).header("User-Agent"), kDownloadUserAgent.toUtf8());
}

TEST_F(DownloadTest, StopKeepsTheJobReadyAndStartGetsTheWholeStream)
{
    // 8 MiB that stall for 60 s after the first MiB, so Stop lands while the transfer is held
    // open.
    constexpr qint64 kSize = 8 * 1024 * 1024;
    test::TestResponse held;
    held.generatedSize = kSize;
    held.stallAfter = 1024 * 1024;
    held.stallFor = 60s;
    site_.offerVideo(kPage, test::VideoPage(), held);
    startProgram();
    addLink(kPage);
    ASSERT_TRUE(waitFor([&] { return firstRow().value(0) == QLatin1String("My clip"); }));
    selectFirstRow();
    clickMain(place::kStart);
    // Waits until the site has really sent the first MiB, so Stop interrupts a running download
    // rather than one that has not begun.
    ASSERT_TRUE(waitFor([&] { return site_.server().bodyBytesSent(kStream) >= held.stallAfter; }));
    EXPECT_TRUE(buttonEnabled(QStringLiteral("Stop")));

    clickMain(place::kStop);
    EXPECT_TRUE(waitFor([&] { return buttonEnabled(QStringLiteral("Start")); }));
    EXPECT_FALSE(buttonEnabled(QStringLiteral("Stop")));
    EXPECT_NE(firstRow().value(2), QStringLiteral("100%"));

    // The stalling route is replaced with one that sends the whole stream, so the second Start can
    // finish; the file must equal all kSize pattern bytes whatever was kept from the first run.
    test::TestResponse whole;
    whole.generatedSize = kSize;
    site_.server().route(kStream, whole);
    clickMain(place::kStart);
    EXPECT_TRUE(waitForFile(QStringLiteral("My clip.flv"), test::patternBytes(0, kSize)))
        << qPrintable(documentsFiles().join(u' '));
    EXPECT_TRUE(waitFor([&] { return firstRow().value(2) == QLatin1String("100%"); }));
}

TEST_F(DownloadTest, AFailedDownloadSaysSoAndStartsAgain)
{
    constexpr qint64 kSize = 256 * 1024;
    site_.offerVideo(kPage, test::VideoPage(), kSize);
    startProgram();
    addLink(kPage);
    ASSERT_TRUE(waitFor([&] { return firstRow().value(0) == QLatin1String("My clip"); }));

    // The stream is gone by the time the user starts it.
    test::TestResponse gone = test::TestResponse::text("gone");
    // The 404 is set only after the row exists, so the failure comes from the download and not
    // from adding the link.
    gone.status = 404;
    site_.server().route(kStream, gone);
    selectFirstRow();
    clickMain(place::kStart);
    EXPECT_TRUE(waitFor([&] { return firstRow().value(2) == QLatin1String("Failed"); }))
        << qPrintable(firstRow().join(u' '));
    EXPECT_TRUE(buttonEnabled(QStringLiteral("Start")));

    // A stream of the same size again shows that a row marked Failed can be started and completed.
    test::TestResponse back;
    back.generatedSize = kSize;
    site_.server().route(kStream, back);
    clickMain(place::kStart);
    EXPECT_TRUE(waitForFile(QStringLiteral("My clip.flv"), test::patternBytes(0, kSize)));
    EXPECT_TRUE(waitFor([&] { return firstRow().value(2) == QLatin1String("100%"); }));
}

TEST_F(DownloadTest, ATitleNeverHidesOrDisguisesItsFile)
{
    // Each case pairs a title with the file name it must produce: the leading dot is dropped so
    // the file is not hidden, and the U+202E direction mark is dropped so the real extension is
    // the one shown.
    const struct {
        QByteArray page;
        QString title;
        QString file;
    } cases[] = {
        {"/1", QStringLiteral(".hidden"), QStringLiteral("hidden.flv")},
        {"/2", QStringLiteral("holiday") + QChar(0x202E) + QStringLiteral("gpj.exe"), QStringLiteral("holidaygpj.exe.flv")},
    };
    // Each page gets its own stream paths, so the two downloads never share a route.
    for (const auto& c : cases) {
        test::VideoPage page;
        page.title = c.title;
        page.stream480 = c.page + "/480.flv";
        page.stream720 = c.page + "/720.flv";
        site_.offerVideo(c.page, page, 4096);
    }
    startProgram();
    // With autostart on, each added link downloads without pressing Start.
    turnAutostartOn();
    for (const auto& c : cases) {
        addLink(c.page);
        EXPECT_TRUE(waitForFile(c.file, test::patternBytes(0, 4096))) << qPrintable(documentsFiles().join(u' '));
    }
    // Exactly two files: neither title left an extra or differently named file behind.
    EXPECT_EQ(documentsFiles().size(), 2);
}

}  // namespace
}  // namespace lumetta::blackbox
