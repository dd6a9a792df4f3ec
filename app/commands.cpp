// The commands on the selected row of the download list, and the buttons
// that open the maker's pages.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include "app/desktop_shell.h"
#include "app/main_form.h"
#include "app/maker_links.h"
#include "ui/message_boxes.h"
#include "conversion/conversion.h"
#include "download/download_thread.h"
#include "conversion/file_naming.h"
#include "grab/stream_renewal.h"
#include "intake/intake_texts.h"
#include "settings/ui/proxy_form.h"

namespace lumetta {

void T_mainForm::connectCommands()
{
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
    connect(Open1, &QAction::triggered, this, [this] { OpenLabelClick(); });
    bind(HomepageAdvToolButton, nullptr, &T_mainForm::HomepageAdvToolButtonClick);
    bind(UpdateAdvToolButton, nullptr, &T_mainForm::UpdateAdvToolButtonClick);
    bind(SupportAdvToolButton, nullptr, &T_mainForm::SupportAdvToolButtonClick);
    bind(HelpAdvToolButton, nullptr, &T_mainForm::HelpAdvToolButtonClick);
}

void T_mainForm::StartAdvToolButtonClick()
{
    const int k = selectedRow();
    if (k < 0 || closing_)
        return;
    items_.update(k, [](TItem& job) {
        job.status = kStatusDownloading;
        // A run that failed left "Failed" here; counting on from it is impossible.
        job.progressText = QStringLiteral("0%");
        job.rowNote.clear();
        // Named before any run exists, so that every run of the job, also one
        // started while a stopped one is still ending, uses the one file.
        if (job.filenamet.isEmpty())
            job.filenamet = temporaryDownloadName();
    });
    enable_buttons();

    const TItem& job = items_.at(k);
    TDownloadThread::Setup setup;
    setup.threadId = ++lastThreadId_;
    setup.url = job.url;
    setup.size = job.size;
    setup.saveto = job.saveto;
    setup.filename = job.filename;
    setup.format = job.format;
    setup.server = job.server;
    setup.converter = converterPath(services_.programFolder);
    setup.http = services_.http;
    set_proxy(setup.http, proxyForm_ ? proxyForm_->currentProxy() : ProxySettings{});
    setup.filenamet = job.filenamet;
    setup.bytesDone = job.bytesDone;
    setup.validator = job.validator;
    setup.downloaded = job.downloaded;
    setup.renewStream = [link = job.link](const HttpOptions& http) { return regrabStream(link, http); };

    auto* download = new TDownloadThread(std::move(setup), port_, this, workers_);
    const uint32_t id = lastThreadId_;
    // The key is in place before the download can report anything.
    items_.update(k, [id](TItem& item) { item.thread_id = id; });
    downloads_.insert(id, download);
    connect(download, &QThread::finished, this, [this, id] { downloads_.remove(id); });
    connect(download, &QThread::finished, download, &QObject::deleteLater);
    download->start(QThread::LowestPriority);
    if (!download->isRunning() && !download->isFinished()) {
        // No thread could be made: the job is ready again, not left running.
        downloads_.remove(id);
        delete download;
        items_.update(k, [](TItem& item) {
            item.status = kStatusReady;
            item.rowNote = QStringLiteral("No thread could be started for the download.");
        });
        enable_buttons();
    }
    QCoreApplication::processEvents();
}

void T_mainForm::StopAdvToolButtonClick()
{
    const int k = selectedRow();
    if (k < 0 || items_.at(k).status != kStatusDownloading)
        return;
    if (const QPointer<TDownloadThread> download = downloads_.value(items_.at(k).thread_id))
        download->requestStop();
    items_.update(k, [](TItem& job) { job.status = kStatusReady; });
    enable_buttons();
}

void T_mainForm::RemoveAdvToolButtonClick()
{
    const int k = selectedRow();
    if (k < 0 || grabbing_ || items_.at(k).status == kStatusDownloading)
        return;
    items_.remove(k);
    if (k < items_.rowCount()) {
        MainListView->selectionModel()->setCurrentIndex(
            items_.index(k, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        MainListView->selectionModel()->clearSelection();
    }
    MainListView->viewport()->update();
    enable_buttons();
}

QString T_mainForm::selectedFilePath() const
{
    const TItem& job = items_.at(selectedRow());
    QString path = job.saveto + QLatin1Char('/') + job.filename;
    // A save folder that is the root ends in a separator already.
    return path.replace(QStringLiteral("//"), QStringLiteral("/"));
}

void T_mainForm::PlayAdvToolButtonClick()
{
    if (selectedRow() < 0)
        return;
    services_.shell->openFileAndWait(selectedFilePath());
}

void T_mainForm::OpenAdvToolButtonClick()
{
    if (selectedRow() < 0)
        return;
    services_.shell->showInFolder(selectedFilePath());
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

void T_mainForm::downloadChanged(uint32_t threadId, const std::function<void(TItem&)>& change)
{
    const int k = items_.FindItemIndex(threadId);
    if (k < 0)
        return;
    items_.update(k, change);
    enable_buttons();
}

void T_mainForm::showDownloadMessage(const QString& text)
{
    services_.boxes->show(texts::kErrorCaption, text, BoxIcon::None);
}

}  // namespace lumetta
