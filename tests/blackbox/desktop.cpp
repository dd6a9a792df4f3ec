/*
 * Gives each black-box test a private desktop: a fresh Xvfb display (with openbox if asked), a
 * private D-Bus session bus with an accessibility bus launcher, and a home folder with a fake
 * xdg-open that records its calls. The program is then launched in a session of its own, with an
 * environment that points at all of these. Tests drive it with X tools run through runTool and
 * read it back through the accessibility tree from programWindows, polling with waitFor. SetUp
 * must run first, since it fills x_, bus_, accessibility_ and environment_. TearDown dumps
 * diagnostics on failure, kills the program's whole session and the helper processes, and then
 * drops the accessibility bus, the session bus and the X server in that order.
 */
#include "blackbox/desktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <unistd.h>

#include "app/version.h"
#include "support/test_certificates.h"

namespace lumetta::blackbox {

namespace {

// Each external tool (xprop, xdotool, wmctrl, xclip, import) gets 20 seconds to finish; its output
// is read whether or not it finished.
constexpr int kToolTimeoutMs = 20'000;

// wmctrl -i wants a hex id, but window ids are kept in the decimal form xdotool prints; for
// example, "12582915" becomes "0xc00003".
QString hexId(const WindowId& window)
{
    return QStringLiteral("0x") + QString::number(window.toULongLong(), 16);
}

// The value of a one-line xprop answer: `NAME = "text"` or `NAME = a, b`.
QString propertyValue(const QByteArray& line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    const qsizetype equals = text.indexOf(QStringLiteral(" = "));
    // Answers without " = ", such as a "not found" line for an unset property, give an empty
    // string.
    if (equals < 0)
        return {};
    QString value = text.mid(equals + 3);
    // Only a quoted value is unquoted and unescaped; a list such as "a, b" comes back as it
    // stands.
    if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
        value = value.mid(1, value.size() - 2);
        // Escaped quotes are restored before doubled backslashes are halved.
        value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    }
    return value;
}

}  // namespace

QString programPath()
{
    // The environment variable overrides the compiled-in build path; an empty value counts as
    // unset.
    const QString chosen = qEnvironmentVariable("LUMETTA_BLACKBOX_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(LUMETTA_BUILT_PROGRAM) : chosen;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is checked before the deadline, so a condition that is already true returns at
    // once, and the last check after expiry still counts.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Polls every 50 ms; this blocks the thread, so no Qt event loop runs while waiting.
        QThread::msleep(50);
    }
    return true;
}

QString expectedMainTitle()
{
    // Two blanks between name and version: findMainWindow searches for exactly this prefix.
    return QStringLiteral(LUMETTA_PRODUCT_NAME "  " LUMETTA_PRODUCT_VERSION);
}

// The X server.

XServer::XServer(WindowManager windowManager)
{
    // Xvfb picks a free display and writes its number once it takes clients.
    xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
    // Xvfb's messages are thrown away so that nothing fills a pipe no one reads.
    xvfb_.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd 1 makes Xvfb choose a free display and write its number to stdout; -nolisten tcp
    // keeps it to the local socket.
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    // The result of waitFor is ignored: an empty number is caught just below, whether Xvfb ended
    // or timed out.
    waitFor([&] {
        xvfb_.waitForReadyRead(100);
        number += xvfb_.readAllStandardOutput();
        return number.contains('\n') || xvfb_.state() == QProcess::NotRunning;
    });
    // For example, an output of "7\n" gives ":7".
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    if (number.trimmed().isEmpty()) {
        // A constructor that throws gets no destructor call, so the processes are stopped here by
        // hand.
        stop();
        throw std::runtime_error("Xvfb did not start");
    }

    // With any other choice no window manager is started; windowManager_ then stays NotRunning,
    // and stop skips it.
    if (windowManager == WindowManager::Openbox) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        windowManager_.setProcessEnvironment(environment);
        // Merged channels, so that the readAll below also gets openbox's error messages for the
        // exception text.
        windowManager_.setProcessChannelMode(QProcess::MergedChannels);
        // --sm-disable keeps openbox from looking for a session manager.
        windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The window manager is ready once it names its check window.
        const bool ready = waitFor([&] {
            // Each poll runs a fresh xprop against the new display.
            QProcess xprop;
            xprop.setProcessEnvironment(environment);
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(kToolTimeoutMs);
            // xprop prints "window id # 0x..." only once openbox has set the property.
            return xprop.readAllStandardOutput().contains("window id");
        });
        if (!ready) {
            windowManager_.waitForReadyRead(1000);
            const QByteArray said = windowManager_.readAll()
                + (windowManager_.state() == QProcess::Running ? " (running)" : " (ended)");
            stop();
            throw std::runtime_error("openbox did not start: " + said.toStdString());
        }
    }
}

