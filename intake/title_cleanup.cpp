#include "intake/title_cleanup.h"

namespace lumetta {

namespace {

bool isRemovedFromTitles(QChar c)
{
    switch (c.unicode()) {
    case 10: case 13: case u'"': case u'*': case u'-': case u'/': case u':': case u'?': case u'\\':
    case u'|':
        return true;
    default:
        return false;
    }
}

}  // namespace

QString trimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString cleanTitle(const QString& title)
{
    QString result = title;
    result.removeIf(isRemovedFromTitles);
    // One pass, as a search-and-replace does: what the removal joins is kept.
    result.replace(QStringLiteral("youtube"), QString(), Qt::CaseInsensitive);
    return trimControls(result);
}

}  // namespace lumetta
