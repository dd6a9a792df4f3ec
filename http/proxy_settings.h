#pragma once

#include <QByteArray>
#include <QString>

namespace lumetta {

// The HTTP proxy as the proxy settings window holds it. The texts are the
// user's, unchecked until a request uses them.
struct ProxySettings {
    bool enabled = false;
    QString server;
    QString port;
    QString username;
    QString password;
};

// The proxy address libcurl takes, "http://host:port". Throws
// HttpError(Kind::Proxy) for settings that name no usable proxy (no server,
// a port that is no number from 1 to 65535), so that a request never falls
// back to a direct connection behind the user's back.
QByteArray proxyUrl(const ProxySettings& proxy);

}  // namespace lumetta