XServer::~XServer()
{
    stop();
}

void XServer::stop()
{
    // The window manager goes before the X server it runs on. Each process gets terminate first,
    // then kill if it has not ended within 5 s. Processes that already ended are skipped, so a
    // second call does nothing.
    for (QProcess* process : {&windowManager_, &xvfb_}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
}

// The session bus.

SessionBus::SessionBus(const QString& folder)
{
    // The machine's own session set-up would start services on demand; this
    // bus starts none.
    const QString config = folder + QStringLiteral("/session-bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the bus configuration");
    // The bus listens only on a socket in the given folder, accepts EXTERNAL auth and lets any
    // client own any name, send anywhere and eavesdrop.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path=" + folder.toUtf8() + "/session-bus</listen>"
               "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    // --nofork keeps the daemon as this QProcess's own child so it can be killed;
    // --print-address=1 writes its address to stdout.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    QByteArray printed;
    // The same read-until-newline wait as for Xvfb; the address is one line.
    waitFor([&] {
        daemon_.waitForReadyRead(100);
        printed += daemon_.readAllStandardOutput();
        return printed.contains('\n') || daemon_.state() == QProcess::NotRunning;
    });
    address_ = QString::fromUtf8(printed.trimmed());
    if (address_.isEmpty())
        throw std::runtime_error("dbus-daemon did not start");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    // The launcher gets no X display, so it is reached only through the new bus address.
    environment.remove(QStringLiteral("DISPLAY"));
    accessibility_.setProcessEnvironment(environment);
    accessibility_.setStandardOutputFile(QProcess::nullDevice());
    accessibility_.setStandardErrorFile(QProcess::nullDevice());
    // Its own session, so that its bus and registry go with it.
    accessibility_.setChildProcessModifier([] { ::setsid(); });
    // --launch-immediately starts the accessibility bus at once rather than on its first request.
    accessibility_.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
}

SessionBus::~SessionBus()
{
    // A negative pid signals the launcher's whole group, including the bus it started. The check
    // matters: a pid of 0 would give kill(0), which signals the test's own group.
    if (accessibility_.processId() > 0)
        ::kill(-pid_t(accessibility_.processId()), SIGKILL);
    accessibility_.waitForFinished(5000);
    // The session daemon goes after the accessibility bus that was using it.
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

// The fixture.

void DesktopTest::SetUp()
{
    // Every later path depends on home_; without it nothing else is set up.
    ASSERT_TRUE(home_.isValid());
    QDir().mkpath(documents());
    QDir().mkpath(home() + QStringLiteral("/.config"));
    QDir().mkpath(home() + QStringLiteral("/.runtime"));
    // Owner-only access, as the XDG base directory rules require of a runtime folder.
    QFile::setPermissions(home() + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Written before anything starts; it lands in home/bin, which PATH puts first.
    writeOpenerStandIn();
    // Order matters: the accessibility bus needs the session bus's address.
    x_ = std::make_unique<XServer>(windowManager());
    bus_ = std::make_unique<SessionBus>(home());
    accessibility_ = std::make_unique<AccessibilityBus>(bus_->address());
    ASSERT_TRUE(accessibility_->waitUntilReady()) << "no accessibility bus";

    environment_.insert(QStringLiteral("HOME"), home());
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home() + QStringLiteral("/.runtime"));
    environment_.insert(QStringLiteral("DISPLAY"), x_->display());
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment_.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // home/bin comes first, so tools a test writes there shadow the system's own.
    environment_.insert(QStringLiteral("PATH"), home() + QStringLiteral("/bin:/usr/local/bin:/usr/bin:/bin"));
    // Only the stand-in servers' CA is trusted, as a user's own CAs are.
    environment_.insert(QStringLiteral("SSL_CERT_FILE"), test::testCertificates().caFile);
    // The test's own bus: no secret service, no file manager, nothing of the
    // machine's own desktop; the accessibility tree published on it.
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->address());
    // Turns Qt's AT-SPI bridge on whatever the desktop settings say, so that the accessibility
    // queries see the program.
    environment_.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // A sanitised build reports through these; Qt's own leaks at exit are not ours.
    environment_.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // The test's own sanitizer options, when set, are passed on to the program.
    for (const char* name : {"UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            environment_.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
}

void DesktopTest::TearDown()
{
    // Diagnostics are written only on failure, and only when X came up, since the screenshot and
    // window dump need it.
    if (HasFailure() && x_) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        // The screenshot is named Suite.Test.
        screenshot(QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(test->name()));
        std::fprintf(stderr, "The program said:\n%s\n", qPrintable(programOutput()));
        for (const AccessibleNode& window : programWindows())
            std::fprintf(stderr, "%s", qPrintable(window.dump()));
    }
    if (programRunning())
        killProgram();
    // Whatever the program left running in its session goes with it.
    if (programSession_ > 0)
        ::kill(-pid_t(programSession_), SIGKILL);
    // Each xclip started by setClipboard has held the clipboard until now.
    for (auto& owner : clipboardOwners_) {
        owner->kill();
        owner->waitForFinished(5000);
    }
    if (otherProgram_) {
        otherProgram_->kill();
        otherProgram_->waitForFinished(5000);
    }
    // Torn down in the reverse of the order SetUp built them.
    accessibility_.reset();
    bus_.reset();
    x_.reset();
}

void DesktopTest::writeOpenerStandIn()
{
    // Stands in for the desktop's opener: it only writes down its arguments.
    const QString bin = home() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    QFile opener(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The script appends all its arguments as one line to opener-calls, which openerCalls reads
    // back.
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + home().toUtf8() + "/opener-calls'\n");
    opener.close();
    // Owner-only, and executable so that PATH lookup runs it.
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void DesktopTest::startProgram(const QStringList& arguments)
{
    launchProgram(arguments);
    // An ASSERT inside launchProgram only returns from that function, so its failure is checked
    // here before waiting for a window.
    if (!HasFatalFailure())
        waitForMainWindow();
}

void DesktopTest::launchProgram(const QStringList& arguments)
{
    program_.setProcessEnvironment(environment_);
    program_.setProcessChannelMode(QProcess::MergedChannels);
    // Appended, so the output of several starts in one test adds up in the file that programOutput
    // reads.
    program_.setStandardOutputFile(home() + QStringLiteral("/program-output.txt"), QIODevice::Append);
    program_.setStandardInputFile(QProcess::nullDevice());
    program_.setWorkingDirectory(home());
    // A session of its own: whatever the program starts can be found by it.
    program_.setChildProcessModifier([] { ::setsid(); });
    program_.start(programPath(), arguments);
    ASSERT_TRUE(program_.waitForStarted()) << qPrintable(programPath());
    // After setsid the child leads its own session, so its pid is also the session id that
    // sessionProcesses and TearDown use.
    programSession_ = program_.processId();
}

void DesktopTest::waitForMainWindow()
{
    // mainWindow_ is set on every poll. The wait also stops when the program has ended, so a crash
    // at start fails at once rather than at the timeout.
    ASSERT_TRUE(waitFor([this] { return !(mainWindow_ = findMainWindow()).isEmpty() || !programRunning(); }))
        << "no main window";
    ASSERT_FALSE(mainWindow_.isEmpty()) << "the program ended at start";
    ASSERT_TRUE(waitFor([this] { return !programWindows().isEmpty(); })) << "the program is not in the accessibility tree";
    // Mapped is not yet drawn and ready for input.
    QThread::msleep(300);
}

WindowId DesktopTest::findMainWindow() const
{
    // Its title is the name, two blanks and the version; the program's own
    // boxes may carry the name alone.
    const QByteArray found = runTool(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--pid"), QString::number(program_.processId()),
                                      QStringLiteral("--name"), QStringLiteral("^") + QStringLiteral(LUMETTA_PRODUCT_NAME "  ")});
    // The first matching id, or an empty id when none matched.
    return QString::fromLatin1(found).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
}

bool DesktopTest::waitForExit(std::chrono::milliseconds timeout)
{
    // QProcess::waitForFinished returns false for a process that is not running, so an already
    // ended program is checked first.
    return program_.state() == QProcess::NotRunning || program_.waitForFinished(int(timeout.count()));
}

void DesktopTest::killProgram()
{
    // SIGKILL reaches the program alone; what it started is killed with its session in TearDown.
    program_.kill();
    program_.waitForFinished(10'000);
}

DesktopTest::LaterStart DesktopTest::startAgain(const QStringList& arguments, std::chrono::milliseconds timeout) const
{
    // A second instance with the same environment. Unlike program_, it gets no session of its own,
    // and its output is kept in memory rather than in the file.
    QProcess later;
    later.setProcessEnvironment(environment_);
    later.setProcessChannelMode(QProcess::MergedChannels);
    later.setStandardInputFile(QProcess::nullDevice());
    later.setWorkingDirectory(home());
    later.start(programPath(), arguments);
    LaterStart result;
    // If it has not ended in time it is killed and ended stays false. exitCode is set only on a
    // normal exit, not after a crash.
    result.ended = later.waitForFinished(int(timeout.count()));
    if (!result.ended) {
        later.kill();
        later.waitForFinished(10'000);
    } else if (later.exitStatus() == QProcess::NormalExit) {
        result.exitCode = later.exitCode();
    }
    result.output = QString::fromUtf8(later.readAll());
    return result;
}

int DesktopTest::runningPrograms() const
{
    // Canonical paths, so a symlinked program path still matches /proc/<pid>/exe.
    const QString program = QFileInfo(programPath()).canonicalFilePath();
    int running = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid ...
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Counts only direct, non-zombie children of the test process whose executable is the
        // program.
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toLongLong() == ::getpid()
            && QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).canonicalFilePath() == program)
            ++running;
    }
    return running;
}

QStringList DesktopTest::sessionProcesses() const
{
    QStringList found;
    // Before the program has started there is no session to look in.
    if (programSession_ <= 0)
        return found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        entry.toLongLong(&number);
        // Skips /proc entries that are not process ids.
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        // pid (name) state ppid pgrp session ...
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // After the name, field 3 is the session id (state, ppid, pgrp, session). Each match is
        // listed as pid and name, for example "4242 ffmpeg", and the program itself is included
        // while it runs.
        if (fields.size() > 3 && fields.at(3).toLongLong() == programSession_ && fields.at(0) != "Z")
            found.append(entry + QLatin1Char(' ') + QString::fromUtf8(line.mid(open + 1, close - open - 1)));
    }
    return found;
}

