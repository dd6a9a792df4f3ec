#pragma once

#include <QString>

namespace lumetta {

// The title as the list shows it: line breaks and the characters " * - / : ? \ |
// removed wherever they stand, every "youtube" (any case) removed, and the
// ends trimmed of blanks and control characters.
QString cleanTitle(const QString& title);

}  // namespace lumetta
