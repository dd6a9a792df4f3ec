#pragma once

#include <QString>

namespace lumetta {

// The HTTP proxy that requests go through, as the proxy window shows it.
struct ProxySettings {
    bool enabled = false;
    QString server;
    QString port;
    QString username;
    QString password;
};

}  // namespace lumetta