QString DesktopTest::programOutput() const
{
    QFile output(home() + QStringLiteral("/program-output.txt"));
    // An empty string if the program never wrote anything.
    return output.open(QIODevice::ReadOnly) ? QString::fromUtf8(output.readAll()) : QString();
}

// X: windows.

QByteArray DesktopTest::runTool(const QString& program, const QStringList& arguments, int* exitCode) const
{
    QProcess tool;
    // Tools get the test's own environment plus the private display; the C.UTF-8 locale keeps
    // their output untranslated and in UTF-8.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x_->display());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    tool.setProcessEnvironment(environment);
    // Only standard output is returned; errors are dropped.
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    tool.waitForFinished(kToolTimeoutMs);
    if (exitCode)
        *exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return tool.readAllStandardOutput();
}

QStringList DesktopTest::visibleWindows(const QString& titlePattern) const
{
    // The pattern is a regular expression matched against titles of all visible windows, not just
    // the program's; the ids come back in decimal.
    const QByteArray found = runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                 QStringLiteral("--name"), titlePattern});
    return QString::fromLatin1(found).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<WindowId> DesktopTest::waitForWindow(const QString& titlePattern, std::chrono::milliseconds timeout) const
{
    QStringList windows;
    // The list from the last successful poll is kept, so no second search is needed.
    if (!waitFor([&] { return !(windows = visibleWindows(titlePattern)).isEmpty(); }, timeout))
        return std::nullopt;
    // Mapped is not yet drawn and ready for input.
    QThread::msleep(200);
    // The first match, when several windows match.
    return windows.first();
}

