#pragma once

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>
#include <openssl/ssl.h>

namespace lumetta::test {

// Wakes every wait of a test server when it shuts down.
class WakeUp {
public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;
    void fire();
    int fd() const { return fd_; }

private:
    int fd_;
};

// A listening TCP socket on 127.0.0.1, on `port` or (0) one the system chose.
class LoopbackListener {
public:
    explicit LoopbackListener(int port = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int port() const { return port_; }
    // The next connection; -1 once `wake` has fired.
    int accept(const WakeUp& wake);

private:
    int fd_;
    int port_ = 0;
};

// A TCP connection to 127.0.0.1:port; -1 when refused.
int connectLoopback(int port);

// A server's TLS set-up from a PEM certificate and key.
SSL_CTX* newServerTls(const QByteArray& certificatePem, const QByteArray& keyPem);

// One accepted connection, plain or TLS. Blocking; shutting its socket down
// from another thread (shutdownSocket) ends any wait on it.
class ServerConnection {
public:
    // tls null: plain TCP. Owns fd.
    ServerConnection(int fd, SSL_CTX* tls);
    // Closes, with a TLS close_notify unless reset() was called.
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    bool handshake();
    // Everything up to and including the blank line after a request head;
    // empty when the peer closed or sent no head. Bytes read past it are kept
    // for readSome.
    QByteArray readHead();
    qint64 readSome(char* buffer, qint64 size);
    // The bytes readHead read past the head, taken out.
    QByteArray takePending() { return std::exchange(pending_, {}); }
    bool writeAll(const char* data, qint64 size);
    bool writeAll(const QByteArray& bytes) { return writeAll(bytes.constData(), bytes.size()); }
    // Waits up to `time` for the peer to hang up (or send anything) or for
    // `wake`. True when the peer or the server is gone.
    bool waitForPeerToLeave(std::chrono::milliseconds time, const WakeUp& wake);
    // Ends the connection with a TCP reset.
    void reset();
    int fd() const { return fd_; }

private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool reset_ = false;
    QByteArray pending_;
};

// Holds one connection to a fixed rate, as servers that limit each
// connection do: before each piece the sender waits (asleep, not spinning)
// until the bytes sent so far are due.
class ConnectionPace {
public:
    // 0: no limit.
    explicit ConnectionPace(qint64 bytesPerSecond);
    bool limited() const { return bytesPerSecond_ > 0; }
    // Waits until `sent` bytes may have gone out; false when the peer or the
    // server went away meanwhile.
    bool waitTurn(ServerConnection& connection, qint64 sent, const WakeUp& wake) const;

private:
    qint64 bytesPerSecond_;
    std::chrono::steady_clock::time_point start_;
};

// Accepts connections on 127.0.0.1 and serves each on a thread of its own,
// plain or (with a TLS set-up) TLS. stop() wakes every wait, shuts every
// open connection down and joins every thread; an owner calls it first in
// its destructor, before anything its serve function uses goes away.
class LoopbackAcceptor {
public:
    using Serve = std::function<void(ServerConnection& connection)>;

    explicit LoopbackAcceptor(int port = 0) : listener_(port) {}
    ~LoopbackAcceptor() { stop(); }
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    // tls null: plain TCP. Not owned.
    void start(SSL_CTX* tls, Serve serve);
    void stop();

    int port() const { return listener_.port(); }
    // Fires when the acceptor stops: a serve function waits on it too.
    const WakeUp& wake() const { return wake_; }
    int connectionCount() const;
    // Waits until every connection so far has been served and closed.
    void waitUntilIdle() const;

private:
    void acceptLoop();
    void serveOne(int fd);

    LoopbackListener listener_;
    WakeUp wake_;
    SSL_CTX* tls_ = nullptr;
    Serve serve_;

    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    int connections_ = 0;
    std::set<int> openFds_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace lumetta::test
