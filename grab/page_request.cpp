/*
 * Builds what a video page request is sent with: its address moved to https, and options carrying
 * the site's user agent and cookie line.
 */
#include "grab/page_request.h"

#include "intake/sites.h"

namespace lumetta {

QString pageCookieLine()
{
    return QStringLiteral("Cookie: pp=1; domain=.") + sites::domain::kLumetta
        + QStringLiteral("; path=/; expires=Tue, 15-Jan-2020 04:09:40 GMT");
}

QString pageAddress(const QString& link)
{
    const QLatin1String plain("http://");
    const QString secure = QStringLiteral("https://");
    if (link.startsWith(plain, Qt::CaseInsensitive))
        return secure + link.mid(plain.size());
    if (!link.contains(QLatin1String("://")))
        return secure + link;
    return link;
}

HttpOptions pageRequestOptions(const HttpOptions& base)
{
    HttpOptions options = base;
    options.userAgent = kPageUserAgent;
    options.headerLines.append(pageCookieLine());
    return options;
}

}  // namespace lumetta
