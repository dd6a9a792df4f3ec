#include "intake/title_cleanup.h"

#include "intake/ascii_text.h"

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

QString cleanTitle(const QString& title)
{
    QString result = title;
    result.removeIf(isRemovedFromTitles);
    // One pass, as a search-and-replace does: what the removal joins is kept.
    result.replace(QStringLiteral("youtube"), QString(), Qt::CaseInsensitive);
    return trimBlanksAndControls(result);
}

}  // namespace lumetta
