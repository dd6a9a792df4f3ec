// Ending the program: Exit, the close box, with other windows open, and the
// captions the user sees.
#include <QElapsedTimer>

#include "app/maker_links.h"
#include "blackbox/desktop.h"
#include "blackbox/primary_site.h"

namespace lumetta::blackbox {
namespace {

const QString kProxyWindow = QStringLiteral("^_proxyForm");
const QString kInfoWindow = QStringLiteral("^Video Info");

// The clock includes close() itself. A program still running after 20 s fails the expectation, and
// the figure returned is then about 20 seconds.
class ClosingTest : public DesktopTest {
protected:
    // Seconds from `close` until the process has ended.
    double secondsToEnd(const std::function<void()>& close)
    {
        QElapsedTimer clock;
        clock.start();
        close();
        EXPECT_TRUE(waitForExit(20s)) << "still running";
        return double(clock.elapsed()) / 1000.0;
    }
};

// Exit takes between 0.9 and 4 seconds, ends with code 0 and never calls the opener.
TEST_F(ClosingTest, ExitEndsTheProgramAfterAboutASecondAndOpensNothing)
{
    startProgram();
    const double seconds = secondsToEnd([this] { clickMain(place::kExit); });
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 4.0);
    EXPECT_FALSE(crashed());
    EXPECT_EQ(exitCode(), 0);
    EXPECT_TRUE(openerCalls().isEmpty()) << qPrintable(openerCalls().join(u'\n'));
}

// The close box removes the main window within 2 seconds, but the process lives on for 4.9 to 9
// seconds in all, and the opener is then asked for exactly the maker's closing page, once.
TEST_F(ClosingTest, TheCloseBoxHidesTheWindowAtOnceThenEndsAndOpensTheMakersPage)
{
    startProgram();
    QElapsedTimer clock;
    clock.start();
    closeByCloseBox(mainWindow());
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("^Lumetta Video Downloader"), 2s));
    EXPECT_TRUE(waitForExit(20s));
    const double seconds = double(clock.elapsed()) / 1000.0;
    EXPECT_GE(seconds, 4.9);
    EXPECT_LT(seconds, 9.0);
    EXPECT_EQ(exitCode(), 0);
    EXPECT_TRUE(waitFor([this] { return openerCalls() == QStringList{maker::kClosingPage}; }, 5s))
        << qPrintable(openerCalls().join(u'\n'));
}

// The main window closed by Exit or by its close box while another window
// of the program is open: the program ends all the same.
enum class Closing { Exit, CloseBox };
enum class OtherWindow { ProxySettings, VideoInfo };

class ClosingWithAnotherWindowTest : public ClosingTest,
                                     public testing::WithParamInterface<std::tuple<Closing, OtherWindow>> {};

// Each of the four cases opens the other window first and waits until it is shown, so the exit
// step always runs with it open.
TEST_P(ClosingWithAnotherWindowTest, EndsTheProgram)
{
    const auto [closing, other] = GetParam();
    PrimarySite site;
    site.offerVideo("/73055");
    startProgram();
    QString otherTitle;
    if (other == OtherWindow::ProxySettings) {
        clickMain(place::kFirstRow);
        pressKeys(QStringLiteral("ctrl+p"));
        otherTitle = kProxyWindow;
    } else {
        clickMain(place::kLinkBox);
        typeText(PrimarySite::link("/73055"));
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return site.requestsFor("/stream/720.flv").size() == 1; }));
        ASSERT_TRUE(waitForNoWindow(QStringLiteral("^Please Wait")));
        rightClick(mainWindow(), place::kFirstRow);
        // The menu's keys pass over its disabled items: Start, then Video Info.
        pressKeys(QStringLiteral("Down Down Return"));
        otherTitle = kInfoWindow;
    }
    ASSERT_TRUE(waitForWindow(otherTitle, 5s)) << "the other window did not open";

    if (closing == Closing::Exit)
        clickMain(place::kExit);
    else
        closeByCloseBox(mainWindow());
    EXPECT_TRUE(waitForExit(20s)) << "still running with " << qPrintable(otherTitle) << " open";
    EXPECT_FALSE(crashed());
}

// Four cases in all; the name function gives each a readable name such as ExitWithProxySettings or
// CloseBoxWithVideoInfo.
INSTANTIATE_TEST_SUITE_P(, ClosingWithAnotherWindowTest,
                         testing::Combine(testing::Values(Closing::Exit, Closing::CloseBox),
                                          testing::Values(OtherWindow::ProxySettings, OtherWindow::VideoInfo)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Closing::Exit ? "Exit" : "CloseBox")
                                 + (std::get<1>(info.param) == OtherWindow::ProxySettings ? "WithProxySettings"
                                                                                          : "WithVideoInfo");
                         });

// The main window's title is compared with expectedMainTitle(); a text that is not a link then
// raises a box titled exactly "Error".
TEST_F(ClosingTest, CaptionsAreTheProductNameWithItsVersionAndError)
{
    startProgram();
    EXPECT_EQ(title(mainWindow()), expectedMainTitle());

    clickMain(place::kLinkBox);
    typeText(QStringLiteral("not a link"));
    pressKeys(QStringLiteral("Return"));
    const std::optional<WindowId> box = waitForWindow(QStringLiteral("^Error"));
    ASSERT_TRUE(box);
    EXPECT_EQ(title(*box), QStringLiteral("Error"));
}

}  // namespace
}  // namespace lumetta::blackbox
