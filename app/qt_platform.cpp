#include "app/qt_platform.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QMessageBox>
#include <QThread>

namespace lumetta {

void QtMessageBoxes::show(const QString& caption, const QString& text, BoxIcon icon)
{
    QMessageBox box(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption,
                    text, QMessageBox::Ok, QApplication::activeWindow());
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
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void SleepingUiWaits::sleepMs(int milliseconds)
{
    QThread::msleep(milliseconds);
}

}  // namespace lumetta