bool DesktopTest::waitForNoWindow(const QString& titlePattern, std::chrono::milliseconds timeout) const
{
    return waitFor([&] { return visibleWindows(titlePattern).isEmpty(); }, timeout);
}

QString DesktopTest::title(const WindowId& window) const
{
    // With -notype, xprop prints `_NET_WM_NAME = "..."`, which propertyValue unquotes.
    return propertyValue(runTool(QStringLiteral("xprop"),
                                 {QStringLiteral("-id"), window, QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")}));
}

QStringList DesktopTest::stackingOrder() const
{
    const QString value = QString::fromLatin1(
        runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
    QStringList windows;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-f]+"));
    for (const QRegularExpressionMatch& match : hex.globalMatch(value))
        windows.append(QString::number(match.captured().toULongLong(nullptr, 16)));
    return windows;
}

void DesktopTest::closeByCloseBox(const WindowId& window) const
{
    // wmctrl -c asks the window manager to close the window, just as the title bar's close button
    // does.
    runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), hexId(window)});
}

void DesktopTest::minimize(const WindowId& window) const
{
    // --sync returns only once the window is actually minimized.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
}

QList<AccessibleNode> DesktopTest::programWindows() const
{
    return accessibility_->windows(QStringLiteral(LUMETTA_PRODUCT_NAME));
}

