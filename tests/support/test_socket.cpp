/*
 * Blocking socket plumbing for the test servers: a listener bound to loopback, a connection
 * wrapper that optionally speaks TLS through OpenSSL, rate pacing, and an acceptor that runs one
 * thread per connection. An eventfd WakeUp is polled alongside accepts, relays and peer waits so
 * that stop() can interrupt them. stop() fires it, joins the acceptor, shuts down the descriptors
 * still open so that blocked reads return, and joins the workers. openFds_, the connection count
 * and the worker list share mutex_. idle_ lets a test wait until every connection has closed.
 */
#include "support/test_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumetta::test {

namespace {

// A head that grows past this makes readHead give up and return empty.
constexpr qsizetype kMaxHead = 64 * 1024;

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

// Nothing ever reads the eventfd back, so after one fire it stays readable. That one fire wakes
// every current and later poll on it.
WakeUp::WakeUp() : fd_(::eventfd(0, EFD_CLOEXEC))
{
    if (fd_ < 0)
        throw std::runtime_error("eventfd");
}

WakeUp::~WakeUp()
{
    ::close(fd_);
}

// The write result is ignored, because the counter only needs to be nonzero.
void WakeUp::fire()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

LoopbackListener::LoopbackListener(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address = loopback(port);
    // A fixed port is taken again by the next test at once, whatever its
    // last connections still wait for.
    const int reuse = 1;
    if (fd_ >= 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd_, 64) != 0)
        throw std::runtime_error("listen on 127.0.0.1");
    // With port 0 the system chooses the port, and getsockname reads it back into port_.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    ::close(fd_);
}

// Waits on both the listener and the wake-up. A poll error such as EINTR, or a failed accept,
// retries the wait. A fired wake-up returns -1 even when a connection is also waiting.
int LoopbackListener::accept(const WakeUp& wake)
{
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake.fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents != 0)
            return -1;
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            return connection;
    }
}

// Returns a connected descriptor that the caller must close, or -1.
int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The certificate and key are read from memory. SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey
// take their own references, so the local objects are freed on every path. On any failure the
// context is freed and an exception is thrown.
SSL_CTX* newServerTls(const QByteArray& certificatePem, const QByteArray& keyPem)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    BIO* certBio = BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool ok = context != nullptr && cert != nullptr && key != nullptr
        && SSL_CTX_use_certificate(context, cert) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    if (!ok) {
        SSL_CTX_free(context);
        throw std::runtime_error("server TLS set-up");
    }
    return context;
}

// Takes ownership of fd. When a context is given, a TLS session is bound to the descriptor, and
// handshake() runs the TLS accept later.
ServerConnection::ServerConnection(int fd, SSL_CTX* tls) : fd_(fd)
{
    if (tls != nullptr) {
        ssl_ = SSL_new(tls);
        SSL_set_fd(ssl_, fd_);
    }
}

// close_notify is skipped once the connection is marked reset by a failed handshake, a failed TLS
// write or reset().
ServerConnection::~ServerConnection()
{
    if (ssl_ != nullptr) {
        if (!reset_)
            SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
    ::close(fd_);
}

bool ServerConnection::handshake()
{
    if (ssl_ == nullptr)
        return true;
    const bool ok = SSL_accept(ssl_) == 1;
    if (!ok) {
        // A client that refused our certificate: nothing more to say to it.
        ERR_clear_error();
        reset_ = true;
    }
    return ok;
}

// Serves bytes left over from readHead before reading the socket, so the caller sees the stream in
// order. End of stream and errors both return 0.
qint64 ServerConnection::readSome(char* buffer, qint64 size)
{
    if (!pending_.isEmpty()) {
        const qint64 taken = std::min<qint64>(size, pending_.size());
        memcpy(buffer, pending_.constData(), size_t(taken));
        pending_.remove(0, qsizetype(taken));
        return taken;
    }
    if (ssl_ != nullptr) {
        // The size is capped so that it fits SSL_read's int parameter.
        const int read = SSL_read(ssl_, buffer, int(std::min<qint64>(size, 1 << 30)));
        if (read <= 0)
            ERR_clear_error();
        return read > 0 ? read : 0;
    }
    const ssize_t read = ::recv(fd_, buffer, size_t(size), 0);
    return read > 0 ? read : 0;
}

// Reads until the blank line that ends a head, and keeps anything past it in pending_. If one read
// brings "GET / HTTP/1.1\r\n\r\nabc", the head ends after the blank line and "abc" stays pending.
// Returns empty if the peer closes first or the head grows past kMaxHead.
QByteArray ServerConnection::readHead()
{
    QByteArray head = pending_;
    pending_.clear();
    char buffer[4096];
    for (;;) {
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end >= 0) {
            pending_ = head.mid(end + 4);
            return head.left(end + 4);
        }
        if (head.size() > kMaxHead)
            return {};
        const qint64 read = readSome(buffer, sizeof buffer);
        if (read <= 0)
            return {};
        head.append(buffer, qsizetype(read));
    }
}

