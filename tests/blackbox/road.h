#pragma once

// The road of one link, as a user walks it: a link typed into the program,
// the stand-in site answering, files landing in Documents.

#include <QByteArray>
#include <QStringList>

#include "blackbox/desktop.h"
#include "blackbox/primary_site.h"

namespace lumetta::blackbox {

class RoadTest : public DesktopTest {
protected:
    // Types the page's link into the link box and presses Enter.
    void addLink(const QByteArray& pagePath);
    // Picks item `index` of "Save As" with the mouse and keys.
    void chooseFormat(int index);
    void turnAutostartOn() { clickMain(place::kAutostart); }
    // Selects the list's first row.
    void selectFirstRow() { clickMain(place::kFirstRow); }

    // The names in Documents, sorted.
    QStringList documentsFiles() const;
    QByteArray documentsFile(const QString& name) const;
    // Waits until Documents holds `name` with exactly `bytes`.
    bool waitForFile(const QString& name, const QByteArray& bytes, std::chrono::milliseconds timeout = 60s) const;
    // The first row's cells, or empty while there is none.
    QStringList firstRow() const { return listRows().value(0); }
    // A command button of the main window, as a screen reader finds it.
    bool buttonEnabled(const QString& caption) const;
    // An ffmpeg that is only on the user's PATH: it writes down that it ran
    // and reads its input at the video's own pace, so a conversion lasts as
    // long as the video and a test can act in the middle of it.
    void putSlowFfmpegOnPath();
    QString ffmpegRunsFile() const { return home() + QStringLiteral("/ffmpeg-runs"); }
    // Whether a converter is running in the program's session.
    bool converting() const { return !sessionProcesses().filter(QStringLiteral("ffmpeg")).isEmpty(); }

    PrimarySite site_;
};

}  // namespace lumetta::blackbox