bool DesktopTest::mainWindowActive() const
{
    for (const AccessibleNode& window : programWindows()) {
        // The first window whose name begins with the product name decides; the main window's
        // title does.
        if (window.name.startsWith(QStringLiteral(LUMETTA_PRODUCT_NAME)))
            return window.has(QStringLiteral("active"));
    }
    return false;
}

std::optional<AccessibleNode> DesktopTest::controlAt(const WindowId& window, QPoint at) const
{
    // The window manager's title may carry the application's name after the
    // window's own: the window is the one whose name begins it the longest.
    const QString shownTitle = title(window);
    // For example, a title of "Settings - Lumetta" picks a node named "Settings" over one with a
    // shorter matching name.
    const QList<AccessibleNode> windows = programWindows();
    const AccessibleNode* top = nullptr;
    for (const AccessibleNode& candidate : windows) {
        if (!candidate.name.isEmpty() && shownTitle.startsWith(candidate.name)
            && (!top || candidate.name.size() > top->name.size()))
            top = &candidate;
    }
    if (!top)
        return std::nullopt;
    const AccessibleNode* found = nullptr;
    // Descends from the window: at each level it takes the first showing child that contains the
    // point, and stops at the first level with none. The deepest hit wins.
    for (const AccessibleNode* node = top; node;) {
        const AccessibleNode* inner = nullptr;
        for (const AccessibleNode& child : node->children) {
            // `at` is relative to the window; for example, a window at (100,50) with at (10,20)
            // tests the point (110,70).
            if (child.has(QStringLiteral("showing")) && child.extents.contains(top->extents.topLeft() + at)) {
                inner = &child;
                break;
            }
        }
        if (inner)
            found = inner;
        node = inner;
    }
    // Returned by copy, because the pointers point into a local list. A point inside the window
    // but on no child gives nullopt.
    return found ? std::optional<AccessibleNode>(*found) : std::nullopt;
}

