/*
 * Runs a local HTTP proxy that checks each request's Proxy-Authorization header against one Basic
 * login and relays permitted traffic to a loopback port. The acceptor hands each accepted
 * connection to serve on its own worker thread. serve reads one request head, records its login,
 * and then either refuses it with 407, rejects a target that is not loopback with 403, or connects
 * to the target. A CONNECT request gets a 200 and raw relaying. An absolute-form request is
 * rewritten to origin form and sent on before relaying. The counters and the login list share
 * mutex_ because workers run alongside the test thread.
 */
#include "support/test_connect_proxy.h"

#include <QList>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumetta::test {

namespace {

// Sent when the login is missing or wrong. sizeof includes the terminating null, so callers
// subtract one from it.
constexpr char kRefusal[] =
    "HTTP/1.1 407 Proxy Authentication Required\r\n"
    "Proxy-Authenticate: Basic realm=\"test proxy\"\r\n"
    "Content-Length: 0\r\n"
    "Connection: close\r\n\r\n";
constexpr char kTunnelOpen[] = "HTTP/1.1 200 Connection established\r\n\r\n";
constexpr char kBadTarget[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// "host:port" of a CONNECT or the authority of an absolute URL, when it is
// this machine; else 0.
int loopbackPort(const QByteArray& authority)
{
    // Splits at the last colon, so "localhost:8080" gives host "localhost" and port 8080. With no
    // colon, left(-1) returns the whole array, and the colon check below rejects it. A port that
    // is not a number makes toInt return 0, which callers treat as refusal.
    const qsizetype colon = authority.lastIndexOf(':');
    const QByteArray host = authority.left(colon);
    if (colon < 0 || (host != "127.0.0.1" && host != "localhost"))
        return 0;
    return authority.mid(colon + 1).toInt();
}

// Loops because send may write only part of the data. MSG_NOSIGNAL turns a closed peer into a
// failed send instead of SIGPIPE. An error or a zero-byte send returns false.
bool sendAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

}  // namespace

// The expected value is the whole header value. For example, user "u" and password "p" give "Basic
// dTpw", the base64 of "u:p". The acceptor gets no TLS context, so the proxy speaks plain TCP.
TestConnectProxy::TestConnectProxy(const QByteArray& username, const QByteArray& password)
    : expectedLogin_("Basic " + (username + ':' + password).toBase64())
{
    acceptor_.start(nullptr, [this](ServerConnection& client) { serve(client); });
}

// Stopping joins every worker, so no call to serve is still running while this object's members
// are destroyed.
TestConnectProxy::~TestConnectProxy()
{
    acceptor_.stop();
}

int TestConnectProxy::passedCount() const
{
    std::lock_guard lock(mutex_);
    return passed_;
}

int TestConnectProxy::refusedCount() const
{
    std::lock_guard lock(mutex_);
    return refused_;
}

QList<QByteArray> TestConnectProxy::loginsSeen() const
{
    std::lock_guard lock(mutex_);
    return logins_;
}

void TestConnectProxy::serve(ServerConnection& client)
{
    const QByteArray head = client.readHead();
    QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    QByteArray login;
    // Starts with the method only. The absolute-form branch below completes the request line,
    // because a CONNECT head is not forwarded.
    QByteArray forwardedHead = first.value(0) + ' ';
    const bool tunnel = first.value(0) == "CONNECT";
    QByteArray authority = first.value(1);
    if (!tunnel && authority.startsWith("http://")) {
        const QByteArray rest = authority.mid(7);
        const qsizetype slash = rest.indexOf('/');
        authority = rest.left(slash);
        forwardedHead += (slash < 0 ? QByteArray("/") : rest.mid(slash)) + ' ' + first.value(2) + "\r\n";
    }
    // Trimming drops each line's \r. Proxy-Authorization is kept for checking, and it and
    // Proxy-Connection are left out of the forwarded head. Blank lines are skipped here, and the
    // single terminating blank line is added after the loop.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.toLower().startsWith("proxy-authorization:"))
            login = line.mid(line.indexOf(':') + 1).trimmed();
        else if (!line.isEmpty() && !line.toLower().startsWith("proxy-connection:"))
            forwardedHead += line + "\r\n";
    }
    forwardedHead += "\r\n";

    const int targetPort = loopbackPort(authority);
    // An empty head means the client left, or readHead gave up on the head. Such a connection
    // records no login.
    if (!head.isEmpty()) {
        std::lock_guard lock(mutex_);
        logins_.append(login);
    }
    if (head.isEmpty()) {
        // the client left
    } else if (login != expectedLogin_) {
        {
            std::lock_guard lock(mutex_);
            ++refused_;
        }
        client.writeAll(kRefusal, qint64(sizeof kRefusal) - 1);
    } else if (targetPort == 0) {
        client.writeAll(kBadTarget, qint64(sizeof kBadTarget) - 1);
    } else {
        {
            std::lock_guard lock(mutex_);
            ++passed_;
        }
        // passed_ already counts this request even if the connect fails. In that case the client
        // gets no reply and is simply closed.
        const int target = connectLoopback(targetPort);
        if (target >= 0) {
            // A tunnel confirms to the client before relaying. A forwarded request first sends the
            // rewritten head to the target, and the relay then carries the answer back.
            const bool ready = tunnel ? client.writeAll(kTunnelOpen, qint64(sizeof kTunnelOpen) - 1)
                                      : sendAll(target, forwardedHead.constData(), forwardedHead.size());
            if (ready)
                relay(client, target);
            ::close(target);
        }
    }
}

void TestConnectProxy::relay(ServerConnection& client, int target)
{
    // readHead may already have buffered bytes the client sent after its head. They go to the
    // target first, or they would be lost.
    const QByteArray early = client.takePending();
    if (!sendAll(target, early.constData(), early.size()))
        return;
    char buffer[16 * 1024];
    for (;;) {
        // The third descriptor is the acceptor's wake-up, fired by stop(). A fired wake-up, a poll
        // error, or a closed or failing side ends the relay, and serve then closes the target.
        pollfd fds[3] = {{client.fd(), POLLIN, 0}, {target, POLLIN, 0}, {acceptor_.wake().fd(), POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || fds[2].revents != 0)
            return;
        if (fds[0].revents != 0) {
            const qint64 read = client.readSome(buffer, sizeof buffer);
            if (read <= 0 || !sendAll(target, buffer, read))
                return;
        }
        if (fds[1].revents != 0) {
            const ssize_t read = ::recv(target, buffer, sizeof buffer, 0);
            if (read <= 0 || !client.writeAll(buffer, read))
                return;
        }
    }
}

}  // namespace lumetta::test
