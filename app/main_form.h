#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "http/http_options.h"
#include "grab/grab_target.h"

#include "jobs/job_controller.h"
#include "jobs/ui_port.h"
#include "notify/download_notifier.h"
#include "settings/settings_load.h"
#include "settings/settings_store.h"
#include "settings/ui/settings_guard.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QEventLoop;
class QKeyEvent;
class QDragEnterEvent;
class QDropEvent;
class QPlainTextEdit;
class QTableView;
class QToolButton;

namespace lumetta {

class DesktopShell;
class MessageBoxes;
class SecretStore;
class UiWaits;
class T_proxyForm;
class T_downloadSettingsForm;
class T_waitForm;
class T_InfoForm;
class TLumettaGrabThread;
struct RecogniseResult;

// What the main window needs from the platform; tests pass their own.
struct MainFormServices {
    MessageBoxes* boxes = nullptr;
    DesktopShell* shell = nullptr;
    UiWaits* waits = nullptr;
    SecretStore* secrets = nullptr;
    // What every request starts from (time-outs; tests add their own routes).
    HttpOptions http;
    // Where the converter is: the folder of the program's executable.
    QString programFolder;
    QString settingsFile = SettingsStore::defaultFilePath();
    // The download list kept between runs.
    QString jobStoreFile = JobStore::defaultFilePath();
    // The desktop's notifications; unset: the service on the session bus.
    NotificationService* notifications = nullptr;
    // Leaves the event loop, which ends the program.
    std::function<void()> endProgram = [] { QCoreApplication::exit(0); };
};

// The program's one main window: fixed composition, the download list, and
// the settings put back into the controls at every activation. What acts on
// the jobs is the jobs controller's; the window turns clicks into its calls
// and shows what it has to say.
class T_mainForm : public QWidget, private SettingsTarget, private GrabTarget {
    Q_OBJECT
public:
    explicit T_mainForm(const MainFormServices& services, QWidget* parent = nullptr);
    ~T_mainForm() override;

    // The other windows, created once after this one and hidden.
    void attachWindows(T_proxyForm* proxyForm, T_waitForm* waitForm, T_InfoForm* infoForm,
                       T_downloadSettingsForm* downloadSettingsForm);

    JobController& controller() { return controller_; }
    JobList& items() { return controller_.jobs(); }
    const SettingsStore& store() const { return store_; }
    SettingsGuard& settingsGuard() { return settingsGuard_; }
    int32_t language() const { return language_; }
    RunningWorkers& workers() { return controller_.workers(); }
    bool hasRunningWorkers() const { return controller_.hasRunningWorkers(); }

    // Part of the window's lifecycle; public so that tests can drive them.
    void FormActivate();
    void ApplicationActivate();
    void set_language(int32_t value) override;
    void enable_buttons();
    void MainListViewChange();
    void ExitAdvToolButtonClick();
    void InfoClick();
    void showProxyWindow();
    void showDownloadSettingsWindow();

    // The settings operations, bound to this program's store.
    void write_reg_string(const QString& value, const QString& data);
    void write_reg_integer(const QString& value, int32_t data);
    void delete_reg(const QString& value);

    // Add: the link box's text becomes a ready row (or is refused).
    void AddAdvToolButtonClick();
    // Links from outside the window (the command line, a later start of the
    // program, a drop): each is put into the link box and Add pressed, one after
    // another, the next once the flow before it and any box have ended.
    void addLinks(const QStringList& links);
    // Out of the taskbar or from behind other windows, and the active one.
    void comeToFront();
    RecogniseResult recognise_link();
    // The newest grab's thread for as long as it exists.
    TLumettaGrabThread* grab_thread() const;

    // The commands on the selected row and the maker's pages.
    void StartAdvToolButtonClick();
    void StopAdvToolButtonClick();
    void RemoveAdvToolButtonClick();
    void PlayAdvToolButtonClick();
    void OpenAdvToolButtonClick();
    void OpenLabelClick();
    void HomepageAdvToolButtonClick();
    void UpdateAdvToolButtonClick();
    void SupportAdvToolButtonClick();
    void HelpAdvToolButtonClick();

    // Ctrl+V outside the link box: the clipboard's web link into the box.
    void pasteLink();
    // Keys on the download list: Delete removes the row, Enter plays it;
    // true when the key was taken.
    bool MainListViewKeyDown(QKeyEvent* event);

    // Option controls.
    void LinkAdvLUEditEnter();
    void LinkAdvLUEditKeyDown(QKeyEvent* event);
    void AdvDirectoryEdit1Change(const QString& previousText);
    void DownloadAdvComboBoxChange();
    void DownloadAdvComboBoxClick();
    void AviAdvComboBoxClick();
    void HQCheckBoxClick();
    void AutoCheckBoxClick();

    // The save folder box's text changes as when a folder is chosen in its dialog.
    void chooseSaveFolder(const QString& folder) { setSaveFolderText(folder); }

