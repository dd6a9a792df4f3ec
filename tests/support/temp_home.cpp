/*
 * Points HOME and the XDG folders into a fresh temporary folder for the test process and returns
 * paths built from it. enterTemporaryHome must run first, because the other functions dereference
 * the folder it creates.
 */
#include "support/temp_home.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace lumetta::test {

namespace {
// Held for the whole process, so the folder lasts until exit and is removed then.
std::unique_ptr<QTemporaryDir> home;
}

void enterTemporaryHome()
{
    home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumetta-test-XXXXXX"));
    const QByteArray root = home->path().toUtf8();
    const QByteArray config = root + "/.config";
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/.runtime").constData(), 1);
    QDir().mkpath(home->path() + QStringLiteral("/.runtime"));
    // The runtime folder is made owner-only, as the XDG rules require of it.
    QFile::setPermissions(home->path() + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(home->path() + QStringLiteral("/.config"));
    QDir().mkpath(documentsPath());
}

QString temporaryHome()
{
    return home->path();
}

QString documentsPath()
{
    return home->path() + QStringLiteral("/Documents");
}

QString settingsFilePath()
{
    return home->path() + QStringLiteral("/.config/Corvanis/Lumetta Video Downloader.ini");
}

}  // namespace lumetta::test
