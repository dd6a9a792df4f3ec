#include "app/qt_platform.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QMessageBox>
#include <QThread>

namespace lumetta {

namespace {

// A file manager that has not answered by then is taken as absent.
constexpr int kFileManagerTimeoutMs = 10'000;

// The window a box belongs to. A window of ours that stays on top (the wait
// window) would cover any other box: the box becomes its child, which window
// managers keep above it.
QWidget* boxOwner()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
    }
    return QApplication::activeWindow();
}

}  // namespace

void QtMessageBoxes::show(const QString& caption, const QString& text, BoxIcon icon)
{
    QMessageBox box(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption,
                    text, QMessageBox::Ok, boxOwner());
    box.exec();
}

void QtDesktopShell::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void QtDesktopShell::openFileAndWait(const QString& path)
{
    // The desktop's opener, waited for with the window kept alive; the path
    // is one argument, never read by a shell.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({path});
    opener.setStandardInputFile(QProcess::nullDevice());
    QEventLoop wait;
    QObject::connect(&opener, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&opener, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    opener.start();
    if (opener.state() != QProcess::NotRunning)
        wait.exec();
}

void QtDesktopShell::showInFolder(const QString& path)
{
    // The file manager's own "show this file", else at least its folder.
    // Not waited for: a file manager that starts slowly must not freeze the
    // window (the bus starts it on demand).
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), qApp);
    QObject::connect(reply, &QDBusPendingCallWatcher::finished, reply, [folder](QDBusPendingCallWatcher* answer) {
        if (answer->isError())
            QDesktopServices::openUrl(folder);
        answer->deleteLater();
    });
}

void SleepingUiWaits::sleepMs(int milliseconds)
{
    QThread::msleep(milliseconds);
}

}  // namespace lumetta
