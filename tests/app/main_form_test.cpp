// The main window's lifecycle, its list and its commands' enabled states.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/main_form_fixture.h"
#include "app/maker_links.h"
#include "support/full_disk.h"

namespace lumetta::test {
namespace {

using MainWindowTest = MainFormTest;

// Appends a job on server 9 whose link ends in the title; the newest row ends up selected. The job
// is ready when add_row runs, and the status under test is written only afterwards, so
// enable_buttons, called last, sets the commands from that status.
void addJob(T_mainForm& form, const QString& title, int32_t status)
{
    form.items().new_item(9, QStringLiteral("http://www.lumetta.com/") + title);
    form.items().update(form.items().count() - 1, [&](TItem& job) {
        job.title = title;
        job.status = kStatusReady;
    });
    form.add_row();
    form.items().update(form.items().count() - 1, [&](TItem& job) { job.status = status; });
    form.enable_buttons();
}

// Enabled state of the five commands, in the order start, stop, remove, play, open.
struct Enabled {
    bool start, stop, remove, play, open;
};

// Reads the toolbar buttons; menu() reads the matching menu actions in the same order, so the two
// can be compared.
Enabled buttons(const T_mainForm& form)
{
    return {form.StartAdvToolButton->isEnabled(), form.StopAdvToolButton->isEnabled(),
            form.RemoveAdvToolButton->isEnabled(), form.PlayAdvToolButton->isEnabled(),
            form.OpenAdvToolButton->isEnabled()};
}

Enabled menu(const T_mainForm& form)
{
    return {form.Start1->isEnabled(), form.Stop1->isEnabled(), form.Remove1->isEnabled(),
            form.Play1->isEnabled(), form.Open1->isEnabled()};
}

bool operator==(const Enabled& a, const Enabled& b)
{
    return a.start == b.start && a.stop == b.stop && a.remove == b.remove && a.play == b.play
        && a.open == b.open;
}

// The example link and a first-column width of 335 are set on start, and FormActivate sets both
// again after the test has changed them.
TEST_F(MainWindowTest, ActivationPutsTheExampleAndTheColumnWidthBack)
{
    T_mainForm& form = start();
    EXPECT_EQ(form.ExampleMemo->text(), QStringLiteral("http://www.lumetta.com/73055"));
    EXPECT_EQ(form.MainListView->columnWidth(0), 335);
    form.MainListView->setColumnWidth(0, 100);
    form.ExampleMemo->clear();
    form.FormActivate();
    EXPECT_EQ(form.MainListView->columnWidth(0), 335);
    EXPECT_EQ(form.ExampleMemo->text(), QStringLiteral("http://www.lumetta.com/73055"));
}

// The format is stored while the info window is active; activating the main window again must read
// it, so the format list moves to index 7.
TEST_F(MainWindowTest, ReturningFromAnotherWindowOfTheProgramReloadsTheSettings)
{
    T_mainForm& form = start();
    form.activateWindow();
    QTest::qWait(20);
    T_InfoForm& other = *windows_->_InfoForm;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    storeValues({{"format", "7"}});
    other.hide();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.AviAdvComboBox->currentIndex(), 7);
}

// Each new row is selected, so the expected states follow its status: ready allows start and
// remove, downloading only stop, finished remove, play and open, and a ready job with an empty
// title allows nothing. With the focus in the link box and no rows, all five are off.
TEST_F(MainWindowTest, CommandsFollowTheSelectedRow)
{
    T_mainForm& form = start();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.LinkAdvLUEdit->setFocus();
    EXPECT_TRUE(buttons(form) == (Enabled{false, false, false, false, false}));

    addJob(form, QStringLiteral("ready"), kStatusReady);
    EXPECT_TRUE(buttons(form) == (Enabled{true, false, true, false, false}));
    addJob(form, QStringLiteral("running"), kStatusDownloading);
    EXPECT_TRUE(buttons(form) == (Enabled{false, true, false, false, false}));
    addJob(form, QStringLiteral("done"), kStatusFinished);
    EXPECT_TRUE(buttons(form) == (Enabled{false, false, true, true, true}));
    EXPECT_TRUE(menu(form) == buttons(form));
    addJob(form, QString(), kStatusReady);
    EXPECT_TRUE(buttons(form) == (Enabled{false, false, false, false, false}));
    // Row 3 is the fourth job, the last one added.
    EXPECT_EQ(form.selectedRow(), 3);
    // The new row's list has the keyboard focus.
    EXPECT_TRUE(form.MainListView->hasFocus());

    // Choosing a row with the mouse applies that row's rule.
    const QRect firstRow = form.MainListView->visualRect(form.items().index(0, 0));
    // Clicking the centre of row 0 moves the selection back to the ready job.
    QTest::mouseClick(form.MainListView->viewport(), Qt::LeftButton, {}, firstRow.center());
    EXPECT_EQ(form.selectedRow(), 0);
    EXPECT_TRUE(buttons(form) == (Enabled{true, false, true, false, false}));
    EXPECT_TRUE(menu(form) == buttons(form));
    EXPECT_TRUE(form.Info1->isEnabled());
}

TEST_F(MainWindowTest, VideoInfoShowsTheSelectedJob)
{
    T_mainForm& form = start();
    addJob(form, QStringLiteral("first"), kStatusReady);
    addJob(form, QStringLiteral("second"), kStatusFinished);
    form.items().update(1, [](TItem& job) {
        job.filename = QStringLiteral("second.avi");
        job.saveto = QStringLiteral("/home/ann/Videos");
        job.format = 1;
    });
    // Row 1, the last added, is selected, so the info window shows its link, the server number 9
    // given to new_item, and the name that format index 1 maps to.
    form.Info1->trigger();
    const T_InfoForm& info = *windows_->_InfoForm;
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.LinkValue->text(), QStringLiteral("http://www.lumetta.com/second"));
    EXPECT_EQ(info.ServerValue->text(), QStringLiteral("9"));
    EXPECT_EQ(info.FilenameValue->text(), QStringLiteral("second.avi"));
    EXPECT_EQ(info.FolderValue->text(), QStringLiteral("/home/ann/Videos"));
    EXPECT_EQ(info.FormatValue->text(), QStringLiteral("AVI for Windows (XVID + MP3)"));
}

