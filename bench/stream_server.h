#pragma once

#include <QByteArray>
#include <atomic>
#include <sys/types.h>

namespace lumetta::bench {

// A loopback server in a process of its own, so that its work is counted
// neither to the download engine nor to the tools it is compared with: every
// request gets `bodyBytes` bytes with a Content-Length, sent from one buffer
// made once (byte i of the body is byte i mod kPieceBytes of that buffer),
// or with "Range: bytes=N-" / "bytes=N-M" those bytes (206). The body never
// changes: one ETag. With a rate, the server holds each connection to it, as
// video servers that limit every connection do.
class StreamServer {
public:
    // tls: HTTPS with the test CA's server certificate; else plain HTTP.
    // bytesPerSecond: each connection's limit; 0 none.
    // Forks: call before the process starts any thread.
    StreamServer(bool tls, qint64 bodyBytes, qint64 bytesPerSecond = 0);
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    // Body bytes handed to connections so far, over all requests.
    qint64 bytesSent() const { return shared_ ? shared_->sent.load() : 0; }
    // The most requests served at once (from a request's head to the end of
    // its answer or its client's hanging up), and all requests, since the
    // last reset.
    int mostAtOnce() const { return shared_ ? shared_->most.load() : 0; }
    int requests() const { return shared_ ? shared_->requests.load() : 0; }
    void resetCounts();

    static constexpr qint64 kPieceBytes = 1024 * 1024;
    // The body's bytes from `offset` on, `count` of them, as the server sends them.
    static QByteArray bodyBytes(qint64 offset, qint64 count);

    // What the server's process counts, in memory shared with this one.
    struct Counts {
        std::atomic<qint64> sent{0};
        std::atomic<int> open{0};
        std::atomic<int> most{0};
        std::atomic<int> requests{0};
    };

private:
    pid_t pid_ = -1;
    int port_ = 0;
    Counts* shared_ = nullptr;
};

}  // namespace lumetta::bench
