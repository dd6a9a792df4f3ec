#include "bench/stream_server.h"

#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/test_certificates.h"
#include "support/test_http_server.h"
#include "support/test_socket.h"

namespace lumetta::bench {

namespace {

constexpr qint64 kPiece = StreamServer::kPieceBytes;

// The N of "Range: bytes=N-" in a request head; 0 for none.
qint64 rangeStart(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("range: bytes=") && trimmed.endsWith('-'))
            return trimmed.mid(13, trimmed.size() - 14).toLongLong();
    }
    return 0;
}

void serve(int fd, SSL_CTX* tls, const QByteArray& piece, qint64 bodyBytes, std::atomic<qint64>& counted)
{
    test::ServerConnection connection(fd, tls);
    const QByteArray request = connection.handshake() ? connection.readHead() : QByteArray();
    if (request.isEmpty())
        return;
    const qint64 from = std::clamp<qint64>(rangeStart(request), 0, bodyBytes);
    QByteArray head = from > 0 ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + '-'
                                     + QByteArray::number(bodyBytes - 1) + '/' + QByteArray::number(bodyBytes) + "\r\n"
                               : QByteArray("HTTP/1.1 200 OK\r\n");
    head += "Content-Type: video/x-flv\r\nETag: \"stream\"\r\nContent-Length: " + QByteArray::number(bodyBytes - from)
        + "\r\nConnection: close\r\n\r\n";
    if (!connection.writeAll(head))
        return;
    for (qint64 at = from; at < bodyBytes;) {
        const qint64 inPiece = at % kPiece;
        const qint64 count = std::min<qint64>(kPiece - inPiece, bodyBytes - at);
        if (!connection.writeAll(piece.constData() + inPiece, count))
            return;
        counted += count;
        at += count;
    }
}

[[noreturn]] void runServer(int portPipe, bool tls, qint64 bodyBytes, std::atomic<qint64>* counted)
{
    SSL_CTX* context = nullptr;
    if (tls) {
        const test::TestCertificates& certificates = test::testCertificates();
        context = test::newServerTls(certificates.server.certificate, certificates.server.key);
    }
    const QByteArray piece = StreamServer::bodyBytes(0, kPiece);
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
        std::thread([fd, context, &piece, bodyBytes, counted] { serve(fd, context, piece, bodyBytes, *counted); })
            .detach();
    }
}

}  // namespace

QByteArray StreamServer::bodyBytes(qint64 offset, qint64 count)
{
    static const QByteArray piece = test::patternBytes(0, kPiece);
    QByteArray bytes;
    bytes.reserve(qsizetype(count));
    for (qint64 at = offset; at < offset + count;) {
        const qint64 inPiece = at % kPiece;
        const qint64 take = std::min(kPiece - inPiece, offset + count - at);
        bytes.append(piece.constData() + inPiece, qsizetype(take));
        at += take;
    }
    return bytes;
}

StreamServer::StreamServer(bool tls, qint64 bodyBytes)
{
    if (tls)
        test::testCertificates();  // made here, so that both processes have them
    void* shared = ::mmap(nullptr, sizeof(std::atomic<qint64>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return;
    sent_ = new (shared) std::atomic<qint64>(0);
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        runServer(fds[1], tls, bodyBytes, sent_);
    }
    ::close(fds[1]);
    int port = 0;
    if (pid_ > 0 && ::read(fds[0], &port, sizeof port) == sizeof port)
        port_ = port;
    ::close(fds[0]);
}

StreamServer::~StreamServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (sent_)
        ::munmap(sent_, sizeof(std::atomic<qint64>));
}

}  // namespace lumetta::bench
