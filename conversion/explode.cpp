/*
 * Cuts the text at its first NUL, then walks it with indexOf, appending the piece before each
 * separator; once limit - 1 pieces exist the search stops and the rest becomes the last piece.
 */
#include "conversion/explode.h"

namespace lumetta {

QStringList explode(const QString& separator, const QString& text, int32_t limit)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const QString rest = nul < 0 ? text : text.left(nul);
    QStringList pieces;
    if (rest.isEmpty() || limit < 0)
        return pieces;
    if (separator.isEmpty())
        return {rest};

    qsizetype pos = 0;
    // The loop ends when pos reaches the end, so "a:b:" split at ":" gives "a" and "b" only.
    while (pos < rest.size()) {
        const bool lastAllowed = limit > 0 && pieces.size() == limit - 1;
        const qsizetype next = lastAllowed ? -1 : rest.indexOf(separator, pos);
        if (next < 0) {
            pieces.append(rest.mid(pos));
            break;
        }
        pieces.append(rest.mid(pos, next - pos));
        pos = next + separator.size();
    }
    return pieces;
}

}  // namespace lumetta
