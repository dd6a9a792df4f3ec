// The wait window on its own: its look, and Stop.
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "ui/ui_waits.h"
#include "grab/ui/wait_form.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

// Records each pause with what the window looked like during it.
class WatchingWaits : public UiWaits {
public:
    // Runs the during callback where the real pause would be, so a test sees the window as it is
    // in the middle of the pause without waiting for it.
    void sleepMs(int milliseconds) override
    {
        slept.append(milliseconds);
        // during is empty unless a test sets it, and calling an empty std::function would throw.
        if (during)
            during();
    }
    // Pause lengths in milliseconds, in call order.
    QList<int> slept;
    std::function<void()> during;
};

// Members are built in declaration order, so waits_ and mainWindow_ exist before form_ takes their
// addresses, and form_ is destroyed before them.
class WaitWindowTest : public testing::Test {
protected:
    WaitWindowTest()
    {
        // The shown main window gives a fixed centre, which QRect puts at (499, 379) for this
        // geometry.
        mainWindow_.setGeometry(100, 80, 800, 600);
        mainWindow_.show();
    }

    WatchingWaits waits_;
    QWidget mainWindow_;
    T_waitForm form_{&waits_, &mainWindow_};
};

// Checked before any show; equal minimum and maximum sizes mean the window cannot be resized.
TEST_F(WaitWindowTest, HasItsFixedLayout)
{
    EXPECT_FALSE(form_.isVisible());
    EXPECT_EQ(form_.size(), QSize(325, 79));
    EXPECT_EQ(form_.minimumSize(), form_.maximumSize());
    EXPECT_TRUE(form_.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form_.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    EXPECT_EQ(form_.RightAdvPanel->geometry(), QRect(0, 0, 325, 79));
    EXPECT_EQ(form_.WaitStaticText->geometry(), QRect(18, 14, 183, 17));
    EXPECT_EQ(form_.HTMLStaticText2->geometry(), QRect(18, 37, 290, 33));
    EXPECT_EQ(form_.Stop1AdvToolButton->geometry(), QRect(215, 9, 84, 22));

    EXPECT_EQ(form_.WaitStaticText->text(), QStringLiteral("Please Wait (up to 3 minutes) ..."));
    EXPECT_EQ(form_.HTMLStaticText2->text(),
              QStringLiteral("If you are having problems in getting the video, please double-check your "
                             "firewall configuration."));
    EXPECT_TRUE(form_.HTMLStaticText2->wordWrap());
    EXPECT_EQ(form_.Stop1AdvToolButton->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(form_.Stop1AdvToolButton->icon().isNull());

    // The casts give the initializer list one element type, QWidget*, for a label and a button.
    for (QWidget* bold : {static_cast<QWidget*>(form_.WaitStaticText), static_cast<QWidget*>(form_.Stop1AdvToolButton)}) {
        EXPECT_EQ(bold->font().pointSize(), 8) << bold->objectName().toStdString();
        EXPECT_TRUE(bold->font().bold()) << bold->objectName().toStdString();
    }
    EXPECT_EQ(form_.HTMLStaticText2->font().pointSize(), 8);
    EXPECT_FALSE(form_.HTMLStaticText2->font().bold());
    EXPECT_EQ(form_.WaitStaticText->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(form_.HTMLStaticText2->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // The panel's colour while the window is inactive; the next test expects another once it is
    // active.
    EXPECT_EQ(form_.RightAdvPanel->palette().color(QPalette::Window), QColor(0xC0, 0xDC, 0xC0));
    // The whole text fits the two lines of its area.
    EXPECT_LE(form_.HTMLStaticText2->heightForWidth(290), 33);
}

TEST_F(WaitWindowTest, ShowsCentredOverTheMainWindowAndTakesItsColourWhenActive)
{
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    EXPECT_EQ(form_.geometry().center(), mainWindow_.geometry().center());

    form_.activateWindow();
    // Activation is up to the window system, so where it does not happen the colour check is
    // skipped, not failed.
    if (!QTest::qWaitForWindowActive(&form_))
        GTEST_SKIP() << "this platform does not activate the window";
    EXPECT_EQ(form_.RightAdvPanel->palette().color(QPalette::Window), QColor(0xC8, 0x9E, 0xA1));
}

TEST_F(WaitWindowTest, StopGreysItsButtonPausesThenEndsTheWaitAndHides)
{
    form_.show();
    QSignalSpy stopped(&form_, &T_waitForm::stopPressed);
    bool enabledDuringPause = true;
    bool visibleDuringPause = false;
    int stoppedBeforePauseEnded = -1;
    // Captures, at the moment of the pause, the button state, the visibility and how many stop
    // signals had been sent.
    waits_.during = [&] {
        enabledDuringPause = form_.Stop1AdvToolButton->isEnabled();
        visibleDuringPause = form_.isVisible();
        stoppedBeforePauseEnded = int(stopped.size());
    };

    // The checks below run straight after the click, so the whole Stop handling, pause included,
    // has run inside it.
    QTest::mouseClick(form_.Stop1AdvToolButton, Qt::LeftButton);

    // Exactly one pause, of 10000 ms, recorded by the watching waits.
    EXPECT_EQ(waits_.slept, QList<int>{10000});
    EXPECT_FALSE(enabledDuringPause);
    EXPECT_TRUE(visibleDuringPause);
    EXPECT_EQ(stoppedBeforePauseEnded, 0) << "the wait ends after the pause";
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_TRUE(form_.Stop1AdvToolButton->isEnabled());
    EXPECT_FALSE(form_.isVisible());

    // Shown again for the next grab, with Stop usable.
    form_.show();
    EXPECT_TRUE(form_.isVisible());
    EXPECT_TRUE(form_.Stop1AdvToolButton->isEnabled());
}

}  // namespace
}  // namespace lumetta
