#pragma once

#include <QUrl>

namespace lumetta {

// What the program asks of the desktop: opening web pages, mail addresses,
// files and folders with the user's own programs.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    virtual void openUrl(const QUrl& url) = 0;
};

}  // namespace lumetta
