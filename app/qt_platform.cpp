#include "app/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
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

void SleepingUiWaits::sleepMs(int milliseconds)
{
    QThread::msleep(milliseconds);
}

}  // namespace lumetta
