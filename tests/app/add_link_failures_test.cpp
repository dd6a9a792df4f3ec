// Add when the page or the stream cannot be had: what the user is told (one
// box for one failure) and what stays in the list.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QToolButton>

#include "add_link_fixture.h"
#include "app/qt_platform.h"
#include "grab/ui/wait_form.h"

namespace lumetta::test {
namespace {

// The exact text a page with no stream or no title gives, with no "Error2" line after it.
const QString kNoVideoFound = QStringLiteral("No video found on this page");

TEST_F(AddLinkTest, APageOfferingNoStreamAddsNothingAndSaysSoOnce)
{
    VideoPage page;
    // With both stream addresses cleared, the page offers nothing to download.
    page.stream480.clear();
    page.stream720.clear();
    serveVideo("/73055", page);
    T_mainForm& form = start();

    add(QStringLiteral("https://www.lumetta.com/73055"));

    // On failure, the texts of every box shown are printed, joined with "|".
    ASSERT_EQ(boxes_.shown.size(), 1) << boxes_.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes_.shown.at(0).caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes_.shown.at(0).icon, BoxIcon::Error);
    EXPECT_EQ(boxes_.shown.at(0).text, kNoVideoFound);
    EXPECT_EQ(form.items().count(), 0);
    EXPECT_EQ(form.items().rowCount(), 0);
    server_.waitUntilIdle();
    // Only the page was requested; no stream was asked for.
    EXPECT_EQ(server_.requests().size(), 1) << "only the page was asked for";
}

// Adds a first video that must survive what the test does next.
class FailedPageTest : public AddLinkTest {
protected:
    void addFirstVideo()
    {
        VideoPage first;
        first.title = QStringLiteral("Kept");
        first.stream480 = "/kept/480.flv";
        first.stream720 = "/kept/720.flv";
        // The 777 passed here is checked later as the kept row's size.
        serveVideo("/1", first, 777);
        add(QStringLiteral("https://www.lumetta.com/1"));
        ASSERT_EQ(form().items().count(), 1);
    }

    // What a page that could not be fetched leaves: its failure box, no
    // other, and the first video as it was.
    void expectFailedPage(const QString& failure)
    {
        ASSERT_EQ(boxes_.shown.size(), 1) << boxes_.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes_.shown.at(0).caption, QStringLiteral("Error"));
        EXPECT_EQ(boxes_.shown.at(0).icon, BoxIcon::Error);
        // An empty failure skips the exact-text check for failures whose wording is not fixed; the
        // checks below still apply.
        if (!failure.isEmpty()) {
            EXPECT_EQ(boxes_.shown.at(0).text, failure + QStringLiteral("\r\nError2"));
        }
        EXPECT_TRUE(boxes_.shown.at(0).text.endsWith(QStringLiteral("\r\nError2")));
        // Some failure text must come before the "Error2" line.
        EXPECT_FALSE(boxes_.shown.at(0).text.startsWith(QStringLiteral("\r\n")));

        ASSERT_EQ(form().items().count(), 1);
        ASSERT_EQ(form().items().rowCount(), 1);
        EXPECT_EQ(form().items().at(0).title, QStringLiteral("Kept"));
        EXPECT_EQ(form().items().at(0).size, 777);
        // After the failure, Add is usable again and the wait window is gone.
        EXPECT_TRUE(form().AddAdvToolButton->isEnabled());
        EXPECT_FALSE(windows_->_waitForm->isVisible());
    }
};

TEST_F(FailedPageTest, AMissingPageAddsNoRow)
{
    start();
    addFirstVideo();
    // The boxes from the first add are dropped, so only the failing add's boxes are counted.
    boxes_.shown.clear();

    add(QStringLiteral("https://www.lumetta.com/404"));

    expectFailedPage(QStringLiteral("The requested URL returned error: 404"));
}

TEST_F(FailedPageTest, APageBeyondThePageLimitIsRefusedWithoutLosingAnything)
{
    TestResponse huge;
    // 50 MiB of generated body, over the 16 MB limit in the expected text.
    huge.generatedSize = 50LL * 1024 * 1024;
    huge.headers.append("Content-Type: text/html");
    server_.route("/huge", huge);
    start();
    addFirstVideo();
    boxes_.shown.clear();

    add(QStringLiteral("https://www.lumetta.com/huge"));

    expectFailedPage(QStringLiteral("The page is larger than 16 MB"));
}

