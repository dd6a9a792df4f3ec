#pragma once

#include <QString>

namespace lumetta {

// Removes characters whose code is 32 or less (blanks and control characters)
// at both ends. Unlike QString::trimmed, other Unicode spaces stay.
QString trimBlanksAndControls(const QString& text);

// Upper-cases the letters a to z and nothing else, so that a comparison
// cannot be fooled by letters such as the dotless i or the long s, which
// QString::toUpper turns into ASCII letters.
QString asciiUpper(const QString& text);

}  // namespace lumetta
