// The download settings window: each control stores its value the moment it
// changes (its default removes it), the stored values come back into the
// window and the downloads at every load, and the window opens from the
// rows' menu and by its shortcut.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

#include "app/main_form_fixture.h"
#include "download/rate_limiter.h"

namespace lumetta::test {
namespace {

class DownloadSettingsWindowTest : public MainFormTest {
protected:
    T_downloadSettingsForm& window() { return *windows_->_downloadSettingsForm; }
    const TransferSettings& applied() { return windows_->_mainForm->controller().transferSettings(); }

    // As the user picks an item of a list.
    static void choose(QComboBox* list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // As the user types a number into the speed limit and presses Enter.
    void typeSpeedLimit(const char* text)
    {
        QSpinBox* box = window().SpeedLimitSpinBox;
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
    }
};

TEST_F(DownloadSettingsWindowTest, EachControlStoresItsValueAndItsDefaultRemovesIt)
{
    start();
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Download Settings"));
    EXPECT_EQ(window().ConnectionsComboBox->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(window().DownloadsAtOnceComboBox->currentText(), QStringLiteral("No limit"));
    EXPECT_EQ(window().SpeedLimitSpinBox->text(), QStringLiteral("No limit"));

    choose(window().ConnectionsComboBox, 16);
    choose(window().DownloadsAtOnceComboBox, 2);
    typeSpeedLimit("512");
    EXPECT_EQ(stored("connections"), QStringLiteral("16"));
    EXPECT_EQ(stored("maxdownloads"), QStringLiteral("2"));
    EXPECT_EQ(stored("speedlimit"), QStringLiteral("512"));
    EXPECT_EQ(window().SpeedLimitSpinBox->text(), QStringLiteral("512 KiB/s"));
    // The downloads take every change at once.
    EXPECT_EQ(applied(), (TransferSettings{.connections = 16, .downloadsAtOnce = 2, .speedLimit = 512}));
    EXPECT_EQ(windows_->_mainForm->controller().speedLimit().limit(), 512 * 1024);

    choose(window().ConnectionsComboBox, 0);
    choose(window().DownloadsAtOnceComboBox, 0);
    typeSpeedLimit("0");
    for (const char* name : {"connections", "maxdownloads", "speedlimit"})
        EXPECT_EQ(stored(name), QStringLiteral("<none>")) << name;
    EXPECT_EQ(applied(), TransferSettings{});
    EXPECT_EQ(windows_->_mainForm->controller().speedLimit().limit(), 0);
}

TEST_F(DownloadSettingsWindowTest, ASpeedLimitBelowTheLeastIsRaisedToIt)
{
    start();
    typeSpeedLimit("5");
    EXPECT_EQ(window().SpeedLimitSpinBox->value(), TransferSettings::kLeastSpeedLimit);
    EXPECT_EQ(stored("speedlimit"), QString::number(TransferSettings::kLeastSpeedLimit));
    EXPECT_EQ(applied().speedLimit, TransferSettings::kLeastSpeedLimit);
}

TEST_F(DownloadSettingsWindowTest, StoredValuesComeBackAndOnesOutOfRangeAreTheDefaults)
{
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> values;
        TransferSettings shown;
    } cases[] = {
        {"every value at its top",
         {{"connections", "16"}, {"maxdownloads", "10"}, {"speedlimit", "1048576"}},
         {.connections = 16, .downloadsAtOnce = 10, .speedLimit = 1048576}},
        {"every value at its bottom",
         {{"connections", "1"}, {"maxdownloads", "1"}, {"speedlimit", "16"}},
         {.connections = 1, .downloadsAtOnce = 1, .speedLimit = 16}},
        {"beyond the top", {{"connections", "17"}, {"maxdownloads", "11"}, {"speedlimit", "1048577"}}, {}},
        {"below the bottom", {{"connections", "0"}, {"maxdownloads", "-1"}, {"speedlimit", "15"}}, {}},
        {"no numbers", {{"connections", "four"}, {"maxdownloads", ""}, {"speedlimit", "1e3"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsFilePath());
        storeValues(c.values);
        const QByteArray before = settingsBytes();
        start();
        EXPECT_EQ(window().current(), c.shown);
        EXPECT_EQ(applied(), c.shown);
        // The load stores nothing, right or wrong.
        EXPECT_EQ(settingsBytes(), before);
    }
}

TEST_F(DownloadSettingsWindowTest, EveryLoadPutsTheStoredValuesBack)
{
    T_mainForm& form = start();
    choose(window().DownloadsAtOnceComboBox, 3);
    // Changed behind the window's back, as another run of the program would.
    form.write_reg_integer(QStringLiteral("maxdownloads"), 1);
    form.FormActivate();
    EXPECT_EQ(window().DownloadsAtOnceComboBox->currentIndex(), 1);
    EXPECT_EQ(applied().downloadsAtOnce, 1);
}

TEST_F(DownloadSettingsWindowTest, TheWindowOpensFromTheRowsMenuAndByItsShortcut)
{
    T_mainForm& form = start();
    EXPECT_TRUE(form.AdvPopupMenu->actions().contains(form.DownloadSettings1));
    EXPECT_EQ(form.DownloadSettings1->text(), QStringLiteral("Download Settings..."));
    form.DownloadSettings1->trigger();
    EXPECT_TRUE(window().isVisible());
    window().hide();

    // Ctrl+D also in the link box, whose keys would otherwise take it.
    EXPECT_EQ(form.DownloadSettings1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.LinkAdvLUEdit->setFocus();
    form.LinkAdvLUEdit->setText(QStringLiteral("http://x"));
    form.LinkAdvLUEdit->setCursorPosition(0);
    QTest::keyClick(form.LinkAdvLUEdit, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(form.LinkAdvLUEdit->text(), QStringLiteral("http://x"));
}

}  // namespace
}  // namespace lumetta::test
