#pragma once

#include <QString>

namespace lumetta {

// Every file the program names in a save folder is named through here: the
// text comes from a web page, so it is made into the name of one plain file
// in that folder. No "/", NUL or other control character, no bidirectional
// control; never a leading "." (so never "." or "..");
// at most 255 bytes in UTF-8 with `extension` kept whole; kFallbackName when
// nothing is left.
QString safeFileName(const QString& base, const QString& extension = {});

inline const QString kFallbackName = QStringLiteral("video");

// The same rules for a name that still gets up to `reservedBytes` of UTF-8
// at its end (an extension, a suffix that avoids a clash).
QString safeBaseName(const QString& base, qsizetype reservedBytes);

// The folder and a name in it joined with one separator.
QString pathInFolder(const QString& folder, const QString& name);

}  // namespace lumetta
