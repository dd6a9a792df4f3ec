// The link box and the option controls of the upper two panels: each stores
// its value the moment it changes.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMimeData>
#include <QTableView>
#include <QEvent>
#include <QFocusEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/main_form.h"
#include "ui/window_look.h"
#include "settings/ui/download_settings_form.h"
#include "settings/ui/proxy_form.h"
#include "intake/clipboard_rule.h"
#include "intake/sites.h"
#include "settings/documents_folder.h"
#include "settings/settings_names.h"

namespace lumetta {

namespace {

const QString kSaveFolderDescription = QStringLiteral("The folder the videos are saved in");

}  // namespace

void T_mainForm::connectOptionControls()
{
    LinkAdvLUEdit->installEventFilter(this);
    MainListView->installEventFilter(this);
    connect(PasteLinkAction, &QAction::triggered, this, [this] { pasteLink(); });
    connect(SaveAdvDirectoryBrowse, &QAction::triggered, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Select Directory"), SaveAdvDirectoryEdit->text());
        if (!folder.isEmpty())
            setSaveFolderText(folder);
    });
    connect(DownloadAdvComboBox, &QComboBox::currentIndexChanged, this,
            [this] { DownloadAdvComboBoxChange(); });
    connect(DownloadAdvComboBox, &QComboBox::activated, this, guarded(&T_mainForm::DownloadAdvComboBoxClick));
    connect(AviAdvComboBox, &QComboBox::activated, this, guarded(&T_mainForm::AviAdvComboBoxClick));
    connect(HQCheckBox, &QCheckBox::clicked, this, [this] { HQCheckBoxClick(); });
    // Also when the settings load checks it.
    connect(AutoCheckBox, &QCheckBox::toggled, this, guarded(&T_mainForm::AutoCheckBoxClick));
}

bool T_mainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the box from another control empties it; the window getting
    // the focus back (which may just have put a link from the clipboard
    // there) does not.
    if (watched == LinkAdvLUEdit && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            LinkAdvLUEditEnter();
    }
    if (watched == LinkAdvLUEdit && event->type() == QEvent::KeyPress)
        LinkAdvLUEditKeyDown(static_cast<QKeyEvent*>(event));
    if (watched == MainListView && event->type() == QEvent::KeyPress
        && MainListViewKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool T_mainForm::MainListViewKeyDown(QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int k = selectedRow();
    // What the row's buttons allow, and nothing else.
    const CommandStates allowed = controller_.commandStates(k);
    switch (event->key()) {
    case Qt::Key_Delete:
        if (allowed.remove)
            RemoveAdvToolButtonClick();
        return allowed.remove;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (allowed.play)
            PlayAdvToolButtonClick();
        return allowed.play;
    default:
        return false;
    }
}

void T_mainForm::pasteLink()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString link = data ? webLinks(*data).value(0) : QString();
    if (link.isEmpty())
        return;
    // Entering the box from another control empties it: the link goes in
    // after, and Enter adds it from there.
    LinkAdvLUEdit->setFocus(Qt::ShortcutFocusReason);
    LinkAdvLUEdit->setText(link);
}

void T_mainForm::LinkAdvLUEditEnter()
{
    LinkAdvLUEdit->clear();
    look::setTextColour(LinkAdvLUEdit, Qt::black);
}

void T_mainForm::setSaveFolderText(const QString& text)
{
    const QString previous = SaveAdvDirectoryEdit->text();
    // While Documents stands in for a missing folder, choosing Documents is a change.
    if (text == previous && missingSaveFolder_.isEmpty())
        return;
    missingSaveFolder_.clear();
    describeSaveFolder({});
    SaveAdvDirectoryEdit->setText(text);
    settingsGuard_.run([&] { AdvDirectoryEdit1Change(previous); });
}

void T_mainForm::AdvDirectoryEdit1Change(const QString& previousText)
{
    if (!isExistingFolder(SaveAdvDirectoryEdit->text()))
        SaveAdvDirectoryEdit->setText(previousText);
    const QString text = SaveAdvDirectoryEdit->text();
    if (text == documentsFolder())
        delete_reg(settings::kPath);
    else
        write_reg_string(settings::kPath, text);
}

void T_mainForm::DownloadAdvComboBoxChange()
{
    ExampleMemo->setText(sites::kExampleLink);
}

void T_mainForm::DownloadAdvComboBoxClick()
{
    const int index = DownloadAdvComboBox->currentIndex();
    if (index > 0)
        write_reg_integer(settings::kDownload, index);
    else
        delete_reg(settings::kDownload);
}

void T_mainForm::AviAdvComboBoxClick()
{
    const int index = AviAdvComboBox->currentIndex();
    if (index >= 0)
        write_reg_integer(settings::kFormat, index);
    else
        delete_reg(settings::kFormat);
}

void T_mainForm::HQCheckBoxClick()
{
    // The grabber always takes the best stream it finds; the box is kept for
    // its familiar place and stores nothing.
}

void T_mainForm::AutoCheckBoxClick()
{
    if (AutoCheckBox->isChecked())
        write_reg_integer(settings::kAuto, 1);
    else
        delete_reg(settings::kAuto);
}

// Settings load targets.

void T_mainForm::setFormatIndex(int index)
{
    const QSignalBlocker quiet(AviAdvComboBox);
    AviAdvComboBox->setCurrentIndex(index);
}

void T_mainForm::setDownloadIndex(int index)
{
    const QSignalBlocker quiet(DownloadAdvComboBox);
    DownloadAdvComboBox->setCurrentIndex(index);
}

void T_mainForm::checkAutostart()
{
    AutoCheckBox->setChecked(true);
}

void T_mainForm::setSaveFolder(const QString& folder)
{
    setSaveFolderText(folder);
}

void T_mainForm::setStandInSaveFolder(const QString& standIn, const QString& missing)
{
    // Shown, not stored: the stored folder is taken again once it is back.
    missingSaveFolder_ = missing;
    SaveAdvDirectoryEdit->setText(standIn);
    describeSaveFolder(
        QStringLiteral("The folder \"%1\" cannot be found, so downloads go to \"%2\" until it is back.")
            .arg(missing, standIn));
}

void T_mainForm::describeSaveFolder(const QString& standInNote)
{
    SaveAdvDirectoryEdit->setToolTip(standInNote);
    SaveAdvDirectoryEdit->setAccessibleDescription(standInNote.isEmpty() ? kSaveFolderDescription : standInNote);
}

void T_mainForm::loadProxy(const StoredProxy& stored)
{
    if (proxyForm_)
        proxyForm_->loadStored(stored);
}

void T_mainForm::loadTransfer(const TransferSettings& stored)
{
    if (downloadSettingsForm_)
        downloadSettingsForm_->loadStored(stored);
    controller_.setTransferSettings(stored);
}

}  // namespace lumetta
