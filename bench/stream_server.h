#pragma once

#include <QByteArray>
#include <atomic>
#include <sys/types.h>

namespace lumetta::bench {

// A loopback server in a process of its own, so that its work is counted
// neither to the download engine nor to curl: every request gets `bodyBytes`
// bytes with a Content-Length, sent from one buffer made once (byte i of the
// body is byte i mod kPieceBytes of that buffer), or with "Range: bytes=N-"
// the bytes from N on (206). The body never changes: one ETag.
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
    // Body bytes handed to connections so far, over all requests.
    qint64 bytesSent() const { return sent_ ? sent_->load() : 0; }

    static constexpr qint64 kPieceBytes = 1024 * 1024;
    // The body's bytes from `offset` on, `count` of them, as the server sends them.
    static QByteArray bodyBytes(qint64 offset, qint64 count);

private:
    pid_t pid_ = -1;
    int port_ = 0;
    // Shared with the server's process.
    std::atomic<qint64>* sent_ = nullptr;
};

}  // namespace lumetta::bench
