#pragma once

#include <QString>
#include <QUrl>

namespace lumetta {

// What the program asks of the desktop: opening web pages, mail addresses,
// files and folders with the user's own programs.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    virtual void openUrl(const QUrl& url) = 0;
    // Opens a file with the program the desktop associates with it and
    // returns once the opener has ended; the window stays responsive meanwhile.
    virtual void openFileAndWait(const QString& path) = 0;
    // Shows the file selected in the file manager, or at least its folder.
    virtual void showInFolder(const QString& path) = 0;
};

}  // namespace lumetta