TEST_F(MainWindowTest, TheClipboardFillsTheLinkBoxWhenTheProgramBecomesActive)
{
    T_mainForm& form = start();
    const struct {
        QString clip;
        bool taken;
    } cases[] = {
        {QStringLiteral("http://www.lumetta.com/1"), true},
        {QStringLiteral("http://") + QString(247, QLatin1Char('a')), true},
        {QStringLiteral("http://") + QString(248, QLatin1Char('a')), false},
        {QStringLiteral("https://www.lumetta.com/2"), false},
        {QStringLiteral(" http://www.lumetta.com/3"), false},
    };
    for (const auto& c : cases) {
        form.LinkAdvLUEdit->setText(QStringLiteral("before"));
        QGuiApplication::clipboard()->setText(c.clip);
        form.ApplicationActivate();
        EXPECT_EQ(form.LinkAdvLUEdit->text(), c.taken ? c.clip : QStringLiteral("before")) << c.clip.size();
    }
}

TEST_F(MainWindowTest, AnUnreadableDownloadListIsToldInOneBoxOnceTheWindowIsUp)
{
    // 4096 bytes of 'x' stand where the download list is kept, so it cannot be read.
    QDir().mkpath(QFileInfo(JobStore::defaultFilePath()).absolutePath());
    QFile list(JobStore::defaultFilePath());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QByteArray(4096, 'x'));
    list.close();

    T_mainForm& form = start();
    // The box may come after start returns, so the compare retries. Its text must contain the
    // list's path followed by ".broken-", and the list starts empty.
    QTRY_COMPARE(boxes_.shown.size(), 1);
    EXPECT_TRUE(boxes_.texts().first().contains(JobStore::defaultFilePath() + QStringLiteral(".broken-")))
        << boxes_.texts().first().toStdString();
    EXPECT_EQ(form.items().count(), 0);
    // A later activation must not tell it a second time.
    form.FormActivate();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.shown.size(), 1);
}

TEST_F(MainWindowTest, ADownloadListThatCannotBeWrittenIsToldOnce)
{
    T_mainForm& form = start();
    QCoreApplication::processEvents();
    ASSERT_TRUE(boxes_.shown.isEmpty());
    {
        // Both additions write the list while FullDisk is in scope; only one box is expected, and
        // both rows stay in the model.
        FullDisk full;
        addJob(form, QStringLiteral("first"), kStatusReady);
        addJob(form, QStringLiteral("second"), kStatusReady);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(boxes_.shown.size(), 1);
    EXPECT_TRUE(boxes_.texts().first().contains(QLatin1String("cannot be written"))) << boxes_.texts().first().toStdString();
    EXPECT_EQ(form.items().rowCount(), 2);
}

TEST_F(MainWindowTest, ClosingHidesWaitsFiveSecondsAndOpensTheMakersPage)
{
    T_mainForm& form = start();
    // Sleeps recorded during start are dropped, so only the closing wait is compared.
    waits_.slept.clear();
    // Closing hides the window, sleeps 5000 ms through the fake waits, opens the closing page and
    // asks the program to end once.
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(waits_.slept, QList<int>{5000});
    EXPECT_EQ(shell_.opened, QList<QUrl>{QUrl(maker::kClosingPage)});
    EXPECT_EQ(programEnds_, 1);
}

TEST_F(MainWindowTest, ExitWaitsOneSecondAndOpensNothing)
{
    T_mainForm& form = start();
    waits_.slept.clear();
    // The Exit button sleeps 1000 ms instead and opens no page.
    form.ExitAdvToolButton->click();
    EXPECT_EQ(waits_.slept, QList<int>{1000});
    EXPECT_TRUE(shell_.opened.isEmpty());
    EXPECT_EQ(programEnds_, 1);
}

}  // namespace
}  // namespace lumetta::test
