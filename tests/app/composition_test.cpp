// The main window's controls stand where the composition puts them.
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWindow>

#include "app/main_form_fixture.h"

namespace lumetta::test {
namespace {

// One control's expected name, its direct parent's name, its geometry in that parent's
// coordinates, and an optional text.
struct Placed {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* text;  // nullptr: not checked
};

// Geometries are relative to each control's parent, so every panel's children are checked against
// that panel alone.
const Placed kComposition[] = {
    {"AdvPanel1", "_mainForm", {0, 0, 613, 557}, nullptr},
    {"TopAdvPanel", "AdvPanel1", {9, 8, 510, 75}, nullptr},
    {"AddAdvToolButton", "TopAdvPanel", {391, 29, 110, 19}, "Add"},
    {"ExampleHTMLabel", "TopAdvPanel", {10, 50, 41, 17}, "Example:"},
    {"Image1", "TopAdvPanel", {10, 28, 20, 20}, nullptr},
    {"LinkAdvLUEdit", "TopAdvPanel", {36, 29, 350, 19}, "  Copy web page address (URL) here"},
    {"AutoCheckBox", "TopAdvPanel", {347, 10, 154, 17}, "Enable autostart downloads"},
    {"ExampleMemo", "TopAdvPanel", {54, 50, 447, 13}, nullptr},
    {"SecondAdvPanel", "AdvPanel1", {8, 89, 510, 86}, nullptr},
    {"Image2", "SecondAdvPanel", {10, 11, 20, 20}, nullptr},
    {"Image4", "SecondAdvPanel", {10, 39, 20, 20}, nullptr},
    {"Image3", "SecondAdvPanel", {246, 38, 20, 20}, nullptr},
    {"SaveToHTMLabel", "SecondAdvPanel", {32, 14, 50, 17}, "Save To:"},
    {"DownloadHTMLabel", "SecondAdvPanel", {32, 42, 70, 17}, "Download From:"},
    {"SaveAsHTMLabel", "SecondAdvPanel", {267, 42, 50, 17}, "Save As:"},
    {"SaveAdvDirectoryEdit", "SecondAdvPanel", {90, 12, 411, 19}, nullptr},
    {"DownloadAdvComboBox", "SecondAdvPanel", {112, 37, 128, 21}, nullptr},
    {"HQCheckBox", "SecondAdvPanel", {10, 64, 182, 17}, "Download in high ( or HD ) quality  "},
    {"AviAdvComboBox", "SecondAdvPanel", {325, 37, 176, 21}, nullptr},
    {"BottomAdvPanel", "AdvPanel1", {8, 181, 510, 368}, nullptr},
    {"StartAdvToolButton", "BottomAdvPanel", {10, 10, 55, 55}, "Start"},
    {"StopAdvToolButton", "BottomAdvPanel", {69, 10, 55, 55}, "Stop"},
    {"RemoveAdvToolButton", "BottomAdvPanel", {128, 10, 55, 55}, "Remove"},
    {"PlayAdvToolButton", "BottomAdvPanel", {385, 10, 55, 55}, "Play"},
    {"OpenAdvToolButton", "BottomAdvPanel", {446, 10, 55, 55}, "Browse"},
    {"MainListView", "BottomAdvPanel", {13, 78, 488, 275}, nullptr},
    {"LogMemo", "BottomAdvPanel", {31, 131, 433, 145}, nullptr},
    {"RightAdvPanel", "AdvPanel1", {525, 8, 80, 541}, nullptr},
    {"HomepageAdvToolButton", "RightAdvPanel", {13, 13, 55, 55}, "Home"},
    {"UpdateAdvToolButton", "RightAdvPanel", {13, 77, 55, 55}, "Update"},
    {"SupportAdvToolButton", "RightAdvPanel", {13, 140, 55, 55}, "Support"},
    {"HelpAdvToolButton", "RightAdvPanel", {13, 204, 55, 55}, "Help"},
    {"ExitAdvToolButton", "RightAdvPanel", {13, 265, 55, 55}, "Exit"},
};

// The text a user sees: a button's caption, a label's text, or a line edit's text, falling back to
// its placeholder when the edit is empty; any other widget gives an empty string, which is why
// those rows have nullptr.
QString textOf(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    return {};
}

using CompositionTest = MainFormTest;

TEST_F(CompositionTest, EveryControlAtItsPlaceWithItsText)
{
    T_mainForm& form = start();
    for (const Placed& placed : kComposition) {
        SCOPED_TRACE(placed.name);
        // findChild searches the whole tree, so the direct parent is checked separately below.
        auto* widget = form.findChild<QWidget*>(QString::fromLatin1(placed.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(placed.parent));
        EXPECT_EQ(widget->geometry(), placed.geometry);
        if (placed.text) {
            // Compared exactly, keeping the leading and trailing spaces that some texts have.
            EXPECT_EQ(textOf(widget), QString::fromUtf8(placed.text));
        }
    }
    // The log memo lies over the list view in the composition, but it stays hidden.
    EXPECT_FALSE(form.LogMemo->isVisible());
}

TEST_F(CompositionTest, FixedSizeWithoutMaximiseBox)
{
    T_mainForm& form = start();
    EXPECT_EQ(form.size(), QSize(613, 557));
    // Equal minimum and maximum sizes make the window impossible to resize.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(CompositionTest, HintsListsAndColumns)
{
    T_mainForm& form = start();
    EXPECT_EQ(form.StartAdvToolButton->toolTip(), QStringLiteral("Start Download"));
    EXPECT_EQ(form.StopAdvToolButton->toolTip(), QStringLiteral("Stop Download"));
    EXPECT_EQ(form.RemoveAdvToolButton->toolTip(), QStringLiteral("Remove Video"));
    EXPECT_EQ(form.PlayAdvToolButton->toolTip(), QStringLiteral("Play Video"));
    EXPECT_EQ(form.OpenAdvToolButton->toolTip(), QStringLiteral("Open Folder"));
    EXPECT_EQ(form.UpdateAdvToolButton->toolTip(), QStringLiteral("Update"));

    // Eleven output formats; entry 4 and the last one, entry 10, are checked by their text.
    ASSERT_EQ(form.AviAdvComboBox->count(), 11);
    EXPECT_EQ(form.AviAdvComboBox->itemText(4), QStringLiteral("MP4 for Ipod (MP4 + AAC)"));
    EXPECT_EQ(form.AviAdvComboBox->itemText(10), QStringLiteral("WAV (audio only)"));
    // Forty-one entries in the Download From list.
    EXPECT_EQ(form.DownloadAdvComboBox->count(), 41);

    EXPECT_EQ(form.MainListView->columnWidth(1), 70);
    EXPECT_EQ(form.MainListView->columnWidth(2), 70);
    EXPECT_TRUE(form.MainListView->showGrid());
    EXPECT_EQ(form.MainListView->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(form.MainListView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(form.MainListView->horizontalHeader()->sectionsClickable());

    // The window's background colour.
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(200, 158, 161));
    EXPECT_EQ(form.AddAdvToolButton->font().bold(), true);
    EXPECT_TRUE(form.SaveAdvDirectoryEdit->isReadOnly());
}

TEST_F(CompositionTest, TheOtherWindowsExistHidden)
{
    start();
    EXPECT_FALSE(windows_->_proxyForm->isVisible());
    EXPECT_FALSE(windows_->_waitForm->isVisible());
    EXPECT_FALSE(windows_->_InfoForm->isVisible());
}

TEST_F(CompositionTest, TheProgressCellIsABarFilledToItsShare)
{
    T_mainForm& form = start();
    // Three rows, at 0, 50 and 100 percent.
    const int shares[] = {0, 50, 100};
    for (int share : shares) {
        TItem job;
        job.title = QStringLiteral("clip");
        job.status = kStatusReady;
        job.sizeText = QStringLiteral("1 Kb");
        // Only the progress text is set, and the drawn bar follows it.
        job.progressText = QString::number(share) + QLatin1Char('%');
        form.items().appendWithRow(job);
    }
    // Cleared so that the selection highlight does not change the colours being sampled.
    form.MainListView->clearSelection();
    // Captures the drawn viewport so that cell colours can be sampled from it.
    const QImage shown = form.MainListView->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(shares[row]);
        const QRect cell = form.MainListView->visualRect(form.items().index(row, JobList::kProgress));
        // Near each end, clear of the text in the middle.
        const QColor left = shown.pixelColor(cell.left() + 5, cell.center().y());
        const QColor right = shown.pixelColor(cell.right() - 5, cell.center().y());
        // At 50% the left sample lies on the bar and the right one beyond it; at 0% and 100% both
        // samples have the same colour.
        if (shares[row] == 50)
            EXPECT_NE(left, right);
        else
            EXPECT_EQ(left, right);
        if (row > 0) {
            // Row 0 is empty, so its right end shows the unfilled colour; the left end of every
            // fuller row must differ from it.
            const QRect empty = form.MainListView->visualRect(form.items().index(0, JobList::kProgress));
            const QColor emptyRight = shown.pixelColor(empty.right() - 5, empty.center().y());
            EXPECT_NE(left, emptyRight) << "filled from the left";
        }
    }
}

}  // namespace
}  // namespace lumetta::test
