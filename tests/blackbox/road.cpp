/*
 * Helpers that drive the main window by clicks and keys, read files from Documents, wait for a
 * file with exact bytes, install an ffmpeg wrapper and read a button's state from the
 * accessibility tree.
 */
#include "blackbox/road.h"

#include <QDir>
#include <QFile>

namespace lumetta::blackbox {

void RoadTest::addLink(const QByteArray& pagePath)
{
    clickMain(place::kLinkBox);
    typeText(PrimarySite::link(pagePath));
    pressKeys(QStringLiteral("Return"));
}

void RoadTest::chooseFormat(int index)
{
    clickMain(place::kFormatList);
    QStringList keys;
    // One Down per step past the first item, so index 2 sends "Down Down Return".
    for (int i = 0; i < index; ++i)
        keys.append(QStringLiteral("Down"));
    keys.append(QStringLiteral("Return"));
    pressKeys(keys.join(QLatin1Char(' ')));
}

QStringList RoadTest::documentsFiles() const
{
    return QDir(documents()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray RoadTest::documentsFile(const QString& name) const
{
    QFile file(documents() + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool RoadTest::waitForFile(const QString& name, const QByteArray& bytes, std::chrono::milliseconds timeout) const
{
    return waitFor([&] {
        // The size check comes first, so a file that is still growing is not read whole on each
        // poll.
        return QFileInfo(documents() + QLatin1Char('/') + name).size() == bytes.size() && documentsFile(name) == bytes;
    }, timeout);
}

void RoadTest::putSlowFfmpegOnPath()
{
    QFile ffmpeg(home() + QStringLiteral("/bin/ffmpeg"));
    ASSERT_TRUE(ffmpeg.open(QIODevice::WriteOnly));
    // Each run appends a line to ffmpegRunsFile, then execs the system ffmpeg with -re.
    ffmpeg.write("#!/bin/sh\necho ran >> '" + ffmpegRunsFile().toUtf8() + "'\nexec /usr/bin/ffmpeg -re \"$@\"\n");
    ffmpeg.close();
    // Without the owner's execute bit the wrapper could not run.
    ffmpeg.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool RoadTest::buttonEnabled(const QString& caption) const
{
    for (const AccessibleNode& window : programWindows()) {
        if (const AccessibleNode* button = window.find([&](const AccessibleNode& node) {
                return node.role == QLatin1String("push button") && node.name == caption;
            }))
            return button->has(QStringLiteral("enabled"));
    }
    // The first window holding a matching push button decides; if none holds one, the result is
    // false.
    return false;
}

}  // namespace lumetta::blackbox
