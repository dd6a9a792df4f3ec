/*
 * Tests http::download on its own against the local test server, feeding a MemorySink or a file
 * sink. The tests cover every body framing and its progress reports, plain HTTP, a 204 with no
 * body, ticks while the server pauses, a body longer than its announced length, redirect chains
 * that cross servers, several downloads on threads at once, and whether the process's TCP sockets
 * close on exec. ProgressLog records the begin and work callbacks so a test can check their order
 * and values.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>

#include "http_fixture.h"

namespace lumetta::test {
namespace {

// What the progress callbacks saw, in order.
struct ProgressLog {
    // One entry per begin callback, holding the head's announced length; the cases below expect -1
    // when the framing gives no length.
    QList<qint64> begins;
    QList<qint64> works;
    // Sticky through the ||: once a work report arrives with no begin yet, it stays true.
    bool workBeforeBegin = false;

    // The lambdas capture this, so the log must outlive the download it is passed to; the last
    // member is left empty.
    http::DownloadProgress callbacks()
    {
        return {[this](const http::ResponseHead& head) { begins.append(head.announced); },
                [this](qint64 received) {
                    workBeforeBegin = workBeforeBegin || begins.isEmpty();
                    works.append(received);
                },
                {}};
    }
};

using DownloadTest = HttpTest;

TEST_F(DownloadTest, StreamsTheWholeBodyWithProgress)
{
    // The same generated stream under each framing; only ContentLength announces a size.
    struct Case {
        const char* name;
        TestResponse::Framing framing;
        qint64 announced;
    };
    constexpr qint64 kSize = 3 * 1024 * 1024 + 123;
    const Case cases[] = {
        {"announced", TestResponse::Framing::ContentLength, kSize},
        {"chunked", TestResponse::Framing::Chunked, -1},
        {"unannounced", TestResponse::Framing::CloseDelimited, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = QByteArray("/") + c.name;
        TestResponse stream;
        stream.generatedSize = kSize;
        stream.framing = c.framing;
        server_.route(path, stream);
        MemorySink sink;
        ProgressLog log;

        const http::DownloadResult result = http::download(server_.url(path), options_, sink, log.callbacks());

        EXPECT_EQ(result.announced, c.announced);
        EXPECT_EQ(result.received, kSize);
        EXPECT_TRUE(sink.bytes == patternBytes(0, kSize));
        // Exactly one begin per download, holding the announced length.
        EXPECT_EQ(log.begins, QList<qint64>{c.announced});
        EXPECT_FALSE(log.workBeforeBegin);
        ASSERT_FALSE(log.works.isEmpty());
        EXPECT_EQ(log.works.last(), kSize);
        // Work reports the running total received, so the list never falls and ends at the body
        // size.
        EXPECT_TRUE(std::is_sorted(log.works.begin(), log.works.end()));
    }
}

TEST_F(DownloadTest, WritesIntoAFileOverPlainHttpToo)
{
    TestHttpServer plain(TestHttpServer::Mode::Http);
    TestResponse stream;
    stream.generatedSize = 2 * 1024 * 1024;
    plain.route("/video.flv", stream);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QIODeviceSink sink(file);

    http::download(plain.url("/video.flv"), options_, sink);

    // The sink writes through the open QTemporaryFile, so it is flushed before the file is read
    // again by name.
    ASSERT_TRUE(file.flush());
    QFile check(file.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_TRUE(check.readAll() == patternBytes(0, 2 * 1024 * 1024));
}

TEST_F(DownloadTest, EndsWithTheServerThatSendsNoBody)
{
    TestResponse empty;
    // A 204 ends with no body even though the framing is close-delimited: begin reports 0 and no
    // work comes.
    empty.status = 204;
    empty.framing = TestResponse::Framing::CloseDelimited;
    server_.route("/empty", empty);
    MemorySink sink;
    ProgressLog log;

    const http::DownloadResult result = http::download(server_.url("/empty"), options_, sink, log.callbacks());

    EXPECT_EQ(result.received, 0);
    EXPECT_EQ(log.begins, QList<qint64>{0});
    EXPECT_TRUE(log.works.isEmpty());
}

// A caller that shows work events only now and then catches up through the
// ticks, which keep coming while the server sends nothing.
TEST_F(DownloadTest, TicksWhileTheServerPauses)
{
    constexpr qint64 kBefore = 100'000;
    TestResponse pausing;
    pausing.generatedSize = 2 * kBefore;
    pausing.stallAfter = kBefore;
    // The 2.5 s pause is well under the 10 s stallTime below, so the pause is not a failure.
    pausing.stallFor = 2500ms;
    server_.route("/pausing", pausing);
    options_.stallTime = 10s;
    MemorySink sink;
    qint64 received = 0;
    int ticksInPause = 0;
    http::DownloadProgress progress;
    progress.work = [&](qint64 count) { received = count; };
    // Only ticks that come while the count sits at kBefore, during the pause, are counted.
    progress.tick = [&] { ticksInPause += received == kBefore ? 1 : 0; };

    http::download(server_.url("/pausing"), options_, sink, progress);

    EXPECT_EQ(received, 2 * kBefore);
    EXPECT_GE(ticksInPause, 1);
}

TEST_F(DownloadTest, KeepsTheAnnouncedBytesOfALongerBody)
{
    TestResponse longer;
    longer.generatedSize = 50000;
    // 1000 bytes announced out of 50000 sent; the download keeps only the first 1000.
    longer.announcedLength = 1000;
    server_.route("/longer", longer);
    MemorySink sink;

    const http::DownloadResult result = http::download(server_.url("/longer"), options_, sink);

    EXPECT_EQ(result.announced, 1000);
    EXPECT_EQ(result.received, 1000);
    EXPECT_TRUE(sink.bytes == patternBytes(0, 1000));
}

TEST_F(DownloadTest, FollowsARedirectChainAndStoresOnlyTheFinalBody)
{
    // A relative 301, then an absolute 307 on the same server, then a 303 to the plain HTTP
    // server.
    server_.route("/a", TestResponse::redirect("/b", 301));
    server_.route("/b", TestResponse::redirect(server_.url("/c").toUtf8(), 307));
    TestHttpServer plain(TestHttpServer::Mode::Http);
    server_.route("/c", TestResponse::redirect(plain.url("/final").toUtf8(), 303));
    plain.route("/final", TestResponse::text("the video"));
    MemorySink sink;

    http::download(server_.url("/a"), options_, sink);

    EXPECT_EQ(sink.bytes, "the video");
}

TEST_F(DownloadTest, RunsSideBySideOnSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr qint64 kSize = 1024 * 1024;
    for (int i = 0; i < kThreads; ++i) {
        TestResponse stream;
        stream.generatedSize = kSize + i;
        // Even streams announce their length and odd ones are chunked, so both framings run at
        // once.
        stream.framing = i % 2 == 0 ? TestResponse::Framing::ContentLength : TestResponse::Framing::Chunked;
        server_.route("/s" + QByteArray::number(i), stream);
    }
    // Each thread writes only its own slot, and they are read only after every join.
    MemorySink sinks[kThreads];
    qint64 lastWork[kThreads] = {};
    bool failed[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // An HttpError is caught inside the thread, since an exception leaving a std::thread
            // ends the process.
            try {
                http::DownloadProgress progress;
                progress.work = [&, i](qint64 received) { lastWork[i] = received; };
                http::download(server_.url("/s" + QByteArray::number(i)), quickOptions(), sinks[i], progress);
            } catch (const HttpError&) {
                failed[i] = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(failed[i]);
        EXPECT_EQ(lastWork[i], kSize + i);
        EXPECT_TRUE(sinks[i].bytes == patternBytes(0, kSize + i));
    }
}

// Every TCP socket the process holds, and whether it closes on exec.
QList<bool> tcpSocketsCloseOnExec()
{
    QList<bool> result;
    // Each entry names a descriptor number; descriptors that are not sockets fail getsockopt and
    // are skipped.
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files);
    for (const QString& entry : entries) {
        const int fd = entry.toInt();
        int type = 0;
        socklen_t length = sizeof type;
        sockaddr_storage address{};
        socklen_t addressLength = sizeof address;
        // Keeps only stream sockets bound to an IPv4 or IPv6 address, so Unix-domain sockets are
        // left out.
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0
            || (address.ss_family != AF_INET && address.ss_family != AF_INET6))
            continue;
        result.append((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    }
    return result;
}

TEST_F(DownloadTest, ConnectionsAreNotInheritedByChildProcesses)
{
    TestResponse stream;
    stream.generatedSize = 4096;
    // The stall keeps the connection open after the first work report, so the snapshot sees the
    // live sockets.
    stream.stallAfter = 1024;
    stream.stallFor = 500ms;
    server_.route("/stream", stream);
    QList<bool> seen;
    http::DownloadProgress progress;
    progress.work = [&](qint64) {
        // Only the first work report takes the snapshot.
        if (seen.isEmpty())
            seen = tcpSocketsCloseOnExec();
    };
    MemorySink sink;

    http::download(server_.url("/stream"), options_, sink, progress);

    // The listener, the server's end and the client's end at least.
    EXPECT_GE(seen.size(), 3);
    // No TCP socket of the process lacks FD_CLOEXEC.
    EXPECT_FALSE(seen.contains(false));
}

}  // namespace
}  // namespace lumetta::test
