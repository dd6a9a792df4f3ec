#pragma once

#include <QString>

namespace lumetta {

// The user's Documents folder, or the home folder where the desktop defines
// none. The fallback save folder.
QString documentsFolder();

// True when `path` names an existing folder (a link to one counts).
bool isExistingFolder(const QString& path);

}  // namespace lumetta
