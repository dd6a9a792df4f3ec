/*
 * Decides what counts as a link. Clipboard text gets a strict prefix rule. Dropped or pasted data
 * gets a parsed-URL check, applied to each listed address before any plain text.
 */
#include "intake/clipboard_rule.h"

#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace lumetta {

bool isClipboardLink(const QString& text)
{
    constexpr int kMaxLength = 254;
    return !text.isEmpty() && text.size() <= kMaxLength && text.startsWith(QLatin1String("http://"));
}

QString webLink(const QString& text)
{
    const QString link = text.trimmed();
    // An inner space means several words, so the text is refused rather than split.
    if (link.isEmpty() || std::any_of(link.begin(), link.end(), [](QChar c) { return c.isSpace(); }))
        return {};
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return link;
}

QStringList webLinks(const QMimeData& data)
{
    QStringList links;
    for (const QUrl& url : data.urls()) {
        // Encoded, as the browser's address bar copies it: a blank in the
        // address stays "%20" and the link stays one word.
        const QString link = webLink(url.toString(QUrl::FullyEncoded));
        if (!link.isEmpty())
            links.append(link);
    }
    // The plain text is read only when none of the listed addresses passed.
    if (links.isEmpty() && data.hasText()) {
        const QString link = webLink(data.text());
        if (!link.isEmpty())
            links.append(link);
    }
    return links;
}

}  // namespace lumetta
