// The commands on the selected row of the download list, and the buttons
// that open the maker's pages.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include "app/desktop_shell.h"
#include "app/main_form.h"
#include "app/maker_links.h"
#include "ui/message_boxes.h"
#include "intake/intake_texts.h"
#include "jobs/job_texts.h"

namespace lumetta {

// Carries out the commands on the selected row of the download list and opens the maker's pages.
// Each row button, and its popup menu item where there is one, runs the same handler; it reads the
// selected row, hands it to the jobs controller and then refreshes the button states. Play and
// Browse both go through withFileOf, which gets the finished file's path from the controller and
// shows an error box instead of acting when the file is gone. Notifications reach the same path by
// job key through withDownloadFile.
void T_mainForm::connectCommands()
{
    // Wires a button and, when one is given, its menu action to one member handler, so both always
    // run the same code.
    const auto bind = [this](QToolButton* button, QAction* item, void (T_mainForm::*handler)()) {
        connect(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
        if (item)
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    connect(AddAdvToolButton, &QToolButton::clicked, this, [this] { AddAdvToolButtonClick(); });
    bind(StartAdvToolButton, Start1, &T_mainForm::StartAdvToolButtonClick);
    bind(StopAdvToolButton, Stop1, &T_mainForm::StopAdvToolButtonClick);
    bind(RemoveAdvToolButton, Remove1, &T_mainForm::RemoveAdvToolButtonClick);
    bind(PlayAdvToolButton, Play1, &T_mainForm::PlayAdvToolButtonClick);
    bind(OpenAdvToolButton, nullptr, &T_mainForm::OpenAdvToolButtonClick);
    // The menu's Open opens the save folder box's folder, unlike the Open button, which shows the
    // selected job's file in its folder.
    connect(Open1, &QAction::triggered, this, [this] { OpenLabelClick(); });
    bind(HomepageAdvToolButton, nullptr, &T_mainForm::HomepageAdvToolButtonClick);
    bind(UpdateAdvToolButton, nullptr, &T_mainForm::UpdateAdvToolButtonClick);
    bind(SupportAdvToolButton, nullptr, &T_mainForm::SupportAdvToolButtonClick);
    bind(HelpAdvToolButton, nullptr, &T_mainForm::HelpAdvToolButtonClick);
}

void T_mainForm::StartAdvToolButtonClick()
{
    const int k = selectedRow();
    // A negative row means nothing is selected; when the controller starts nothing, the buttons
    // are left as they are.
    if (k < 0 || !controller_.start(k))
        return;
    enable_buttons();
    QCoreApplication::processEvents();
}

void T_mainForm::StopAdvToolButtonClick()
{
    const int k = selectedRow();
    if (k < 0)
        return;
    controller_.stop(k);
    enable_buttons();
}

void T_mainForm::RemoveAdvToolButtonClick()
{
    const int k = selectedRow();
    if (k < 0 || !controller_.remove(k))
        return;
    // Only after a removal that took place: the same index now holds the row that followed the
    // removed one.
    selectRowAfterRemoval(k);
}

void T_mainForm::selectRowAfterRemoval(int k)
{
    // Removing row 2 of 4 selects the former row 3, now at index 2; removing the last row leaves k
    // equal to rowCount, so the selection is cleared.
    if (k < items().rowCount()) {
        MainListView->selectionModel()->setCurrentIndex(
            items().index(k, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        MainListView->selectionModel()->clearSelection();
    }
    MainListView->viewport()->update();
    enable_buttons();
}

void T_mainForm::withSelectedFile(const std::function<void(const QString& path)>& use)
{
    const int k = selectedRow();
    if (k >= 0)
        withFileOf(k, use);
}

void T_mainForm::withDownloadFile(uint32_t key, const std::function<void(const QString& path)>& use)
{
    const int k = items().FindItemIndex(key);
    // A notification acts only on a job still in the list, while the program is not closing and
    // the row still allows Play.
    if (k >= 0 && !controller_.isClosing() && controller_.commandStates(k).play)
        withFileOf(k, use);
}

void T_mainForm::withFileOf(int k, const std::function<void(const QString& path)>& use)
{
    const QString path = controller_.finishedFilePath(k);
    // A file deleted or moved since the download finished gets the error box, and `use` is not
    // called.
    if (!QFileInfo::exists(path)) {
        services_.boxes->show(texts::kErrorCaption, texts::fileGoneMessage(path), BoxIcon::Error);
        return;
    }
    use(path);
}

void T_mainForm::PlayAdvToolButtonClick()
{
    withSelectedFile([this](const QString& path) { services_.shell->openFileAndWait(path); });
}

void T_mainForm::OpenAdvToolButtonClick()
{
    withSelectedFile([this](const QString& path) { services_.shell->showInFolder(path); });
}

void T_mainForm::OpenLabelClick()
{
    services_.shell->openUrl(QUrl::fromLocalFile(SaveAdvDirectoryEdit->text()));
}

void T_mainForm::HomepageAdvToolButtonClick()
{
    services_.shell->openUrl(QUrl(maker::kHomePage));
}

void T_mainForm::UpdateAdvToolButtonClick()
{
    services_.shell->openUrl(QUrl(maker::kUpdatePage));
}

void T_mainForm::SupportAdvToolButtonClick()
{
    services_.shell->openUrl(QUrl(maker::kSupportMail));
}

void T_mainForm::HelpAdvToolButtonClick()
{
    services_.shell->openUrl(QUrl(maker::kHelpPage));
}

void T_mainForm::showDownloadMessage(const QString& text)
{
    // Download messages carry the error caption but no icon.
    services_.boxes->show(texts::kErrorCaption, text, BoxIcon::None);
}

}  // namespace lumetta
