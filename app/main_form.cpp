#include "app/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "app/desktop_shell.h"
#include "app/info_form.h"
#include "app/maker_links.h"
#include "app/version.h"
#include "conversion/conversion.h"
#include "ui/message_boxes.h"
#include "ui/ui_waits.h"
#include "grab/ui/wait_form.h"
#include "intake/clipboard_rule.h"
#include "intake/intake_texts.h"
#include "intake/sites.h"
#include "notify/freedesktop_notifications.h"
#include "settings/documents_folder.h"
#include "settings/settings_names.h"
#include "settings/ui/download_settings_form.h"
#include "settings/ui/proxy_form.h"

namespace lumetta {

namespace {

// How often a handed-in link looks whether its turn has come.
constexpr int kHandedLinkPollMs = 100;

JobControllerServices jobServices(const MainFormServices& services)
{
    JobControllerServices jobs;
    jobs.http = services.http;
    jobs.converter = converterPath(services.programFolder);
    jobs.storeFile = services.jobStoreFile;
    return jobs;
}

// A link is taken as a copy wherever the source allows it, so that no
// source removes what it let go.
void takeAsCopy(QDropEvent* event)
{
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

}  // namespace

T_mainForm::T_mainForm(const MainFormServices& services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      store_(services.settingsFile),
      settingsGuard_(*services.boxes),
      controller_(jobServices(services)),
      port_(UiPort::create(this))
{
    controller_.setProxySource([this] { return proxyForm_ ? proxyForm_->currentProxy() : ProxySettings{}; });
    connect(&controller_, &JobController::downloadMessage, this,
            [this](const QString& text) { showDownloadMessage(text); });
    // Not from inside the change that failed: the box's own loop would run
    // the rest of the program in the middle of it.
    connect(&controller_, &JobController::storeWriteFailed, this,
            [this](const QString& text) { showListProblem(text); }, Qt::QueuedConnection);
    setObjectName(QStringLiteral("_mainForm"));
    buildComposition();
    FormCreate();
    connectOptionControls();
    connectCommands();
    connectNotifications();
    trackActivation();
    handedLinkTimer_.setInterval(kHandedLinkPollMs);
    handedLinkTimer_.callOnTimeout(this, [this] { addNextHandedLink(); });
    // Links dropped anywhere on the window, the link box included, are added.
    setAcceptDrops(true);
    LinkAdvLUEdit->setAcceptDrops(false);

    // Centred on the screen; the size never changes.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

T_mainForm::~T_mainForm()
{
    port_->close();
}

void T_mainForm::attachWindows(T_proxyForm* proxyForm, T_waitForm* waitForm, T_InfoForm* infoForm,
                               T_downloadSettingsForm* downloadSettingsForm)
{
    proxyForm_ = proxyForm;
    waitForm_ = waitForm;
    infoForm_ = infoForm;
    downloadSettingsForm_ = downloadSettingsForm;
    connect(waitForm_, &T_waitForm::stopPressed, this, [this] { waitWindowStopped(); });
    connect(downloadSettingsForm_, &T_downloadSettingsForm::settingsChanged, this,
            [this](const TransferSettings& settings) { controller_.setTransferSettings(settings); });
}

void T_mainForm::FormCreate()
{
    // The list holds what earlier runs left in it; the controller read it.
    DownloadAdvComboBox->clear();
    DownloadAdvComboBox->addItems(sites::downloadFromItems());
    DownloadAdvComboBox->setCurrentIndex(0);

    paintWindowColour();

    connect(MainListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { MainListViewChange(); });
    // A removed row leaves the selection without a change signal.
    connect(&items(), &QAbstractItemModel::rowsRemoved, this, [this] { MainListViewChange(); });
    // A job that changes (a download's report, a Start, a Stop) may change
    // what its row allows.
    connect(&items(), &QAbstractItemModel::dataChanged, this, [this] { enable_buttons(); });
    connect(ExitAdvToolButton, &QToolButton::clicked, this, [this] { ExitAdvToolButtonClick(); });
    connect(MainListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (MainListView->indexAt(at).isValid())
            AdvPopupMenu->popup(MainListView->viewport()->mapToGlobal(at));
    });
    connect(Info1, &QAction::triggered, this, [this] { InfoClick(); });
    connect(ProxySettings1, &QAction::triggered, this, [this] { showProxyWindow(); });
    connect(DownloadSettings1, &QAction::triggered, this, [this] { showDownloadSettingsWindow(); });
}

void T_mainForm::connectNotifications()
{
    NotificationService* notifications = services_.notifications;
    if (!notifications) {
        ownNotifications_ = std::make_unique<FreedesktopNotifications>(QCoreApplication::applicationName(),
                                                                       QStringLiteral(LUMETTA_EXECUTABLE));
        notifications = ownNotifications_.get();
    }
    // Elsewhere: another program's window is active, or this one is minimised.
    notifier_ = std::make_unique<DownloadNotifier>(*notifications, [this] { return !isActiveWindow() || isMinimized(); });
    connect(&controller_, &JobController::downloadEnded, notifier_.get(), [this](const DownloadEnd& end) {
        if (!controller_.isClosing())
            notifier_->downloadEnded(end);
    });
    connect(notifier_.get(), &DownloadNotifier::playRequested, this, [this](uint32_t key) {
        withDownloadFile(key, [this](const QString& path) { services_.shell->openFileAndWait(path); });
    });
    connect(notifier_.get(), &DownloadNotifier::showInFolderRequested, this, [this](uint32_t key) {
        withDownloadFile(key, [this](const QString& path) { services_.shell->showInFolder(path); });
    });
}

void T_mainForm::trackActivation()
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ApplicationActivate();
        else
            cameFromOutside_ = true;
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        // Focus on another window of ours means the next activation of this
        // one comes from inside the program.
        if (focus && focus != windowHandle())
            cameFromOutside_ = false;
    });
}

