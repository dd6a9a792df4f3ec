// The main window's fixed composition: every control at its place and size,
// with its texts, hints, fonts and colours.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "app/main_form.h"
#include "app/progress_bar_delegate.h"
#include "ui/window_look.h"
#include "conversion/output_formats.h"
#include "intake/sites.h"

namespace lumetta {

namespace {

using look::place;

// Makes a container with no drawn frame, so the panels only group and offset their controls; any
// edge they show comes from the style sheet in paintWindowColour.
QFrame* panel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* frame = place<QFrame>(parent, name, left, top, width, height);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// Shows the icon as a 20×20 pixmap in a label of the same size, so the picture fills the label
// exactly.
QLabel* image(QWidget* parent, const char* name, int left, int top, const QIcon& icon)
{
    auto* label = place<QLabel>(parent, name, left, top, 20, 20);
    label->setPixmap(icon.pixmap(20, 20));
    return label;
}

// Every bold label has the same height, 17. Only its width varies, and the 80 stretch narrows the
// glyphs so the longest caption fits.
QLabel* boldLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  int width)
{
    auto* label = place<QLabel>(parent, name, left, top, width, 17);
    label->setText(text);
    QFont font = label->font();
    font.setBold(true);
    font.setStretch(80);  // "Download From:" fills its place to the last pixel
    label->setFont(font);
    return label;
}

// Every command button is 55×55, with a 32×32 icon above its caption, and stays flat until the
// mouse is over it. An empty hint leaves the tooltip unset; Home, Support, Help and Exit pass one.
QToolButton* commandButton(QWidget* parent, const char* name, const QString& caption,
                           const QString& hint, const QIcon& icon, int left, int top)
{
    auto* button = place<QToolButton>(parent, name, left, top, 55, 55);
    button->setText(caption);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// Each panel must exist before its builder runs, since the builder places controls inside it.
// describeControls comes last because it reaches into controls from all four panels.
void T_mainForm::buildComposition()
{
    // The window can't be resized, and AdvPanel1 below covers exactly these 613×557 pixels.
    setFixedSize(613, 557);
    // CustomizeWindowHint keeps only the hints listed, so the title bar has minimize and close but
    // no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(look::windowFont());

    // The four inner panels leave margins of about 8 pixels. For example, the right panel spans
    // 525 to 605 of 613, and the bottom panel spans 181 to 549 of 557.
    AdvPanel1 = panel(this, "AdvPanel1", 0, 0, 613, 557);
    TopAdvPanel = panel(AdvPanel1, "TopAdvPanel", 9, 8, 510, 75);
    SecondAdvPanel = panel(AdvPanel1, "SecondAdvPanel", 8, 89, 510, 86);
    BottomAdvPanel = panel(AdvPanel1, "BottomAdvPanel", 8, 181, 510, 368);
    RightAdvPanel = panel(AdvPanel1, "RightAdvPanel", 525, 8, 80, 541);
    buildTopPanel(TopAdvPanel);
    buildSecondPanel(SecondAdvPanel);
    buildBottomPanel(BottomAdvPanel);
    buildRightPanel(RightAdvPanel);
    buildPopupMenu();
    describeControls();
}

void T_mainForm::buildTopPanel(QFrame* top)
{
    // Sits on the link box's row (top 29, height 19). It starts 5 pixels after the box ends at
    // 36+350=386 and ends at 501, the right edge shared by the top panel's controls.
    AddAdvToolButton = place<QToolButton>(top, "AddAdvToolButton", 391, 29, 110, 19);
    AddAdvToolButton->setText(QStringLiteral("Add"));
    AddAdvToolButton->setFont(look::tahoma(8, true));

    // The label spans 10 to 51, and the example text starts just after it at 54.
    ExampleHTMLabel = place<QLabel>(top, "ExampleHTMLabel", 10, 50, 41, 17);
    ExampleHTMLabel->setText(QStringLiteral("Example:"));
    ExampleHTMLabel->setFont(look::smallFont());
    look::setTextColour(ExampleHTMLabel, look::kNavy);

    Image1 = image(top, "Image1", 10, 28, look::icon("go-down", QStyle::SP_ArrowDown));

    // Runs from just right of Image1 (10+20=30) to 386.
    LinkAdvLUEdit = place<QLineEdit>(top, "LinkAdvLUEdit", 36, 29, 350, 19);
    // The prompt is shown, never held: whatever is typed or pasted is the
    // link alone, however the box got the focus.
    LinkAdvLUEdit->setPlaceholderText(QStringLiteral("  Copy web page address (URL) here"));
    // Typed text is black while the prompt is grey, so the two can't be mistaken for each other.
    look::setTextColour(LinkAdvLUEdit, Qt::black);
    look::setPlaceholderColour(LinkAdvLUEdit, look::kGreyText);

    // The box runs from 347 to 347+154=501, right-aligned with the Add button and the example
    // line.
    AutoCheckBox = place<QCheckBox>(top, "AutoCheckBox", 347, 10, 154, 17);
    AutoCheckBox->setText(QStringLiteral("Enable autostart downloads"));

    // A frameless, read-only line that never takes the focus, so Tab skips it. Zero margins let
    // its text fit the 13-pixel height and line up under the link box.
    ExampleMemo = place<QLineEdit>(top, "ExampleMemo", 54, 50, 447, 13);
    ExampleMemo->setReadOnly(true);
    ExampleMemo->setFrame(false);
    ExampleMemo->setFocusPolicy(Qt::NoFocus);
    ExampleMemo->setFont(look::smallFont());
    ExampleMemo->setTextMargins(0, 0, 0, 0);
    look::setTextColour(ExampleMemo, look::kNavy);
}

void T_mainForm::buildSecondPanel(QFrame* second)
{
    // Image2 and Image4 sit beside the two left labels. Image3 sits at 246, just after the site
    // box ends at 112+128=240.
    Image2 = image(second, "Image2", 10, 11, look::icon("folder", QStyle::SP_DirIcon));
    Image4 = image(second, "Image4", 10, 39, look::icon("network-workgroup", QStyle::SP_DriveNetIcon));
    Image3 = image(second, "Image3", 246, 38, look::icon("video-x-generic", QStyle::SP_FileIcon));

    // The three labels end at 82, 102 and 317. Their edit or combo boxes start 8 to 10 pixels
    // later, at 90, 112 and 325.
    SaveToHTMLabel = boldLabel(second, "SaveToHTMLabel", QStringLiteral("Save To:"), 32, 14, 50);
    DownloadHTMLabel =
        boldLabel(second, "DownloadHTMLabel", QStringLiteral("Download From:"), 32, 42, 70);
    DownloadHTMLabel->setWordWrap(false);
    SaveAsHTMLabel = boldLabel(second, "SaveAsHTMLabel", QStringLiteral("Save As:"), 267, 42, 50);

    SaveAdvDirectoryEdit = place<QLineEdit>(second, "SaveAdvDirectoryEdit", 90, 12, 411, 19);
    // The user can't type a folder; it changes through the browse action added next, which is a
    // button at the box's right end.
    SaveAdvDirectoryEdit->setReadOnly(true);
    // The returned action is what describeControls later uses to find the button the edit made for
    // it.
    SaveAdvDirectoryBrowse = SaveAdvDirectoryEdit->addAction(
        look::icon("folder-open", QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    SaveAdvDirectoryBrowse->setToolTip(QStringLiteral("Select Directory"));

    DownloadAdvComboBox = place<QComboBox>(second, "DownloadAdvComboBox", 112, 37, 128, 21);
    // Up to 20 sites show before the drop-down list scrolls.
    DownloadAdvComboBox->setMaxVisibleItems(20);

    HQCheckBox = place<QCheckBox>(second, "HQCheckBox", 10, 64, 182, 17);
    HQCheckBox->setText(QStringLiteral("Download in high ( or HD ) quality  "));
    // Right-to-left puts the tick box after the caption instead of before it.
    HQCheckBox->setLayoutDirection(Qt::RightToLeft);

    // Ends at 325+176=501, matching the save folder edit above it. The first format is selected
    // from the start.
    AviAdvComboBox = place<QComboBox>(second, "AviAdvComboBox", 325, 37, 176, 21);
    AviAdvComboBox->addItems(outputFormatLabels());
    AviAdvComboBox->setCurrentIndex(0);
}

void T_mainForm::buildBottomPanel(QFrame* bottom)
{
    // The three left buttons sit 59 pixels apart (55 wide plus a 4-pixel gap). Play and Browse are
    // grouped at the right, and Browse ends at 446+55=501.
    StartAdvToolButton = commandButton(bottom, "StartAdvToolButton", QStringLiteral("Start"),
                                       QStringLiteral("Start Download"),
                                       look::icon("media-playback-start", QStyle::SP_ArrowDown), 10, 10);
    StopAdvToolButton = commandButton(bottom, "StopAdvToolButton", QStringLiteral("Stop"),
                                      QStringLiteral("Stop Download"),
                                      look::icon("media-playback-stop", QStyle::SP_MediaStop), 69, 10);
    RemoveAdvToolButton = commandButton(bottom, "RemoveAdvToolButton", QStringLiteral("Remove"),
                                        QStringLiteral("Remove Video"),
                                        look::icon("list-remove", QStyle::SP_TrashIcon), 128, 10);
    PlayAdvToolButton = commandButton(bottom, "PlayAdvToolButton", QStringLiteral("Play"),
                                      QStringLiteral("Play Video"),
                                      look::icon("media-playback-start", QStyle::SP_MediaPlay), 385, 10);
    OpenAdvToolButton = commandButton(bottom, "OpenAdvToolButton", QStringLiteral("Browse"),
                                      QStringLiteral("Open Folder"),
                                      look::icon("system-file-manager", QStyle::SP_DirIcon), 446, 10);
    // At start only Start is enabled. Stop, Remove, Play and Browse begin disabled.
    StopAdvToolButton->setEnabled(false);
    RemoveAdvToolButton->setEnabled(false);
    PlayAdvToolButton->setEnabled(false);
    OpenAdvToolButton->setEnabled(false);

    // Starts at 78, below the buttons, which end at 10+55=65, and ends at 13+488=501 like the
    // buttons.
    MainListView = place<QTableView>(bottom, "MainListView", 13, 78, 488, 275);
    // The view shows the model that items() returns but takes only its address, so that model must
    // outlive the view.
    MainListView->setModel(&items());
    // The delegate is parented to the view, so it is deleted with it.
    MainListView->setItemDelegate(new ProgressBarDelegate(MainListView));
    // Rows can't be edited. A click selects a whole row, and only one row at a time.
    MainListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MainListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    MainListView->setSelectionMode(QAbstractItemView::SingleSelection);
    MainListView->setShowGrid(true);
    MainListView->setWordWrap(false);
    MainListView->setSortingEnabled(false);
    MainListView->verticalHeader()->hide();
    // Each row is 18 pixels high.
    MainListView->verticalHeader()->setDefaultSectionSize(18);
    MainListView->horizontalHeader()->setSectionsClickable(false);
    MainListView->horizontalHeader()->setHighlightSections(false);
    MainListView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The user can drag column widths. The three set below add up to 335+70+70=475 of the view's
    // 488 pixels.
    MainListView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    MainListView->setColumnWidth(JobList::kVideo, 335);
    MainListView->setColumnWidth(JobList::kSize, 70);
    MainListView->setColumnWidth(JobList::kProgress, 70);
    // A right-click makes the view emit customContextMenuRequested instead of showing a menu of
    // its own.
    MainListView->setContextMenuPolicy(Qt::CustomContextMenu);

    // The log lies inside the list's area (31–464 across, 131–276 down). It is made after the
    // list, so when shown it is drawn above it. It starts hidden and read-only.
    LogMemo = place<QPlainTextEdit>(bottom, "LogMemo", 31, 131, 433, 145);
    LogMemo->setReadOnly(true);
    LogMemo->hide();
}

void T_mainForm::buildRightPanel(QFrame* right)
{
    // Each button sits 13 pixels from the panel's left edge and ends at 68 of the panel's 80. The
    // tops step down by about 63 pixels.
    HomepageAdvToolButton = commandButton(right, "HomepageAdvToolButton", QStringLiteral("Home"), {},
                                          look::icon("go-home", QStyle::SP_DirHomeIcon), 13, 13);
    UpdateAdvToolButton = commandButton(right, "UpdateAdvToolButton", QStringLiteral("Update"),
                                        QStringLiteral("Update"),
                                        look::icon("view-refresh", QStyle::SP_BrowserReload), 13, 77);
    SupportAdvToolButton = commandButton(right, "SupportAdvToolButton", QStringLiteral("Support"), {},
                                         look::icon("mail-send", QStyle::SP_MessageBoxInformation), 13, 140);
    HelpAdvToolButton = commandButton(right, "HelpAdvToolButton", QStringLiteral("Help"), {},
                                      look::icon("help-browser", QStyle::SP_DialogHelpButton), 13, 204);
    ExitAdvToolButton = commandButton(right, "ExitAdvToolButton", QStringLiteral("Exit"), {},
                                      look::icon("application-exit", QStyle::SP_DialogCloseButton), 13, 265);
}

void T_mainForm::buildPopupMenu()
{
    // The menu is parented to the window, so it is deleted with it.
    AdvPopupMenu = new QMenu(this);
    AdvPopupMenu->setObjectName(QStringLiteral("AdvPopupMenu"));
    // Each item is added in call order and named, so the menu's order is the order of the calls
    // below.
    auto item = [this](const char* name, const QString& text) {
        QAction* action = AdvPopupMenu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    Start1 = item("Start1", QStringLiteral("Start Download"));
    Stop1 = item("Stop1", QStringLiteral("Stop Download"));
    Info1 = item("Info1", QStringLiteral("Video Info"));
    Remove1 = item("Remove1", QStringLiteral("Remove Entry"));
    Play1 = item("Play1", QStringLiteral("Play Video"));
    Open1 = item("Open1", QStringLiteral("Open Video"));
    AdvPopupMenu->addSeparator();
    ProxySettings1 = item("ProxySettings1", QStringLiteral("Proxy Settings..."));
    // Ctrl+P and Ctrl+D are set on the actions themselves, so the menu shows them next to the item
    // texts.
    ProxySettings1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    DownloadSettings1 = item("DownloadSettings1", QStringLiteral("Download Settings..."));
    DownloadSettings1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    for (QAction* settings : {ProxySettings1, DownloadSettings1}) {
        settings->setShortcutContext(Qt::WindowShortcut);
        // The window's shortcut works whether or not the menu is open.
        addAction(settings);
    }

    // Ctrl+V anywhere but in the link box, which pastes for itself.
    PasteLinkAction = new QAction(QStringLiteral("Paste Link"), this);
    PasteLinkAction->setObjectName(QStringLiteral("PasteLinkAction"));
    // Takes the platform's standard paste keys, not just Ctrl+V. A focused line edit claims these
    // keys through shortcut override, which is why the link box pastes for itself.
    PasteLinkAction->setShortcuts(QKeySequence::Paste);
    PasteLinkAction->setShortcutContext(Qt::WindowShortcut);
    addAction(PasteLinkAction);
}

void T_mainForm::describeControls()
{
    // What a screen reader says of each control: its name, then what it does.
    // Labels name the controls beside them as well.
    SaveToHTMLabel->setBuddy(SaveAdvDirectoryEdit);
    // Each buddy pairs a label with the control to its right on the same row.
    DownloadHTMLabel->setBuddy(DownloadAdvComboBox);
    SaveAsHTMLabel->setBuddy(AviAdvComboBox);
    using look::describe;
    describe(LinkAdvLUEdit, QStringLiteral("Link"),
             QStringLiteral("The address (URL) of a video's web page; Enter adds it to the list"));
    describe(AddAdvToolButton, QStringLiteral("Add"), QStringLiteral("Adds the video of the link to the list"));
    describe(AutoCheckBox, QStringLiteral("Enable autostart downloads"),
             QStringLiteral("Starts the download of every added video at once"));
    describe(ExampleMemo, QStringLiteral("Example"), QStringLiteral("A link of the kind the link box takes"));
    SaveAdvDirectoryEdit->setAccessibleName(QStringLiteral("Save To"));
    describeSaveFolder({});
    // The folder button the edit made for its action (the edit is among the action's widgets too).
    for (QObject* shown : SaveAdvDirectoryBrowse->associatedObjects()) {
        // The cast skips the edit, which is not a button, so only the browse button gets this name
        // and description.
        if (auto* button = qobject_cast<QAbstractButton*>(shown))
            describe(button, QStringLiteral("Select Directory"), QStringLiteral("Chooses the folder the videos are saved in"));
    }
    describe(DownloadAdvComboBox, QStringLiteral("Download From"), QStringLiteral("The site the links are from"));
    describe(HQCheckBox, QStringLiteral("Download in high (or HD) quality"),
             QStringLiteral("Takes the best quality the site offers"));
    describe(AviAdvComboBox, QStringLiteral("Save As"),
             QStringLiteral("The format the downloaded videos are converted to"));
    describe(StartAdvToolButton, QStringLiteral("Start"), QStringLiteral("Starts the download of the selected video"));
    describe(StopAdvToolButton, QStringLiteral("Stop"), QStringLiteral("Stops the download of the selected video"));
    describe(RemoveAdvToolButton, QStringLiteral("Remove"),
             QStringLiteral("Removes the selected video from the list (Delete)"));
    describe(PlayAdvToolButton, QStringLiteral("Play"), QStringLiteral("Plays the selected finished video (Enter)"));
    describe(OpenAdvToolButton, QStringLiteral("Browse"),
             QStringLiteral("Shows the selected finished video in its folder"));
    describe(MainListView, QStringLiteral("Downloads"),
             QStringLiteral("The added videos with their size and progress; a running download shows its speed "
                            "and the time it has left"));
    describe(HomepageAdvToolButton, QStringLiteral("Home"), QStringLiteral("Opens the program's home page"));
    describe(UpdateAdvToolButton, QStringLiteral("Update"), QStringLiteral("Opens the page with the program's updates"));
    describe(SupportAdvToolButton, QStringLiteral("Support"), QStringLiteral("Writes to the program's support"));
    describe(HelpAdvToolButton, QStringLiteral("Help"), QStringLiteral("Opens the program's help page"));
    describe(ExitAdvToolButton, QStringLiteral("Exit"), QStringLiteral("Ends the program"));
}

// Builds one style sheet keyed by object name and sets it on AdvPanel1, so it reaches that panel
// and everything inside it. The selectors only match because every control was given its name when
// it was placed.
void T_mainForm::paintWindowColour()
{
    const QString colour = look::kWindowColour.name();
    QString sheet;
    // Only the outer panel gets a border: a 1-pixel line in the panel border colour around the
    // whole window area.
    sheet += QStringLiteral("#AdvPanel1 { background-color: %1; border: 1px solid %2; }\n")
                 .arg(colour, look::kPanelBorder.name());
    for (const char* name : {"TopAdvPanel", "SecondAdvPanel", "BottomAdvPanel", "RightAdvPanel",
                             "AutoCheckBox", "HQCheckBox", "ExampleHTMLabel", "SaveToHTMLabel",
                             "DownloadHTMLabel", "SaveAsHTMLabel"})
        sheet += QStringLiteral("#%1 { background-color: %2; }\n").arg(QLatin1String(name), colour);
    // The example line loses its border and takes the window colour, so it reads as plain text
    // under the link box.
    sheet += QStringLiteral("QLineEdit#ExampleMemo { background-color: %1; border: none; }\n").arg(colour);
    // Each of the ten command buttons gets four rules. Every %1 in the text is replaced by the
    // same button name, and disabled captions turn grey.
    for (QToolButton* button :
         {StartAdvToolButton, StopAdvToolButton, RemoveAdvToolButton, PlayAdvToolButton,
          OpenAdvToolButton, HomepageAdvToolButton, UpdateAdvToolButton, SupportAdvToolButton,
          HelpAdvToolButton, ExitAdvToolButton}) {
        // Normal, pressed and hot all take the window colour; a thin border
        // still shows where the mouse is.
        sheet += QStringLiteral(
                     "QToolButton#%1 { background-color: %2; border: 1px solid transparent; }\n"
                     "QToolButton#%1:hover { background-color: %2; border: 1px solid %3; }\n"
                     "QToolButton#%1:pressed { background-color: %2; border: 1px solid %3; }\n"
                     "QToolButton#%1:disabled { color: %4; }\n")
                     .arg(button->objectName(), colour, look::kNavy.name(), look::kGreyText.name());
    }
    // Setting the sheet on AdvPanel1 rather than the window limits it to the panel and its
    // children.
    AdvPanel1->setStyleSheet(sheet);

    // The window itself is outside AdvPanel1's sheet, so its background is set here. The labels
    // and check boxes named in the sheet also get the colour through this call.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             this, AutoCheckBox, ExampleMemo, ExampleHTMLabel, SaveToHTMLabel, DownloadHTMLabel,
             SaveAsHTMLabel, HQCheckBox}) {
        look::setBackground(widget, look::kWindowColour);
    }
}

}  // namespace lumetta
