// The keys of the main window: Delete and Enter on the download list, Ctrl+V
// outside the link box.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QToolButton>

#include "app/download_window_fixture.h"

namespace lumetta::test {
namespace {

using KeyboardTest = DownloadWindowTest;

TEST_F(KeyboardTest, DeleteRemovesTheSelectedRowWhereRemoveMay)
{
    start();
    for (const char* title : {"zero", "one", "running"})
        addJob(QString::fromLatin1(title), server_.url("/unused"), 1000);
    // A running job may not be removed: nor by its key.
    form().items().update(2, [](TItem& job) { job.status = kStatusDownloading; });

    select(0);
    QTest::keyClick(form().MainListView, Qt::Key_Delete);
    ASSERT_EQ(form().items().count(), 2);
    EXPECT_EQ(form().items().at(0).title, QStringLiteral("one"));
    EXPECT_EQ(form().selectedRow(), 0);

    select(1);
    QTest::keyClick(form().MainListView, Qt::Key_Delete);
    EXPECT_EQ(form().items().count(), 2);
    // Only the plain key: Shift+Delete is not Remove.
    select(0);
    QTest::keyClick(form().MainListView, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(form().items().count(), 2);
}

TEST_F(KeyboardTest, EnterPlaysAFinishedJobOnly)
{
    start();
    const int ready = addJob(QStringLiteral("ready"), server_.url("/unused"), 1000);
    const int done = addJob(QStringLiteral("done"), server_.url("/unused"), 1000);
    form().items().update(done, [](TItem& job) {
        job.filename = QStringLiteral("done.flv");
        job.status = kStatusFinished;
    });
    QFile file(saveDir_.filePath(QStringLiteral("done.flv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    select(ready);
    QTest::keyClick(form().MainListView, Qt::Key_Return);
    EXPECT_TRUE(shell_.played.isEmpty());
    EXPECT_EQ(form().workers().running(), 0) << "Enter is not Start";

    select(done);
    QTest::keyClick(form().MainListView, Qt::Key_Return);
    QTest::keyClick(form().MainListView, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(shell_.played, QStringList(2, file.fileName()));
}

TEST_F(KeyboardTest, CtrlVOutsideTheLinkBoxPutsTheClipboardsLinkThere)
{
    start();
    // A window's keys reach it while it is the active one.
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    addJob(QStringLiteral("zero"), server_.url("/unused"), 1000);
    const QString link = QStringLiteral("https://www.lumetta.com/73055");
    const struct {
        const char* clipboard;
        const char* box;
    } cases[] = {
        {"  https://www.lumetta.com/73055\n", "https://www.lumetta.com/73055"},
        {"some words", "typed"},
        {"file:///home/me/clip.flv", "typed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        form().LinkAdvLUEdit->setText(QStringLiteral("typed"));
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        form().MainListView->setFocus();
        QTest::keyClick(form().MainListView, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(form().LinkAdvLUEdit->text(), QString::fromUtf8(c.box));
    }

    // In the link box Ctrl+V is the box's own paste, of whatever text.
    QGuiApplication::clipboard()->setText(QStringLiteral(" words"));
    form().LinkAdvLUEdit->setFocus();
    form().LinkAdvLUEdit->setText(link);
    QTest::keyClick(form().LinkAdvLUEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form().LinkAdvLUEdit->text(), link + QStringLiteral(" words"));
}

}  // namespace
}  // namespace lumetta::test
