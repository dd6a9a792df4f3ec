// One program per user, with real sockets in a runtime folder of the test's
// own: the first start claims, a later one hands its links over, a socket
// left by a crash is taken over, and only the same user is listened to.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "launch/handoff_message.h"
#include "launch/peer_user.h"
#include "launch/single_instance.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

using namespace std::chrono_literals;
using Claim = SingleInstance::Claim;

constexpr int kWaitMs = 20'000;
// How long a start waits where the test expects no answer at all.
constexpr auto kShortPatience = 300ms;

// A local socket of the test's own, as the other end of a connection.
class RawSocket {
public:
    RawSocket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~RawSocket() { ::close(fd_); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    int fd() const { return fd_; }
    static sockaddr_un addressOf(const QString& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::copy(encoded.cbegin(), encoded.cend(), address.sun_path);
        return address;
    }
    bool connectTo(const QString& path)
    {
        const sockaddr_un address = addressOf(path);
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    void send(const QByteArray& bytes) { ASSERT_EQ(::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size()); }
    // Reads until the other end closes (or the event loop's wait ends);
    // what it said before.
    QByteArray readToEnd()
    {
        QByteArray said;
        char buffer[64];
        ssize_t got = 0;
        timeval patience{kWaitMs / 1000, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        while ((got = ::recv(fd_, buffer, sizeof buffer, 0)) > 0)
            said.append(buffer, got);
        closedByPeer_ = got == 0 || (got < 0 && errno == ECONNRESET);
        return said;
    }
    bool closedByPeer() const { return closedByPeer_; }

private:
    int fd_;
    bool closedByPeer_ = false;
};

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A later start's claim, made in a thread of its own while this one
    // runs the first program's event loop.
    std::future<Claim> laterStart(const QStringList& links, std::chrono::milliseconds patience = SingleInstance::kPatience,
                                  uid_t user = ::getuid())
    {
        return std::async(std::launch::async, [this, links, patience, user] {
            SingleInstance later(folder_.path(), user);
            return later.claim(links, patience);
        });
    }

    // Runs the event loop until the later start has its answer.
    static Claim answerOf(std::future<Claim>& claim)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return claim.wait_for(0s) == std::future_status::ready; }, kWaitMs));
        return claim.get();
    }

    // The first start, claimed and listening.
    std::unique_ptr<SingleInstance> runningProgram(uid_t user = ::getuid())
    {
        auto program = std::make_unique<SingleInstance>(folder_.path(), user);
        EXPECT_EQ(program->claim({}), Claim::First);
        EXPECT_TRUE(program->listen());
        return program;
    }

    QTemporaryDir folder_;
};

class HandOverTest : public SingleInstanceTest, public testing::WithParamInterface<QStringList> {};

