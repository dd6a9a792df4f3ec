#include "bench/stream_server.h"

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/test_certificates.h"
#include "support/test_http_server.h"
#include "support/test_socket.h"

namespace lumetta::bench {

namespace {

constexpr qint64 kPiece = 1024 * 1024;

void serve(int fd, SSL_CTX* tls, const QByteArray& piece, qint64 bodyBytes)
{
    test::ServerConnection connection(fd, tls);
    if (!connection.handshake() || connection.readHead().isEmpty())
        return;
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: "
        + QByteArray::number(bodyBytes) + "\r\nConnection: close\r\n\r\n";
    if (!connection.writeAll(head))
        return;
    for (qint64 sent = 0; sent < bodyBytes;) {
        const qint64 count = std::min<qint64>(piece.size(), bodyBytes - sent);
        if (!connection.writeAll(piece.constData(), count))
            return;
        sent += count;
    }
}

[[noreturn]] void runServer(int portPipe, bool tls, qint64 bodyBytes)
{
    SSL_CTX* context = nullptr;
    if (tls) {
        const test::TestCertificates& certificates = test::testCertificates();
        context = test::newServerTls(certificates.server.certificate, certificates.server.key);
    }
    const QByteArray piece = test::patternBytes(0, kPiece);
    test::LoopbackListener listener;
    test::WakeUp never;
    const int port = listener.port();
    if (::write(portPipe, &port, sizeof port) != sizeof port)
        ::_exit(1);
    ::close(portPipe);
    for (;;) {
        const int fd = listener.accept(never);
        if (fd < 0)
            ::_exit(1);
        std::thread([fd, context, &piece, bodyBytes] { serve(fd, context, piece, bodyBytes); }).detach();
    }
}

}  // namespace

StreamServer::StreamServer(bool tls, qint64 bodyBytes)
{
    if (tls)
        test::testCertificates();  // made here, so that both processes have them
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        runServer(fds[1], tls, bodyBytes);
    }
    ::close(fds[1]);
    int port = 0;
    if (pid_ > 0 && ::read(fds[0], &port, sizeof port) == sizeof port)
        port_ = port;
    ::close(fds[0]);
}

StreamServer::~StreamServer()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace lumetta::bench
