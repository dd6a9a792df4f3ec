#pragma once

#include <QString>

#include "http/http_options.h"

namespace lumetta {

// The primary site's user agent for video pages.
inline const QString kPageUserAgent =
    QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:19.0) Gecko/20100101 Firefox/19.0");

// The raw cookie line every page request carries, sent as written.
QString pageCookieLine();

// The address a video page is requested from: the link, over https when it
// says http or names no scheme. The site answers plain http with a redirect
// to its https page, and libcurl keeps a raw cookie line to the first host
// and port, so over http the cookie would not reach the page.
QString pageAddress(const QString& link);

// What a page request is sent with: `base` (time-outs, proxy) with the
// site's user agent and the cookie line.
HttpOptions pageRequestOptions(const HttpOptions& base);

}  // namespace lumetta
