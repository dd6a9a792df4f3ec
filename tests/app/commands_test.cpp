// The row commands that need no transfer (Remove, Play, Browse, Open Video)
// and the maker's buttons.
#include <QLineEdit>
#include <QToolButton>

#include "app/download_window_fixture.h"
#include "app/maker_links.h"
#include "jobs/job_texts.h"

namespace lumetta::test {
namespace {

using CommandsTest = DownloadWindowTest;

TEST_F(CommandsTest, RemoveKeepsThePositionSelectedAndRenumbersTheJobs)
{
    start();
    for (const char* title : {"zero", "one", "two", "three"})
        addJob(QString::fromLatin1(title), server_.url("/unused"), 1000);

    select(1);
    // Removing row 1 ("one") moves "two" up into the selected position.
    form().RemoveAdvToolButton->click();
    ASSERT_EQ(form().items().count(), 3);
    EXPECT_EQ(form().selectedRow(), 1);
    EXPECT_EQ(form().items().at(1).title, QStringLiteral("two"));
    // After a removal the ids are renumbered to the row positions, and every row shows its own
    // job's title.
    for (int i = 0; i < form().items().count(); ++i) {
        EXPECT_EQ(form().items().at(i).id, i);
        EXPECT_EQ(form().items().data(form().items().index(i, JobList::kVideo), Qt::DisplayRole).toString(),
                  form().items().at(i).title);
    }
    EXPECT_TRUE(form().StartAdvToolButton->isEnabled());

    // The last row: nothing is selected afterwards, and no command is offered.
    select(2);
    form().RemoveAdvToolButton->click();
    ASSERT_EQ(form().items().count(), 2);
    EXPECT_EQ(form().selectedRow(), -1);
    EXPECT_FALSE(form().StartAdvToolButton->isEnabled());
    EXPECT_FALSE(form().RemoveAdvToolButton->isEnabled());

    // With no row selected the row commands do nothing.
    form().RemoveAdvToolButtonClick();
    form().StartAdvToolButtonClick();
    form().PlayAdvToolButtonClick();
    form().OpenAdvToolButtonClick();
    form().StopAdvToolButtonClick();
    EXPECT_EQ(form().items().count(), 2);
    // No worker started, and nothing was played or shown.
    EXPECT_EQ(form().workers().running(), 0);
    EXPECT_TRUE(shell_.played.isEmpty());
    EXPECT_TRUE(shell_.shown.isEmpty());
}

TEST_F(CommandsTest, PlayAndBrowseOpenTheFinishedFileOrSayItIsGone)
{
    start();
    const int row = addJob(QStringLiteral("clip"), server_.url("/unused"), 1000);
    form().items().update(row, [](TItem& job) {
        job.filename = QStringLiteral("clip.flv");
        job.status = kStatusFinished;
    });
    // Works out again which buttons apply once the status has been changed by hand.
    form().enable_buttons();
    ASSERT_TRUE(form().PlayAdvToolButton->isEnabled());
    ASSERT_TRUE(form().OpenAdvToolButton->isEnabled());
    // Play and Browse work on the save folder joined with the job's file name.
    const QString path = saveDir_.path() + QStringLiteral("/clip.flv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    form().PlayAdvToolButton->click();
    form().OpenAdvToolButton->click();
    // Play hands the path to the shell's player and Browse to its show-file call, once each.
    EXPECT_EQ(shell_.played, QStringList{path});
    EXPECT_EQ(shell_.shown, QStringList{path});
    EXPECT_TRUE(boxes_.shown.isEmpty());

    // Moved away since: each says so, and nothing is opened.
    ASSERT_TRUE(file.remove());
    form().PlayAdvToolButton->click();
    form().OpenAdvToolButton->click();
    EXPECT_EQ(shell_.played.size(), 1);
    EXPECT_EQ(shell_.shown.size(), 1);
    // Two identical boxes, one for each press, naming the missing path.
    EXPECT_EQ(boxes_.texts(), QStringList(2, texts::fileGoneMessage(path)));
    EXPECT_EQ(boxes_.shown.value(0).caption, QStringLiteral("Error"));
}

TEST_F(CommandsTest, OpenVideoAndTheMakersButtonsOpenTheirAddresses)
{
    start();
    form().SaveAdvDirectoryEdit->setText(saveDir_.path());
    const struct {
        const char* name;
        std::function<void()> press;
        QUrl opened;
    } cases[] = {
        {"Open Video", [this] { form().OpenLabelClick(); }, QUrl::fromLocalFile(saveDir_.path())},
        {"Home", [this] { form().HomepageAdvToolButton->click(); }, QUrl(maker::kHomePage)},
        {"Update", [this] { form().UpdateAdvToolButton->click(); }, QUrl(maker::kUpdatePage)},
        {"Support", [this] { form().SupportAdvToolButton->click(); }, QUrl(maker::kSupportMail)},
        {"Help", [this] { form().HelpAdvToolButton->click(); }, QUrl(maker::kHelpPage)},
    };
    // Each press must open exactly one address: the save folder as a local file URL for Open
    // Video, and the maker's pages or mail address for the other buttons.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell_.opened.clear();
        c.press();
        EXPECT_EQ(shell_.opened, QList<QUrl>{c.opened});
    }
}

}  // namespace
}  // namespace lumetta::test
