#pragma once

#include <QByteArray>
#include <QList>
#include <mutex>

#include "support/test_socket.h"

namespace lumetta::test {

// A plain-HTTP proxy on 127.0.0.1 that demands a Basic login. It opens
// CONNECT tunnels and forwards absolute-form requests ("GET http://...") to
// 127.0.0.1 only, so nothing leaves the machine.
class TestConnectProxy {
public:
    TestConnectProxy(const QByteArray& username, const QByteArray& password);
    ~TestConnectProxy();
    TestConnectProxy(const TestConnectProxy&) = delete;
    TestConnectProxy& operator=(const TestConnectProxy&) = delete;

    int port() const { return acceptor_.port(); }
    int connectionCount() const { return acceptor_.connectionCount(); }
    // Requests let through, and requests refused for a missing or wrong login.
    int passedCount() const;
    int refusedCount() const;
    // The Proxy-Authorization value of each request, in order; empty for a
    // request that came without one.
    QList<QByteArray> loginsSeen() const;

private:
    void serve(ServerConnection& client);
    void relay(ServerConnection& client, int target);

    QByteArray expectedLogin_;

    mutable std::mutex mutex_;
    int passed_ = 0;
    int refused_ = 0;
    QList<QByteArray> logins_;
    LoopbackAcceptor acceptor_;
};

}  // namespace lumetta::test
