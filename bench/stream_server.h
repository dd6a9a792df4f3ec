#pragma once

#include <QByteArray>
#include <sys/types.h>

namespace lumetta::bench {

// A loopback server in a process of its own, so that its work is counted
// neither to the download engine nor to curl: every request gets `bodyBytes`
// bytes with a Content-Length, sent from one buffer made once.
class StreamServer {
public:
    // tls: HTTPS with the test CA's server certificate; else plain HTTP.
    // Forks: call before the process starts any thread.
    StreamServer(bool tls, qint64 bodyBytes);
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace lumetta::bench
