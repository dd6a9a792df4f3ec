#pragma once

#include <QString>

namespace lumetta {

// Whether clipboard text is taken into the link box when the program becomes
// active: 1 to 254 characters that begin with "http://" exactly.
bool isClipboardLink(const QString& text);

}  // namespace lumetta