void T_mainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first showing loads the settings even where no window manager
    // hands this window the focus.
    if (!activatedOnce_) {
        activatedOnce_ = true;
        FormActivate();
        // Once the window is up, so that the box has it to stand over.
        QTimer::singleShot(0, this, [this] { showStartProblem(); });
    }
}

void T_mainForm::showStartProblem()
{
    const QString problem = controller_.takeStartProblem();
    if (!problem.isEmpty())
        showListProblem(problem);
}

void T_mainForm::showListProblem(const QString& text)
{
    services_.boxes->show(texts::kErrorCaption, text, BoxIcon::Error);
}

void T_mainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    const bool fromInside = !cameFromOutside_;
    cameFromOutside_ = false;
    if (fromInside)
        FormActivate();
}

void T_mainForm::FormActivate()
{
    // A message box shown from here hands the focus back when it closes,
    // which would run this again while it still runs.
    if (inFormActivate_)
        return;
    inFormActivate_ = true;
    default_folder_ = documentsFolder();
    settingsGuard_.run([this] {
        const LoadOutcome outcome = loadSettings(store_, default_folder_, *this);
        if (outcome == LoadOutcome::Broken) {
            settingsGuard_.report(QStringLiteral(
                "The settings file \"%1\" could not be read. The program starts with its "
                "default settings; the file is kept until you change a setting.")
                                      .arg(store_.filePath()));
        }
        MainListView->setColumnWidth(JobList::kVideo, 335);
        DownloadAdvComboBoxChange();
        enable_buttons();
    });
    // A load stopped by a value it could not read may not have reached the
    // save folder: the box never stays empty.
    if (SaveAdvDirectoryEdit->text().isEmpty())
        SaveAdvDirectoryEdit->setText(default_folder_);
    inFormActivate_ = false;
}

void T_mainForm::ApplicationActivate()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString text = data->text();
    if (isClipboardLink(text))
        LinkAdvLUEdit->setText(text);
}

