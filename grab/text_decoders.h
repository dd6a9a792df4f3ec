#pragma once

#include <QString>

namespace lumetta {

// Undoes the HTML character references, percent escapes and backslash escapes
// found in text cut out of a video page (titles and stream addresses). The
// replacements run in a fixed order, each over the text the previous one
// left, so a doubly escaped "%252F" ends as "/" while "&amp;quot;" ends as
// "&quot;". Percent escapes are recognised with upper-case hex digits only.
QString _decode_name(const QString& name);

// Random text, one character per character of `expr`, drawn from the pool
// that the character names as a digit d: 4 of d select the digits, 2 the
// lower-case letters, 1 the upper-case letters ("2" a lower-case letter, "5"
// a digit or an upper-case letter, "7" to "9" any of the 62). A character
// that selects nothing ("0" or a non-digit) gives a lower-case letter, so
// the result is always usable in a file name.
// Safe to call from several threads at once.
QString RandomString(const QString& expr);

}  // namespace lumetta
