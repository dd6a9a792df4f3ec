#pragma once

#include <QByteArray>
#include <chrono>
#include <utility>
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

// A listening TCP socket on 127.0.0.1, on a port the system chose.
class LoopbackListener {
public:
    LoopbackListener();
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

}  // namespace lumetta::test
