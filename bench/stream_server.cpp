/*
 * Implements the bench stream server. The constructor maps a Counts block shared with a forked
 * child. That child opens a loopback listener, writes its port back through a pipe and serves each
 * accepted connection on a detached thread. partFor chooses the part of the body from each
 * request's Range head. serve writes that part from one prebuilt piece, while Serving and serve
 * update the shared counters the parent reads. The destructor ends the child and unmaps the
 * counters.
 */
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
// What a connection held to a rate sends at a time, so that it flows evenly.
constexpr qint64 kPacedPiece = 16 * 1024;

// The inclusive byte span of the body to send, and the head that announces it.
struct Served {
    qint64 from = 0;
    qint64 last = 0;
    QByteArray head;
};

// The part a request asks for, with the head that announces it.
Served partFor(const QByteArray& request, qint64 bodyBytes)
{
    const std::optional<test::AskedRange> asked = test::askedRange(test::parseRequestHead(request));
    // The default is the whole body with a 200; a range starting at or past the end also gets the
    // whole body.
    Served served{0, bodyBytes - 1, "HTTP/1.1 200 OK\r\n"};
    if (asked && asked->first < bodyBytes) {
        served.from = asked->first;
        // An open range (last < 0) runs to the end, and a longer one is cut there: bytes=100- of a
        // 1000-byte body serves bytes 100 to 999.
        served.last = asked->last < 0 ? bodyBytes - 1 : std::min(asked->last, bodyBytes - 1);
        served.head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(served.from) + '-'
            + QByteArray::number(served.last) + '/' + QByteArray::number(bodyBytes) + "\r\n";
    }
    // Connection: close gives each request its own connection, so one head is read per connection.
    served.head += "Content-Type: video/x-flv\r\nETag: \"stream\"\r\nContent-Length: "
        + QByteArray::number(served.last - served.from + 1) + "\r\nConnection: close\r\n\r\n";
    return served;
}

// Counts a request while it is served: from its head to the end of its
// answer or its client's hanging up.
class Serving {
public:
    explicit Serving(StreamServer::Counts& counts) : counts_(counts)
    {
        const int open = ++counts_.open;
        ++counts_.requests;
        // most is raised to open unless another thread raised it higher. compare_exchange_weak
        // reloads most on failure, and the loop ends once most is at least open.
        for (int most = counts_.most; open > most && !counts_.most.compare_exchange_weak(most, open);) {
        }
    }
    ~Serving() { --counts_.open; }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

private:
    StreamServer::Counts& counts_;
};

void serve(test::ServerConnection& connection, const QByteArray& piece, qint64 bodyBytes, qint64 bytesPerSecond,
           const test::WakeUp& never, StreamServer::Counts& counts)
{
    // A failed handshake or an empty head ends the connection without counting a request.
    const QByteArray request = connection.handshake() ? connection.readHead() : QByteArray();
    if (request.isEmpty())
        return;
    const Serving serving(counts);
    const Served served = partFor(request, bodyBytes);
    if (!connection.writeAll(served.head))
        return;
    const test::ConnectionPace pace(bytesPerSecond);
    // Paced connections send 16 KiB at a time so that the waits even out; unpaced ones send up to
    // a whole piece.
    const qint64 most = pace.limited() ? kPacedPiece : kPiece;
    for (qint64 at = served.from; at <= served.last;) {
        if (!pace.waitTurn(connection, at - served.from, never))
            return;
        // count stops at the end of the piece so a write never runs past the buffer. At 1.5 MiB
        // with 1 MiB pieces, inPiece is 0.5 MiB and at most 0.5 MiB is written.
        const qint64 inPiece = at % kPiece;
        const qint64 count = std::min({most, kPiece - inPiece, served.last + 1 - at});
        if (!connection.writeAll(piece.constData() + inPiece, count))
            return;
        // Bytes are counted only after a complete write.
        counts.sent += count;
        at += count;
    }
}

[[noreturn]] void runServer(int portPipe, bool tls, qint64 bodyBytes, qint64 bytesPerSecond,
                            StreamServer::Counts* counts)
{
    // A client that hangs up mid-body (a download cut short, a range taken
    // over) must end that connection only, not the server: TLS writes go
    // through write(2), which would raise SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* context = nullptr;
    if (tls) {
        const test::TestCertificates& certificates = test::testCertificates();
        context = test::newServerTls(certificates.server.certificate, certificates.server.key);
    }
    const QByteArray piece = StreamServer::bodyBytes(0, kPiece);
    test::LoopbackListener listener;
    test::WakeUp never;
    const int port = listener.port();
    // The parent blocks reading this port. If the write fails the child exits, and the parent gets
    // no port.
    if (::write(portPipe, &port, sizeof port) != sizeof port)
        ::_exit(1);
    ::close(portPipe);
    for (;;) {
        const int fd = listener.accept(never);
        if (fd < 0)
            ::_exit(1);
        // piece and never live in runServer's frame, which never returns, so the detached threads'
        // references stay valid.
        std::thread([=, &piece, &never] {
            test::ServerConnection connection(fd, context);
            serve(connection, piece, bodyBytes, bytesPerSecond, never, *counts);
        }).detach();
    }
}

}  // namespace

QByteArray StreamServer::bodyBytes(qint64 offset, qint64 count)
{
    // This buffer is built once, on first use. The server makes its buffer through this same
    // function, so checked and sent bytes come from one pattern.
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

StreamServer::StreamServer(bool tls, qint64 bodyBytes, qint64 bytesPerSecond)
{
    if (tls)
        test::testCertificates();  // made here, so that both processes have them
    void* shared = ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return;
    // Counts is placed in the shared mapping so the parent sees the child's atomics. If the
    // mapping fails, shared_ stays null and the getters return 0.
    shared_ = new (shared) Counts;
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    pid_ = ::fork();
    // The child never returns from runServer.
    if (pid_ == 0) {
        ::close(fds[0]);
        runServer(fds[1], tls, bodyBytes, bytesPerSecond, shared_);
    }
    ::close(fds[1]);
    int port = 0;
    // running() turns true only once the child has written a nonzero port.
    if (pid_ > 0 && ::read(fds[0], &port, sizeof port) == sizeof port)
        port_ = port;
    ::close(fds[0]);
}

StreamServer::~StreamServer()
{
    // SIGTERM ends the child along with its detached threads, and waitpid reaps it before the
    // counters are unmapped.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (shared_)
        ::munmap(shared_, sizeof(Counts));
}

void StreamServer::resetCounts()
{
    if (!shared_)
        return;
    // most restarts from the requests still open, not from zero, so those stay counted.
    shared_->most = shared_->open.load();
    shared_->requests = 0;
}

}  // namespace lumetta::bench
