/*
 * Text helpers that act on ASCII alone and leave every other character as it is.
 */
#include "intake/ascii_text.h"

namespace lumetta {

namespace {

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

}  // namespace

QString trimBlanksAndControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    // A text of blanks only ends with begin equal to end, which yields an empty string.
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString asciiUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    }
    return upper;
}

}  // namespace lumetta