void T_mainForm::set_language(int32_t value)
{
    language_ = value;
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral("  ")
                   + QCoreApplication::applicationVersion());
    if (value != settings::kLanguageNotSet)
        settingsGuard_.run([&] { write_reg_integer(settings::kLanguage, value); });
}

void T_mainForm::write_reg_string(const QString& value, const QString& data)
{
    store_.write_reg_string(value, data);
}

void T_mainForm::write_reg_integer(const QString& value, int32_t data)
{
    store_.write_reg_integer(value, data);
}

void T_mainForm::delete_reg(const QString& value)
{
    store_.delete_reg(value);
}

int T_mainForm::selectedRow() const
{
    const QModelIndexList rows = MainListView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void T_mainForm::add_row()
{
    controller_.addRow();
    selectNewRow();
}

void T_mainForm::selectNewRow()
{
    const int last = items().rowCount() - 1;
    MainListView->selectionModel()->setCurrentIndex(
        items().index(last, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    MainListView->setFocus();
    enable_buttons();
}

void T_mainForm::enable_buttons()
{
    const CommandStates states = controller_.commandStates(selectedRow());
    StartAdvToolButton->setEnabled(states.start);
    StopAdvToolButton->setEnabled(states.stop);
    RemoveAdvToolButton->setEnabled(states.remove);
    PlayAdvToolButton->setEnabled(states.play);
    OpenAdvToolButton->setEnabled(states.open);
    Start1->setEnabled(states.start);
    Stop1->setEnabled(states.stop);
    Remove1->setEnabled(states.remove);
    Play1->setEnabled(states.play);
    Open1->setEnabled(states.open);
}

void T_mainForm::MainListViewChange()
{
    enable_buttons();
}

void T_mainForm::InfoClick()
{
    const int k = selectedRow();
    if (k >= 0 && infoForm_)
        infoForm_->showJob(items().at(k));
}

void T_mainForm::showProxyWindow()
{
    showSettingsWindow(proxyForm_);
}

void T_mainForm::showDownloadSettingsWindow()
{
    showSettingsWindow(downloadSettingsForm_);
}

void T_mainForm::showSettingsWindow(QWidget* window)
{
    if (!window)
        return;
    window->move(geometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
}

void T_mainForm::comeToFront()
{
    if (controller_.isClosing())
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    // Under X this asks the window manager for the focus (_NET_ACTIVE_WINDOW).
    activateWindow();
}

void T_mainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Only web links, and not while an Add waits for its page.
    if (controller_.listHeld() || controller_.isClosing() || webLinks(*event->mimeData()).isEmpty())
        return;
    takeAsCopy(event);
}

void T_mainForm::dropEvent(QDropEvent* event)
{
    const QStringList links = webLinks(*event->mimeData());
    if (links.isEmpty() || controller_.listHeld() || controller_.isClosing())
        return;
    takeAsCopy(event);
    // Added once the drop is over: Add waits for each page with the window
    // alive, and the program the link came from waits for the drop's end.
    QTimer::singleShot(0, this, [this, links] { addLinks(links); });
}

void T_mainForm::closeEvent(QCloseEvent* event)
{
    beginClosing();
    // FormCloseQuery: out of sight at once, the pause, then the close.
    hide();
    services_.waits->sleepMs(5000);
    event->accept();
    // FormClose
    services_.shell->openUrl(QUrl(maker::kClosingPage));
    // The program ends with its main window, whatever other window of it is
    // still open.
    services_.endProgram();
}

void T_mainForm::ExitAdvToolButtonClick()
{
    beginClosing();
    QCoreApplication::processEvents();
    services_.waits->sleepMs(1000);
    // Not quit(): that closes every window first, which would run the close
    // box's path (its pause and the maker's page).
    services_.endProgram();
}

void T_mainForm::beginClosing()
{
    controller_.beginClosing();
    emit closingBegun();
}

}  // namespace lumetta
