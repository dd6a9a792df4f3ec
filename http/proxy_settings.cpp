#include "http/proxy_settings.h"

#include "http/http_error.h"
#include "http/http_options.h"

namespace lumetta {

namespace {

constexpr int kMaxPort = 65535;

// A host name or address only: anything that could turn the text into a
// different URL (a scheme, credentials, a path) is refused rather than
// guessed at.
bool isPlainHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host) {
        if (c.unicode() <= 32 || c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('?')
            || c == QLatin1Char('#') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

int parsePort(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return 0;
    int port = 0;
    for (QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        port = port * 10 + (c.unicode() - '0');
    }
    return port >= 1 && port <= kMaxPort ? port : 0;
}

}  // namespace

QByteArray proxyUrl(const ProxySettings& proxy)
{
    const QString host = proxy.server.trimmed();
    if (!isPlainHost(host)) {
        throw HttpError(HttpError::Kind::Proxy,
                        QStringLiteral("The proxy server \"%1\" is not a host name or address").arg(host));
    }
    const int port = parsePort(proxy.port);
    if (port == 0) {
        throw HttpError(HttpError::Kind::Proxy,
                        QStringLiteral("The proxy port \"%1\" is not a number from 1 to 65535")
                            .arg(proxy.port.trimmed()));
    }
    // A bare IPv6 address needs its brackets inside a URL.
    const bool bareIpv6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    const QString shownHost = bareIpv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("http://%1:%2").arg(shownHost).arg(port).toUtf8();
}

void set_proxy(HttpOptions& options, const ProxySettings& proxy)
{
    options.proxy = proxy;
}

}  // namespace lumetta
