#pragma once

#include "app/desktop_shell.h"
#include "ui/message_boxes.h"
#include "ui/ui_waits.h"

namespace lumetta {

// The real message boxes: modal, over the program's active window, or over
// a window of ours that stays on top while one is showing.
class QtMessageBoxes : public MessageBoxes {
public:
    void show(const QString& caption, const QString& text, BoxIcon icon) override;
};

// The desktop's own openers (xdg-open on Linux).
class QtDesktopShell : public DesktopShell {
public:
    void openUrl(const QUrl& url) override;
    void openFileAndWait(const QString& path) override;
    void showInFolder(const QString& path) override;
};

// Pauses that block the calling (UI) thread.
class SleepingUiWaits : public UiWaits {
public:
    void sleepMs(int milliseconds) override;
};

}  // namespace lumetta
