/*
 * Cuts a video page's values with chained 1-based forward searches, each starting where the one
 * before matched, and copies the text between two markers. A marker that is not found gives
 * position 0, which the next find passes on as 0.
 */
#include "grab/page_cutter.h"

#include <QUrl>

#include "grab/text_decoders.h"
#include "intake/ascii_text.h"

namespace lumetta {

namespace page {

qsizetype find(const QString& pattern, const QString& text, qsizetype from)
{
    if (from < 1 || from > text.size())
        return 0;
    // indexOf is 0-based and gives -1 on no match, so adding 1 yields the 1-based position or 0;
    // for example, "b" in "abc" from 1 gives 1 + 1 = 2.
    return text.indexOf(pattern, from - 1) + 1;
}

QString copy(const QString& text, qsizetype start, qsizetype count)
{
    if (count < 0)
        return {};
    start = std::max<qsizetype>(start, 1);
    if (start > text.size())
        return {};
    // For example, copy("abcdef", 5, 10) takes mid(4, min(10, 2)), which is "ef".
    return text.mid(start - 1, std::min(count, text.size() - (start - 1)));
}

}  // namespace page

using page::copy;
using page::find;

PageValues cutPageValues(const QString& p)
{
    PageValues values;

    const qsizetype titleAt = find(QStringLiteral("<title>"), p, 1);
    const qsizetype titleEnd = find(QStringLiteral("</title>"), p, titleAt);
    // 7 is the length of "<title>". Without a title, both positions are 0, the count is -7 and the
    // title comes out empty.
    values.title = _decode_name(trimBlanksAndControls(copy(p, titleAt + 7, titleEnd - titleAt - 7)));

    const qsizetype likesAt = find(QStringLiteral("class=\"percent-likes\""), p, 1);
    const qsizetype likesOpen = find(QStringLiteral(">"), p, likesAt);
    const qsizetype likesEnd = find(QStringLiteral("<"), p, likesOpen + 1);
    values.favorited = trimBlanksAndControls(copy(p, likesOpen + 1, likesEnd - likesOpen - 1));

    const qsizetype viewsAt = find(QStringLiteral("VIEWS"), p, 1);
    const qsizetype cellAt = find(QStringLiteral("<td>"), p, viewsAt);
    const qsizetype cellEnd = find(QStringLiteral("<"), p, cellAt + 4);
    values.views = trimBlanksAndControls(copy(p, cellAt + 4, cellEnd - cellAt - 4));
    return values;
}

QString cutStreamAddress(const QString& p)
{
    qsizetype markAt = find(QStringLiteral("\"720\","), p, 1);
    if (markAt == 0)
        markAt = find(QStringLiteral("\"480\","), p, 1);
    if (markAt == 0)
        markAt = find(QStringLiteral("\"240\","), p, 1);
    const qsizetype addrAt = find(QStringLiteral("https"), p, markAt);
    const qsizetype addrEnd = find(QStringLiteral("\""), p, addrAt);
    // With no quality marker every find gives 0 and the copy is empty, so the result is
    // "https:&start=0", which names no host.
    QString address = _decode_name(trimBlanksAndControls(copy(p, addrAt, addrEnd - addrAt))) + QStringLiteral("&start=0");
    if (!address.contains(QLatin1String("http")))
        address.prepend(QStringLiteral("https:"));
    return address;
}

bool namesAHost(const QString& address)
{
    return !QUrl(address).host().isEmpty();
}

}  // namespace lumetta
