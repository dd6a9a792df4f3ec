#pragma once

// The built program driven as a person drives it: on a virtual X server with
// a small real window manager (or none), in a fresh home folder, by mouse and
// keys, with the clipboard and the window manager's close box.

#include <QFile>
#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "blackbox/accessibility.h"
#include "support/qt_printers.h"

namespace lumetta::blackbox {

using namespace std::chrono_literals;

// The program under test: the built one, or LUMETTA_BLACKBOX_PROGRAM.
QString programPath();

// Checks `condition` every 50 ms until it holds; false once `timeout` passed.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);

// An X server of its own for one test: Xvfb, with openbox unless bare.
class XServer {
public:
    enum class WindowManager { Openbox, None };

    explicit XServer(WindowManager windowManager);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N"
    const QString& display() const { return display_; }

private:
    void stop();

    QProcess xvfb_;
    QProcess windowManager_;
    QString display_;
};

// A session bus of the test's own, with nothing to start on demand (no
// secret service, no file manager), and the accessibility bus on it, as a
// desktop session has for its screen readers.
class SessionBus {
public:
    explicit SessionBus(const QString& folder);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QProcess accessibility_;
    QString address_;
};

// Where the main window's controls are, in its client area, as its fixed
// composition places them (the centre of each, unless said otherwise).
namespace place {
inline constexpr QPoint kLinkBox{220, 46};
inline constexpr QPoint kAdd{455, 46};
inline constexpr QPoint kAutostart{362, 26};  // the check box's square
inline constexpr QPoint kSaveFolder{300, 110};
inline constexpr QPoint kSaveFolderBrowse{490, 110};
inline constexpr QPoint kSiteList{184, 136};
inline constexpr QPoint kFormatList{421, 136};
inline constexpr QPoint kStart{45, 218};
inline constexpr QPoint kStop{104, 218};
inline constexpr QPoint kRemove{163, 218};
inline constexpr QPoint kPlay{420, 218};
inline constexpr QPoint kBrowse{481, 218};
inline constexpr QPoint kExit{565, 300};
// The list's first row: its "Video" and "Progress" cells.
inline constexpr QPoint kFirstRow{120, 282};
inline constexpr QPoint kFirstRowProgress{465, 282};
}  // namespace place

// What a test sees of one window.
using WindowId = QString;  // as xdotool writes it

// The fixture: every test gets a fresh home folder (with Documents), an X
// server, and a stand-in "xdg-open" that only writes down what it was asked
// to open. The program runs in a session of its own, so that every process
// it starts can be found.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Bare X (no window manager): activation and focus as without a desktop.
    virtual XServer::WindowManager windowManager() const { return XServer::WindowManager::Openbox; }

    // Starts the built program (or LUMETTA_BLACKBOX_PROGRAM) and waits for
    // its main window to be mapped.
    void startProgram(const QStringList& arguments = {});
    // The same in two steps, for a start that shows a box before the main
    // window: the test answers the box in between.
    void launchProgram(const QStringList& arguments = {});
    void waitForMainWindow();
    const WindowId& mainWindow() const { return mainWindow_; }
    // The program's own environment, for a test to change before the start.
    QProcessEnvironment& programEnvironment() { return environment_; }

    bool waitForExit(std::chrono::milliseconds timeout);
    bool programRunning() const { return program_.state() != QProcess::NotRunning; }
    int exitCode() const { return program_.exitCode(); }
    bool crashed() const { return program_.exitStatus() == QProcess::CrashExit; }
    void killProgram();  // SIGKILL, as a crash or a power cut
    // Starts the program once more beside the running one, on the same
    // desktop with the same folders, as a user does from a terminal or the
    // menu, and waits at most `timeout` for it to end.
    struct LaterStart {
        bool ended = false;
        int exitCode = -1;
        QString output;  // standard output and error
    };
    LaterStart startAgain(const QStringList& arguments = {}, std::chrono::milliseconds timeout = 20s) const;
    // How many processes of the program this test started are running.
    int runningPrograms() const;
    // Every process of the program's session that is still there (the
    // program and what it started), as "pid name".
    QStringList sessionProcesses() const;
    QString programOutput() const;