TEST_F(FailedPageTest, AServerThatStallsIsGivenUp)
{
    TestResponse stalling = TestResponse::text("<html><head><title>Never complete</title>");
    // One route stalls partway through its body and the other delays its headers, each for 60 s.
    // With a 1 s stall time, both must fail because of the stall time, long before the server
    // would finish.
    stalling.stallAfter = 10;
    stalling.stallFor = 60s;
    server_.route("/stalls", stalling);
    TestResponse silent = TestResponse::text("<title>Never sent</title>");
    silent.delayHeaders = 60s;
    server_.route("/silent", silent);
    services_.http.stallTime = 1s;
    start();
    addFirstVideo();

    for (const char* link : {"https://www.lumetta.com/stalls", "https://www.lumetta.com/silent"}) {
        SCOPED_TRACE(link);
        boxes_.shown.clear();
        add(QString::fromLatin1(link));
        // The wording of a stall failure is not fixed, so only its form and the kept row are
        // checked.
        expectFailedPage({});
    }
}

TEST_F(AddLinkTest, ACertificateThatDoesNotVerifyAddsNoRow)
{
    // An HTTPS server whose certificate does not verify. connectTo sends the page's host to it.
    TestHttpServer untrusted(TestHttpServer::Mode::HttpsUntrusted);
    untrusted.route("/73055", TestResponse::text(VideoPage().html()));
    services_.http.connectTo = {untrusted.connectToEntry()};
    T_mainForm& form = start();

    add(QStringLiteral("https://www.lumetta.com/73055"));

    ASSERT_EQ(boxes_.shown.size(), 1) << boxes_.texts().join(u'|').toStdString();
    const QString failure = boxes_.shown.at(0).text;
    EXPECT_TRUE(failure.endsWith(QStringLiteral("\r\nError2"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("certificate"))) << failure.toStdString();
    EXPECT_EQ(form.items().count(), 0);
    EXPECT_EQ(form.items().rowCount(), 0);
    // The handshake failed: no request was read.
    EXPECT_TRUE(untrusted.requests().isEmpty());
}

TEST_F(AddLinkTest, TheErrorBoxOpensOverTheWaitWindow)
{
    // The real boxes: the wait window stays on top of every other window of
    // the program, so a box that belonged to any of those would open under it.
    QtMessageBoxes realBoxes;
    // The real boxes replace the recording ones, so the box's parent can be checked.
    services_.boxes = &realBoxes;
    start();
    struct {
        QString caption;
        QString text;
        QWidget* owner = nullptr;
        bool waitWindowUp = false;
    } seen;
    // Waits for a modal QMessageBox, records it while the wait window is still up, and clicks OK
    // so that add() can return.
    whenTrue([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        seen = {box->windowTitle(), box->text(), box->parentWidget(), windows_->_waitForm->isVisible()};
        box->button(QMessageBox::Ok)->click();
    });

    add(QStringLiteral("https://www.lumetta.com/404"));

    EXPECT_EQ(seen.caption, QStringLiteral("Error"));
    EXPECT_EQ(seen.text, QStringLiteral("The requested URL returned error: 404\r\nError2"));
    EXPECT_TRUE(seen.waitWindowUp);
    // The box's parent is the wait window, so it opens above it.
    EXPECT_EQ(seen.owner, windows_->_waitForm.get());
    EXPECT_EQ(form().items().count(), 0);
}

TEST_F(AddLinkTest, PagesWithoutATitleAddNothingAndSaySo)
{
    // Bytes of every value, NULs and broken UTF-8 included, with the markers
    // the grab looks for cut short.
    QByteArray junk("\x00\xff\xfe<title>\x89PNG\r\n\x1a\n\"720\",\"https\xc3", 26);
    // 64 KiB of bytes from an index formula follow the fixed head, all served as octet-stream.
    for (int i = 0; i < 64 * 1024; ++i)
        junk.append(char((i * 7919 + (i >> 5)) & 0xff));
    server_.route("/junk", TestResponse::text(junk, "application/octet-stream"));
    VideoPage untitled;
    // The streams are still there; only the title is missing.
    untitled.title.clear();
    serveVideo("/untitled", untitled);
    // The tag is misspelled, so the page has no title.
    server_.route("/untitled-page", TestResponse::text(VideoPage().html().replace("<title>", "<titel>")));
    T_mainForm& form = start();

    for (const char* link :
         {"https://www.lumetta.com/junk", "https://www.lumetta.com/untitled", "https://www.lumetta.com/untitled-page"}) {
        SCOPED_TRACE(link);
        boxes_.shown.clear();
        add(QString::fromLatin1(link));
        ASSERT_EQ(boxes_.shown.size(), 1) << boxes_.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes_.shown.at(0).caption, QStringLiteral("Error"));
        EXPECT_EQ(boxes_.shown.at(0).icon, BoxIcon::Error);
        EXPECT_EQ(boxes_.shown.at(0).text, kNoVideoFound);
        EXPECT_EQ(form.items().count(), 0);
        EXPECT_EQ(form.items().rowCount(), 0);
        // Add stays usable after each refused link, so the next link in the loop can be added.
        EXPECT_TRUE(form.AddAdvToolButton->isEnabled());
    }
}

}  // namespace
}  // namespace lumetta::test
