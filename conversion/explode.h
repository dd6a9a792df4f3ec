#pragma once

#include <QStringList>
#include <cstdint>

namespace lumetta {

// Splits `text` at every occurrence of `separator` (case-sensitive).
// A leading separator gives an empty first piece and two in a row an empty
// piece between them, but a separator at the very end gives no empty last
// piece. With limit > 0 there are at most `limit` pieces, the last one
// keeping the rest of the text, separators included; limit 0 means no limit
// and a negative limit gives no piece. An empty separator gives the whole
// text as one piece. The text ends at its first NUL character.
QStringList explode(const QString& separator, const QString& text, int32_t limit);

}  // namespace lumetta