QString DesktopTest::boxText(const QString& caption) const
{
    QString text;
    // A box is in the tree a moment after it is on the screen.
    waitFor([&] {
        for (const AccessibleNode& window : programWindows()) {
            if (window.name != caption)
                continue;
            QStringList lines;
            // Every label with a name, in the order findAll returns them, one per line.
            for (const AccessibleNode* label : window.findAll([](const AccessibleNode& node) {
                     return node.role == QLatin1String("label") && !node.name.isEmpty();
                 }))
                lines.append(label->name);
            text = lines.join(QLatin1Char('\n'));
            // Its labels may join the tree a moment after the window.
            return !text.isEmpty();
        }
        return false;
    }, 5s);
    return text;
}

QList<QList<AccessibleNode>> DesktopTest::listCells() const
{
    for (const AccessibleNode& window : programWindows()) {
        // Only the first program window that has a table is read, even if that table has no cells.
        const AccessibleNode* table = window.find([](const AccessibleNode& node) { return node.role == QLatin1String("table"); });
        if (!table)
            continue;
        QList<QList<AccessibleNode>> rows;
        QList<AccessibleNode> cells;
        // AT-SPI names the role "table cell"; at-spi2-core 2.46 reads it as "cell".
        for (const AccessibleNode* cell : table->findAll([](const AccessibleNode& node) {
                 return node.role == QLatin1String("table cell") || node.role == QLatin1String("cell");
             })) {
            cells.append(*cell);
            // Cells are grouped three to a row; a trailing partial row is dropped, so 7 cells give
            // 2 rows.
            if (cells.size() == 3) {
                rows.append(cells);
                cells.clear();
            }
        }
        return rows;
    }
    return {};
}

QList<QStringList> DesktopTest::listRows() const
{
    QList<QStringList> rows;
    for (const QList<AccessibleNode>& cells : listCells()) {
        QStringList names;
        for (const AccessibleNode& cell : cells)
            names.append(cell.name);
        rows.append(names);
    }
    return rows;
}

QString DesktopTest::rowNote(int row) const
{
    // value() gives defaults out of range, so a missing row or cell gives an empty note.
    return listCells().value(row).value(0).description;
}

void DesktopTest::answerBox(const WindowId& box) const
{
    // Focuses the box and presses Return, which answers it with its default button.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    pressKeys(QStringLiteral("Return"));
}

// X: input.

void DesktopTest::click(const WindowId& window, QPoint at) const
{
    // Coordinates are relative to the window; button 1 is the left button.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                        QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                        QStringLiteral("1")});
    // Gives the program a moment to react before the next step.
    QThread::msleep(150);
}

void DesktopTest::rightClick(const WindowId& window, QPoint at) const
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                        QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                        QStringLiteral("3")});
    QThread::msleep(150);
}

void DesktopTest::typeText(const QString& text) const
{
    // "--" keeps text that begins with '-' from being read as an option; each key is typed 15 ms
    // apart.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
                                        QStringLiteral("--"), text});
    QThread::msleep(100);
}

void DesktopTest::pressKeys(const QString& keys) const
{
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--")};
    // Keys are names separated by blanks; for example, "ctrl+v Return" gives two key presses.
    arguments += keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    runTool(QStringLiteral("xdotool"), arguments);
    QThread::msleep(150);
}