bool ServerConnection::writeAll(const char* data, qint64 size)
{
    while (size > 0) {
        qint64 written = 0;
        if (ssl_ != nullptr) {
            const int result = SSL_write(ssl_, data, int(std::min<qint64>(size, 1 << 30)));
            if (result <= 0) {
                ERR_clear_error();
                reset_ = true;  // no close_notify on a broken connection
                return false;
            }
            written = result;
        } else {
            const ssize_t result = ::send(fd_, data, size_t(size), MSG_NOSIGNAL);
            if (result <= 0)
                return false;
            written = result;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Returns false only after the full time passes with nothing happening. Buffered data, readable
// input, a hangup, the wake-up or a poll error all return true. Bytes already buffered here or
// inside OpenSSL count as activity without polling, because poll cannot see them.
bool ServerConnection::waitForPeerToLeave(std::chrono::milliseconds time, const WakeUp& wake)
{
    if (!pending_.isEmpty() || (ssl_ != nullptr && SSL_pending(ssl_) > 0))
        return true;
    pollfd fds[2] = {{fd_, POLLIN | POLLRDHUP, 0}, {wake.fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, int(time.count()));
    return ready != 0;
}

// SO_LINGER with a zero timeout makes the close in the destructor send a reset instead of an
// orderly end.
void ServerConnection::reset()
{
    reset_ = true;
    const linger abortive{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

ConnectionPace::ConnectionPace(qint64 bytesPerSecond)
    : bytesPerSecond_(bytesPerSecond), start_(std::chrono::steady_clock::now())
{
}

// Each byte has a due time measured from start_. At 1000 bytes per second, after 500 bytes the
// next piece is due 500 ms after start. A rate of zero or less means no limit. The wait returns
// false if the peer acts or the server stops.
bool ConnectionPace::waitTurn(ServerConnection& connection, qint64 sent, const WakeUp& wake) const
{
    if (bytesPerSecond_ <= 0)
        return true;
    const auto due = start_ + std::chrono::microseconds(sent * 1'000'000 / bytesPerSecond_);
    // Rounded up, so a wait of part of a millisecond waits 1 ms instead of none.
    const auto early = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    return early.count() <= 0 || !connection.waitForPeerToLeave(early, wake);
}

// The context and callback are stored before the thread starts, because the thread reads them.
void LoopbackAcceptor::start(SSL_CTX* tls, Serve serve)
{
    tls_ = tls;
    serve_ = std::move(serve);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// Returns at once if the acceptor was never started or has already stopped. The order matters.
// Joining the acceptor first means no new worker appears. Shutting down the open sockets then
// makes blocked reads return, and only after that are the workers joined.
void LoopbackAcceptor::stop()
{
    if (!acceptor_.joinable())
        return;
    wake_.fire();
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

int LoopbackAcceptor::connectionCount() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

// Woken by each worker as its descriptor leaves openFds_.
void LoopbackAcceptor::waitUntilIdle() const
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return openFds_.empty(); });
}

void LoopbackAcceptor::acceptLoop()
{
    for (;;) {
        const int fd = listener_.accept(wake_);
        if (fd < 0)
            return;
        std::lock_guard lock(mutex_);
        ++connections_;
        // The descriptor enters the set before its worker starts, so the worker's erase always
        // finds it.
        openFds_.insert(fd);
        workers_.emplace_back([this, fd] { serveOne(fd); });
    }
}

void LoopbackAcceptor::serveOne(int fd)
{
    // The connection owns fd and closes it when this function returns, after the lock below is
    // released.
    ServerConnection connection(fd, tls_);
    serve_(connection);
    // The descriptor leaves the set before it is closed, so that stop()
    // never shuts down a number already reused.
    std::lock_guard lock(mutex_);
    openFds_.erase(fd);
    idle_.notify_all();
}

}  // namespace lumetta::test
