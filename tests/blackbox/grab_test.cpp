// Adding a link whose page cannot give a video: what the user is told, and
// that the answer can be seen and answered.
#include <QThread>

#include "blackbox/road.h"
#include "download/download_thread.h"

namespace lumetta::blackbox {
namespace {

const QByteArray kPage = "/73055";

using GrabTest = RoadTest;

TEST_F(GrabTest, APageThatCannotBeFetchedShowsOneBoxAboveTheWaitWindow)
{
    // No page at kPage: the site answers 404.
    startProgram();
    addLink(kPage);
    const std::optional<WindowId> box = waitForWindow(QStringLiteral("^Error"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(boxText().endsWith(QStringLiteral("Error2"))) << qPrintable(boxText());
    // The box the user must answer is above the always-on-top wait window.
    const std::optional<WindowId> wait = waitForWindow(QStringLiteral("^Please Wait"), 2s);
    ASSERT_TRUE(wait);
    const QStringList stack = stackingOrder();
    EXPECT_GT(stack.indexOf(*box), stack.indexOf(*wait)) << qPrintable(stack.join(u' '));

    answerBox(*box);
    // One failure, one box: none follows once the flow has ended.
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("^Please Wait")));
    QThread::msleep(500);
    EXPECT_TRUE(visibleWindows(QStringLiteral("^Error")).isEmpty());
    EXPECT_EQ(site_.server().requests().size(), 1);
    EXPECT_TRUE(listRows().isEmpty());
}

TEST_F(GrabTest, APageWithoutATitleSaysNoVideoWasFound)
{
    test::VideoPage page;
    page.title.clear();
    site_.offerVideo(kPage, page);
    startProgram();
    addLink(kPage);
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Error")));
    EXPECT_EQ(boxText(), QStringLiteral("No video found on this page"));
    EXPECT_TRUE(listRows().isEmpty());
}

TEST_F(GrabTest, ClosingDuringAGrabWithAutostartStartsNoDownload)
{
    test::TestResponse page = test::TestResponse::text(test::VideoPage().html());
    page.delayHeaders = 1s;
    site_.server().route(kPage, page);
    site_.offerVideo("/unused", test::VideoPage(), 64 * 1024);  // the page's streams
    startProgram();
    turnAutostartOn();
    addLink(kPage);
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Please Wait")));
    closeByCloseBox(mainWindow());
    EXPECT_TRUE(waitForExit(20s));
    for (const test::ReceivedRequest& request : site_.requestsFor("/stream/720.flv"))
        EXPECT_NE(request.header("User-Agent"), kDownloadUserAgent.toUtf8());
    EXPECT_TRUE(documentsFiles().isEmpty()) << qPrintable(documentsFiles().join(u' '));
}

}  // namespace
}  // namespace lumetta::blackbox