void DesktopTest::setClipboard(const QString& text)
{
    // xclip owns the clipboard for as long as it runs.
    auto owner = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x_->display());
    owner->setProcessEnvironment(environment);
    // -quiet keeps xclip in the foreground, so this QProcess holds it and can kill it later.
    owner->start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                                           QStringLiteral("-quiet")});
    owner->waitForStarted();
    owner->write(text.toUtf8());
    // No event loop runs here: the text is handed over before the channel closes.
    owner->waitForBytesWritten(5000);
    owner->closeWriteChannel();
    // Checked by reading the clipboard back through a separate xclip.
    EXPECT_TRUE(waitFor([&] { return clipboard() == text; }, 5s)) << "the clipboard did not take the text";
    // Kept running until TearDown; each call adds one owner.
    clipboardOwners_.push_back(std::move(owner));
}

QString DesktopTest::clipboard() const
{
    return QString::fromUtf8(
        runTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")}));
}

void DesktopTest::comeBackFromAnotherProgram(QPoint at)
{
    goToAnotherProgram();
    // If the other program could not take the focus, there is nothing to come back from.
    if (HasFatalFailure())
        return;
    // The toolkit counts the program as left only once the focus has been
    // elsewhere for a moment, as it always is when a person switches.
    QThread::msleep(1000);
    clickMain(at);
    // The click on the main window must make it the active one again.
    ASSERT_TRUE(waitFor([this] { return mainWindowActive(); }, 5s)) << "the program did not become active";
}

void DesktopTest::goToAnotherProgram()
{
    // Started once per test and reused by later calls.
    if (!otherProgram_) {
        otherProgram_ = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x_->display());
        otherProgram_->setProcessEnvironment(environment);
        // -name sets the name the window is found by below.
        otherProgram_->start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+0+0"),
                                                          QStringLiteral("-name"), QStringLiteral("elsewhere"),
                                                          QStringLiteral("another program")});
    }
    const std::optional<WindowId> other = waitForWindow(QStringLiteral("^elsewhere$"));
    ASSERT_TRUE(other);
    // A click inside the message gives it the focus.
    click(*other, QPoint(40, 10));
    ASSERT_TRUE(waitFor([this] { return !mainWindowActive(); }, 5s)) << "the other program did not take the focus";
}

// Files.

QString DesktopTest::settingsFile() const
{
    // Under XDG_CONFIG_HOME, which SetUp points into the test's home.
    return home() + QStringLiteral("/.config/Corvanis/Lumetta Video Downloader.ini");
}

void DesktopTest::storeSettings(const QByteArray& values, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 10 is the length of "[General]\n", so this demands that every byte was written.
    ASSERT_EQ(file.write("[General]\n" + values), values.size() + 10);
    file.close();
    // Permissions are set after writing, so a test can pass ones that keep the program from
    // reading or writing the file.
    file.setPermissions(permissions);
}

QStringList DesktopTest::openerCalls() const
{
    QFile calls(home() + QStringLiteral("/opener-calls"));
    if (!calls.open(QIODevice::ReadOnly))
        return {};
    // One entry per xdg-open call, holding its arguments joined by blanks; empty if it was never
    // called.
    return QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void DesktopTest::screenshot(const QString& name) const
{
    const QString folder = QStringLiteral(LUMETTA_BLACKBOX_ARTIFACTS);
    QDir().mkpath(folder);
    QString safeName = name;
    // For example, "Suite/Test 1" becomes "Suite_Test_1".
    safeName.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString file = folder + QLatin1Char('/') + safeName + QStringLiteral(".png");
    // import captures the whole root window, so boxes and other programs show too.
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    std::fprintf(stderr, "Screenshot: %s\n", qPrintable(file));
}

int DesktopTest::darkestLevel(const WindowId& window, const QRect& area) const
{
    // png:- makes import write the picture to stdout.
    const QImage shot = QImage::fromData(runTool(QStringLiteral("import"), {QStringLiteral("-window"), window,
                                                                            QStringLiteral("png:-")}));
    int darkest = 255;
    // The area is clipped to the picture. The result stays 255 if nothing is left, which includes
    // a picture that failed to load, since it has zero size.
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    }
    return darkest;
}

}  // namespace lumetta::blackbox
