#include "launch/single_instance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

#include "app/version.h"
#include "launch/handoff_message.h"
#include "launch/peer_user.h"

namespace lumetta {

namespace {

using namespace std::chrono_literals;

// A start that finds the program starting up (or ending) tries again after this.
constexpr auto kRetryPause = 50ms;
// A connection that has not brought a whole message by then is dropped.
constexpr int kConnectionPatienceMs = 10'000;

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<sockaddr_un> socketAddress(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::copy(encoded.cbegin(), encoded.cend(), address.sun_path);
    return address;
}

// Waits until `fd` is ready for `events`; false when the deadline passed
// first or the connection broke.
bool waitUntilReady(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && (entry.revents & events);
    }
}

// One try at handing `message` to the program listening at `address`: true
// when it took it.
bool handOver(const sockaddr_un& address, uid_t user, const QByteArray& message, const QDeadlineTimer& deadline)
{
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return false;
    // No socket file, one left by a crash (refused), or a full backlog.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    // Addresses go to no other user's program.
    if (peerUser(socket.get()) != user)
        return false;

    for (qsizetype sent = 0; sent < message.size();) {
        if (!waitUntilReady(socket.get(), POLLOUT, deadline))
            return false;
        const ssize_t written = ::send(socket.get(), message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        sent += std::max<ssize_t>(written, 0);
    }
    for (;;) {
        if (!waitUntilReady(socket.get(), POLLIN, deadline))
            return false;
        char answer = 0;
        const ssize_t read = ::recv(socket.get(), &answer, 1, 0);
        if (read < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return read == 1 && answer == handoff::kAccepted;
    }
}

}  // namespace

QString SingleInstance::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::SingleInstance(QString folder, uid_t user, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), user_(user)
{
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::socketPath() const
{
    return folder_ + QStringLiteral("/" LUMETTA_EXECUTABLE ".socket");
}

QString SingleInstance::lockPath() const
{
    return folder_ + QStringLiteral("/" LUMETTA_EXECUTABLE ".lock");
}

SingleInstance::Claim SingleInstance::claim(const QStringList& links, std::chrono::milliseconds patience)
{
    // Without a folder of the user's own there is nothing to meet at: this
    // start runs alone rather than not at all.
    const std::optional<sockaddr_un> address = socketAddress(socketPath());
    if (folder_.isEmpty() || !address)
        return Claim::First;
    const QByteArray message = handoff::encode(links);
    const QDeadlineTimer deadline(patience);
    for (;;) {
        // A lock that cannot be had at all (no file, no locks there): run alone.
        if (takeLock() != Lock::Busy)
            return Claim::First;
        // The program holds the lock: it listens, or soon will, or is ending
        // (it lets go of the lock first).
        if (handOver(*address, user_, message, deadline))
            return Claim::HandedOver;
        if (deadline.hasExpired())
            return Claim::NoAnswer;
        std::this_thread::sleep_for(kRetryPause);
    }
}

SingleInstance::Lock SingleInstance::takeLock()
{
    const int lock = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return Lock::Unavailable;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lock);
        return held ? Lock::Busy : Lock::Unavailable;
    }
    lock_ = lock;
    return Lock::Held;
}

bool SingleInstance::listen()
{
    if (lock_ < 0 || server_)
        return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Whoever holds the lock is the only one that listens: a socket file
    // there now was left by a run that ended without removing it.
    QLocalServer::removeServer(socketPath());
    if (!server_->listen(socketPath())) {
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] { takeConnections(); });
    return true;
}

void SingleInstance::release()
{
    if (server_) {
        server_->close();
        server_.reset();
    }
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
}

void SingleInstance::takeConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUser(int(socket->socketDescriptor())) != user_) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Never more than one whole message is held.
        socket->setReadBufferSize(handoff::kHeaderSize + handoff::kMaxPayload + 1);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] { readFrom(socket, *received); });
        QTimer::singleShot(kConnectionPatienceMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // It may have written already.
        if (socket->bytesAvailable() > 0)
            readFrom(socket, *received);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket, QByteArray& received)
{
    received += socket->readAll();
    const handoff::Decoded decoded = handoff::decode(received);
    switch (decoded.status) {
    case handoff::Decoded::Status::Incomplete:
        return;
    case handoff::Decoded::Status::Malformed:
        socket->abort();
        socket->deleteLater();
        return;
    case handoff::Decoded::Status::Complete:
        // The sender ends as soon as it has the answer; the window's work
        // comes after.
        // One message a connection: whatever follows is not read.
        socket->disconnect(this);
        socket->write(&handoff::kAccepted, 1);
        socket->disconnectFromServer();
        emit linksHandedIn(decoded.links);
        return;
    }
}

}  // namespace lumetta