TEST_P(HandOverTest, ALaterStartHandsItsLinksToTheRunningProgram)
{
    const auto program = runningProgram();
    QSignalSpy handedIn(program.get(), &SingleInstance::linksHandedIn);

    std::future<Claim> later = laterStart(GetParam());
    EXPECT_EQ(answerOf(later), Claim::HandedOver);
    ASSERT_TRUE(handedIn.size() == 1 || handedIn.wait(kWaitMs));
    ASSERT_EQ(handedIn.size(), 1);
    EXPECT_EQ(handedIn.at(0).at(0).toStringList(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Links, HandOverTest,
                         testing::Values(QStringList{},  // only show the window
                                         QStringList{QStringLiteral("https://www.lumetta.com/73055"),
                                                     QStringLiteral("https://www.lumetta.com/2")}));

TEST_F(SingleInstanceTest, TheSocketIsTheUsersAlone)
{
    const auto program = runningProgram();
    const QFileInfo socket(program->socketPath());
    ASSERT_TRUE(socket.exists());
    EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedRunIsTakenOver)
{
    // A run killed outright leaves its socket file and its lock file; the
    // kernel has let go of the lock itself.
    {
        RawSocket left;
        const sockaddr_un address = RawSocket::addressOf(SingleInstance(folder_.path()).socketPath());
        ASSERT_EQ(::bind(left.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(left.fd(), 1), 0);
    }
    QFile lock(SingleInstance(folder_.path()).lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    const auto program = runningProgram();
    QSignalSpy handedIn(program.get(), &SingleInstance::linksHandedIn);
    std::future<Claim> later = laterStart({QStringLiteral("https://www.lumetta.com/73055")});
    EXPECT_EQ(answerOf(later), Claim::HandedOver);
    EXPECT_TRUE(handedIn.size() == 1 || handedIn.wait(kWaitMs));
}

TEST_F(SingleInstanceTest, AfterReleaseALaterStartBecomesTheProgram)
{
    auto program = runningProgram();
    program->release();
    EXPECT_FALSE(QFileInfo::exists(program->socketPath()));
    SingleInstance later(folder_.path());
    EXPECT_EQ(later.claim({}), Claim::First);
    EXPECT_TRUE(later.listen());
}

TEST_F(SingleInstanceTest, AProgramThatNeverListensIsNoAnswer)
{
    // It holds the claim (starting up, or stuck) but takes nothing.
    SingleInstance program(folder_.path());
    ASSERT_EQ(program.claim({}), Claim::First);
    std::future<Claim> later = laterStart({}, kShortPatience);
    EXPECT_EQ(answerOf(later), Claim::NoAnswer);
}

struct UsersCase {
    const char* name;
    uid_t programExpects;
    uid_t startExpects;
};

void PrintTo(const UsersCase& c, std::ostream* out)
{
    *out << c.name;
}

class OtherUserTest : public SingleInstanceTest, public testing::WithParamInterface<UsersCase> {};

// Both ends check who is at the other: a connection from another user is
// dropped unread, and a start never hands its links to another user's program.
TEST_P(OtherUserTest, NothingIsHandedOver)
{
    const auto program = runningProgram(GetParam().programExpects);
    QSignalSpy handedIn(program.get(), &SingleInstance::linksHandedIn);
    std::future<Claim> later = laterStart({QStringLiteral("https://www.lumetta.com/73055")}, kShortPatience,
                                          GetParam().startExpects);
    EXPECT_EQ(answerOf(later), Claim::NoAnswer);
    QTest::qWait(100);
    EXPECT_TRUE(handedIn.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ends, OtherUserTest,
                         testing::Values(UsersCase{"ProgramDropsAnotherUser", ::getuid() + 1, ::getuid()},
                                         UsersCase{"StartTrustsNoOtherUser", ::getuid(), ::getuid() + 1}),
                         [](const testing::TestParamInfo<UsersCase>& info) { return std::string(info.param.name); });

struct BadInputCase {
    const char* name;
    QByteArray sent;
};

void PrintTo(const BadInputCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadInputTest : public SingleInstanceTest, public testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInputTest, IsDroppedUnansweredAndTheProgramListensOn)
{
    const auto program = runningProgram();
    QSignalSpy handedIn(program.get(), &SingleInstance::linksHandedIn);

    auto bad = std::async(std::launch::async, [&] {
        RawSocket socket;
        EXPECT_TRUE(socket.connectTo(program->socketPath()));
        socket.send(GetParam().sent);
        const QByteArray answer = socket.readToEnd();
        EXPECT_TRUE(socket.closedByPeer());
        return answer;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bad.wait_for(0s) == std::future_status::ready; }, kWaitMs));
    EXPECT_EQ(bad.get(), QByteArray());
    EXPECT_TRUE(handedIn.isEmpty());

    std::future<Claim> later = laterStart({QStringLiteral("https://www.lumetta.com/73055")});
    EXPECT_EQ(answerOf(later), Claim::HandedOver);
}

INSTANTIATE_TEST_SUITE_P(
    Sent, BadInputTest,
    testing::Values(BadInputCase{"AnotherProtocol", "GET / HTTP/1.1\r\n\r\n"},
                    // Dropped on its header: the eight megabytes are never waited for.
                    BadInputCase{"TooLong", handoff::encode({}).first(4) + QByteArray("\x7f\xff\xff\xff", 4)},
                    BadInputCase{"TwoMessages", handoff::encode({QStringLiteral("a")}) + handoff::encode({})}),
    [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

TEST(PeerUserTest, TheKernelNamesTheUserAtTheOtherEnd)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    EXPECT_EQ(peerUser(pair[0]), ::getuid());
    ::close(pair[0]);
    ::close(pair[1]);

    // Nobody at the other end, or no socket at all: no user.
    RawSocket unconnected;
    EXPECT_EQ(peerUser(unconnected.fd()), std::nullopt);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(peerUser(pipeEnds[0]), std::nullopt);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace lumetta
