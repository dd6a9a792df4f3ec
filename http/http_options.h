#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>

#include "http/proxy_settings.h"

namespace lumetta {

namespace http {

// A connection (name look-up, TCP and TLS handshake) that takes longer fails.
constexpr std::chrono::milliseconds kConnectTimeout{30'000};
// A request that receives no byte for this long fails ("Operation too slow").
// There is deliberately no limit on a whole transfer: a large download on a
// slow line may take hours.
constexpr std::chrono::seconds kStallTime{60};
// Redirects followed before a request fails; a redirect loop ends here.
constexpr long kMaxRedirects = 10;
// A page text larger than this fails instead of growing without bound.
constexpr qint64 kMaxPageBytes = 16 * 1024 * 1024;
// libcurl's receive buffer for a download, as the curl command line has it:
// larger reads than libcurl's 16 KiB, so fewer calls into the kernel and
// into the file for a body that may run to gigabytes.
constexpr long kDownloadBufferBytes = 100 * 1024;

}  // namespace http

// What one request is sent with. Every request uses its own copy; nothing
// here is shared between requests.
struct HttpOptions {
    // Empty: no User-Agent header is sent.
    QString userAgent;
    // Extra header lines, each sent exactly as written ("Cookie: pp=1; ...").
    QStringList headerLines;
    // Set through set_proxy. Disabled means a direct connection, whatever
    // http_proxy/https_proxy say in the environment.
    ProxySettings proxy;
    std::chrono::milliseconds connectTimeout = http::kConnectTimeout;
    // Whole seconds, at least 1: libcurl's stall check counts in seconds and
    // averages over a few of them, so a stall ends a request a few seconds
    // after this time.
    std::chrono::seconds stallTime = http::kStallTime;
    // http::getText only.
    qint64 maxPageBytes = http::kMaxPageBytes;
    // When set and it turns true, the request ends within about a second
    // with HttpError(Kind::Stopped), even while the server sends nothing.
    const std::atomic<bool>* stop = nullptr;
    // libcurl's CURLOPT_CONNECT_TO entries, "host:port:connect-host:connect-port":
    // the request goes to another address while the URL, the Host header, SNI
    // and the certificate check keep the URL's name. Used by tests.
    QStringList connectTo;
};

// The one place where the user's proxy settings reach a request: every page,
// probe and download request passes through it before it is made.
void set_proxy(HttpOptions& options, const ProxySettings& proxy);

}  // namespace lumetta