    // X: windows.
    QStringList visibleWindows(const QString& titlePattern) const;
    std::optional<WindowId> waitForWindow(const QString& titlePattern, std::chrono::milliseconds timeout = 20s) const;
    bool waitForNoWindow(const QString& titlePattern, std::chrono::milliseconds timeout = 20s) const;
    // The title as the window manager shows it.
    QString title(const WindowId& window) const;
    // Windows from bottom to top, as the window manager stacks them.
    QStringList stackingOrder() const;
    void closeByCloseBox(const WindowId& window) const;
    void minimize(const WindowId& window) const;
    // What a screen reader finds of the program: its windows, each with its tree.
    QList<AccessibleNode> programWindows() const;
    // The main window is the active window of the desktop.
    bool mainWindowActive() const;
    // What a screen reader reads of the control at `at` in the client area
    // of `window` (the innermost one shown there); nullopt while there is none.
    std::optional<AccessibleNode> controlAt(const WindowId& window, QPoint at) const;
    // The text of the message box captioned `caption`, as a screen reader
    // reads it (its lines joined by "\n"); empty while there is none.
    QString boxText(const QString& caption = QStringLiteral("Error")) const;
    // The download list's rows, each as its cells ("Video", "Size", "Progress").
    QList<QStringList> listRows() const;
    // What a row says of its last run (why it failed), as a screen reader reads it.
    QString rowNote(int row) const;
    // Answers a message box with its default button.
    void answerBox(const WindowId& box) const;

    // X: input.
    void click(const WindowId& window, QPoint at) const;
    void rightClick(const WindowId& window, QPoint at) const;
    void clickMain(QPoint at) const { click(mainWindow_, at); }
    void typeText(const QString& text) const;
    // xdotool key names: "Return", "ctrl+c".
    void pressKeys(const QString& keys) const;
    void setClipboard(const QString& text);
    QString clipboard() const;
    // Another program's window takes the focus, then the program's main
    // window gets it back by a click on `at`: the program becomes active
    // again as when the user comes back from a browser.
    void comeBackFromAnotherProgram(QPoint at = place::kFirstRow);
    // Another program's window takes the focus: the program is left.
    void goToAnotherProgram();

    // Files.
    QString home() const { return home_.path(); }
    QString documents() const { return home() + QStringLiteral("/Documents"); }
    QString settingsFile() const;
    // The settings file as earlier runs left it: `values` as "name=value" lines.
    void storeSettings(const QByteArray& values, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner);
    // The user's runtime folder ($XDG_RUNTIME_DIR).
    QString runtimeFolder() const { return home() + QStringLiteral("/.runtime"); }
    // What the stand-in opener was asked to open, one call per entry.
    QStringList openerCalls() const;
    void screenshot(const QString& name) const;
    // The darkest grey level (0 black to 255 white) in `area` of a window.
    int darkestLevel(const WindowId& window, const QRect& area) const;

    QByteArray runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const;

private:
    void writeOpenerStandIn();
    QList<QList<AccessibleNode>> listCells() const;
    WindowId findMainWindow() const;

    QTemporaryDir home_;
    std::unique_ptr<XServer> x_;
    std::unique_ptr<SessionBus> bus_;
    std::unique_ptr<AccessibilityBus> accessibility_;
    QProcessEnvironment environment_;
    QProcess program_;
    qint64 programSession_ = 0;
    WindowId mainWindow_;
    std::vector<std::unique_ptr<QProcess>> clipboardOwners_;
    std::unique_ptr<QProcess> otherProgram_;
};

// The same on an X server without a window manager.
class BareDesktopTest : public DesktopTest {
protected:
    XServer::WindowManager windowManager() const override { return XServer::WindowManager::None; }
};

// The built program's main window title, as it must read.
QString expectedMainTitle();

}  // namespace lumetta::blackbox