    // Adds the newest job's row (kept), selects it and gives the list the focus.
    void add_row();
    int selectedRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Closing or Exit has begun: the program is on its way out.
    void closingBegun();

private:
    void FormCreate();
    void buildComposition();
    void buildTopPanel(QFrame* panel);
    void buildSecondPanel(QFrame* panel);
    void buildBottomPanel(QFrame* panel);
    void buildRightPanel(QFrame* panel);
    void buildPopupMenu();
    void describeControls();
    void showSettingsWindow(QWidget* window);
    void paintWindowColour();
    void connectOptionControls();
    void trackActivation();
    void beginClosing();
    // A slot that runs a handler that writes settings under the guard.
    auto guarded(void (T_mainForm::*handler)())
    {
        return [this, handler] { settingsGuard_.run([this, handler] { (this->*handler)(); }); };
    }
    void setSaveFolderText(const QString& text);
    // What screen readers and the tooltip say of the save folder: `standInNote`
    // while Documents stands in for a missing folder.
    void describeSaveFolder(const QString& standInNote);
    void connectCommands();
    void connectNotifications();

    void showStartProblem();
    void showListProblem(const QString& text);
    void selectNewRow();
    void selectRowAfterRemoval(int k);
    // Play and Browse: the selected job's finished file, or a box saying it is gone.
    void withSelectedFile(const std::function<void(const QString& path)>& use);
    void withFileOf(int k, const std::function<void(const QString& path)>& use);
    // The same for a download a notification is about, while it may be played.
    void withDownloadFile(uint32_t key, const std::function<void(const QString& path)>& use);

    // The add-link flow's grab.
    void runGrab(const QString& link);
    void setGrabbing(bool grabbing);
    void setGrabDone();
    void waitWindowStopped();
    void grabChanged(int grabNumber, const std::function<void(TItem&)>& change) override;
    void grabFinished(int grabNumber) override;
    void showGrabError(const QString& text) override;
    void showDownloadMessage(const QString& text);
    void addNextHandedLink();

    // SettingsTarget
    void setFormatIndex(int index) override;
    void setDownloadIndex(int index) override;
    void checkAutostart() override;
    void setSaveFolder(const QString& folder) override;
    void setStandInSaveFolder(const QString& standIn, const QString& missing) override;
    void loadProxy(const StoredProxy& stored) override;
    void loadTransfer(const TransferSettings& stored) override;

public:
    // The controls, named as the window's composition names them.
    QFrame* AdvPanel1 = nullptr;
    QFrame* TopAdvPanel = nullptr;
    QToolButton* AddAdvToolButton = nullptr;
    QLabel* ExampleHTMLabel = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* LinkAdvLUEdit = nullptr;
    QCheckBox* AutoCheckBox = nullptr;
    QLineEdit* ExampleMemo = nullptr;
    QFrame* SecondAdvPanel = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* SaveToHTMLabel = nullptr;
    QLabel* DownloadHTMLabel = nullptr;
    QLabel* SaveAsHTMLabel = nullptr;
    QLineEdit* SaveAdvDirectoryEdit = nullptr;
    QAction* SaveAdvDirectoryBrowse = nullptr;
    QComboBox* DownloadAdvComboBox = nullptr;
    QCheckBox* HQCheckBox = nullptr;
    QComboBox* AviAdvComboBox = nullptr;
    QFrame* BottomAdvPanel = nullptr;
    QToolButton* StartAdvToolButton = nullptr;
    QToolButton* StopAdvToolButton = nullptr;
    QToolButton* RemoveAdvToolButton = nullptr;
    QToolButton* PlayAdvToolButton = nullptr;
    QToolButton* OpenAdvToolButton = nullptr;
    QTableView* MainListView = nullptr;
    QPlainTextEdit* LogMemo = nullptr;
    QFrame* RightAdvPanel = nullptr;
    QToolButton* HomepageAdvToolButton = nullptr;
    QToolButton* UpdateAdvToolButton = nullptr;
    QToolButton* SupportAdvToolButton = nullptr;
    QToolButton* HelpAdvToolButton = nullptr;
    QToolButton* ExitAdvToolButton = nullptr;
    QMenu* AdvPopupMenu = nullptr;
    QAction* Start1 = nullptr;
    QAction* Stop1 = nullptr;
    QAction* Info1 = nullptr;
    QAction* Remove1 = nullptr;
    QAction* Play1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* ProxySettings1 = nullptr;
    QAction* PasteLinkAction = nullptr;
    QAction* DownloadSettings1 = nullptr;

private:
    MainFormServices services_;
    SettingsStore store_;
    SettingsGuard settingsGuard_;
    JobController controller_;
    std::shared_ptr<UiPort> port_;  // how grabs reach this window
    std::unique_ptr<NotificationService> ownNotifications_;
    std::unique_ptr<DownloadNotifier> notifier_;
    QString default_folder_;
    // The stored save folder while it is missing and Documents stands in.
    QString missingSaveFolder_;
    int32_t language_ = 0;

    T_proxyForm* proxyForm_ = nullptr;
    T_waitForm* waitForm_ = nullptr;
    T_InfoForm* infoForm_ = nullptr;
    T_downloadSettingsForm* downloadSettingsForm_ = nullptr;

    // Activation bookkeeping: FormActivate runs when this window becomes
    // active coming from another window of the program (or at its first
    // showing), not when the whole program comes back from elsewhere.
    bool activatedOnce_ = false;
    bool cameFromOutside_ = false;
    bool inFormActivate_ = false;

    // The grab of the current Add: its number, the thread, and the wait for it.
    int grabNumber_ = 0;
    bool grab_done_ = true;
    QPointer<TLumettaGrabThread> grab_thread_;
    QEventLoop* waitLoop_ = nullptr;

    // Links handed in from outside, waiting for their turn.
    QStringList handedLinks_;
    QTimer handedLinkTimer_;
};

}  // namespace lumetta
