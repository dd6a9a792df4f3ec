/*
 * Drives http::download, getText and probe against the loopback test server made to fail in chosen
 * ways. The failures are error statuses, redirect loops and foreign schemes, short or reset
 * bodies, stalls, a stop raised from another thread, a sink that runs out of room, rejected
 * certificates and unreachable hosts. Each case checks the HttpError that is thrown: its kind, and
 * where it applies its libcurl code, HTTP status and exact message. HttpFailureTest adds a
 * MemorySink so that tests can assert nothing was stored. StopTest adds a thread that raises a
 * shared atomic stop flag after a delay.
 */
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "http_fixture.h"
#include "support/test_socket.h"

namespace lumetta::test {
namespace {

using Kind = HttpError::Kind;

// downloadError downloads into sink_ and returns the error that was thrown. sink_ lives for the
// whole test, so a test that reuses it clears it between calls.
class HttpFailureTest : public HttpTest {
protected:
    HttpError downloadError(const QString& url)
    {
        // httpErrorOf records a test failure if the call throws nothing.
        return httpErrorOf([&] { http::download(url, options_, sink_); });
    }
    MemorySink sink_;
};

TEST_F(HttpFailureTest, AnErrorStatusFailsAndStoresNothing)
{
    TestResponse broken = TestResponse::text("<h1>Internal Server Error</h1>");
    broken.status = 500;
    server_.route("/broken", broken);
    TestResponse nowhere;
    // A 302 with no Location header must count as a failed status, not as a redirect.
    nowhere.status = 302;  // a redirect without a target
    nowhere.body = "nowhere to go";
    server_.route("/nowhere", nowhere);
    struct Case {
        QByteArray path;
        long status;
        const char* message;
    };
    // These are libcurl's own texts for a status it treats as failed. The same status and message
    // are expected from all three entry points.
    const Case cases[] = {
        {"/missing", 404, "The requested URL returned error: 404"},
        {"/broken", 500, "The requested URL returned error: 500"},
        {"/nowhere", 302, "The requested URL returned error: 302"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.constData());
        for (const auto& call : std::initializer_list<std::function<void()>>{
                 [&] { http::download(server_.url(c.path), options_, sink_); },
                 [&] { http::getText(server_.url(c.path), options_); },
                 [&] { http::probe(server_.url(c.path), options_); }}) {
            const HttpError error = httpErrorOf(call);
            EXPECT_EQ(error.kind(), Kind::HttpStatus);
            EXPECT_EQ(error.httpStatus(), c.status);
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        // Checked once per path, after all three calls, so none of the error bodies may have
        // reached the sink.
        EXPECT_TRUE(sink_.bytes.isEmpty());
    }
}

TEST_F(HttpFailureTest, RedirectsEndInALoopOrAtAnotherScheme)
{
    server_.route("/loop", TestResponse::redirect("/loop"));
    server_.route("/ftp", TestResponse::redirect("ftp://127.0.0.1:21/video.flv"));
    server_.route("/file", TestResponse::redirect("file:///etc/passwd"));

    const HttpError loop = downloadError(server_.url("/loop"));
    EXPECT_EQ(loop.kind(), Kind::Network);
    // Eleven requests: the first one plus the ten redirects followed before libcurl gives up.
    EXPECT_EQ(loop.message(), QStringLiteral("Maximum (10) redirects followed"));
    EXPECT_EQ(server_.requests().size(), 11);

    // Neither an ftp: nor a file: redirect target is followed.
    for (const QByteArray path : {"/ftp", "/file"}) {
        const HttpError error = downloadError(server_.url(path));
        EXPECT_EQ(error.kind(), Kind::Network);
        EXPECT_EQ(error.curlCode(), 1) << error.message().toStdString();  // unsupported protocol
    }
    EXPECT_TRUE(sink_.bytes.isEmpty());
}

TEST_F(HttpFailureTest, ABodyCutShortFails)
{
    TestResponse shorter;
    shorter.generatedSize = 1000;
    shorter.announcedLength = 5000;
    server_.route("/shorter", shorter);
    TestResponse reset;
    reset.generatedSize = 1024 * 1024;
    // The server resets the connection after 100 KiB of the 1 MiB body.
    reset.resetAfter = 100 * 1024;
    server_.route("/reset", reset);
    // The copy differs from /reset only in its chunked framing.
    TestResponse resetChunked = reset;
    resetChunked.framing = TestResponse::Framing::Chunked;
    server_.route("/reset-chunked", resetChunked);

    for (const QByteArray path : {"/shorter", "/reset", "/reset-chunked"}) {
        SCOPED_TRACE(path.constData());
        sink_.bytes.clear();
        const HttpError error = downloadError(server_.url(path));
        EXPECT_EQ(error.kind(), Kind::Network);
        // libcurl code 18 or 56 is accepted; either one counts as a cut-off body.
        EXPECT_TRUE(error.curlCode() == 18 || error.curlCode() == 56) << error.curlCode();
        EXPECT_FALSE(error.message().isEmpty());
    }
    const HttpError shorter2 = downloadError(server_.url("/shorter"));
    // 5000 bytes announced minus 1000 sent leaves the 4000 in the message.
    EXPECT_EQ(shorter2.message(), QStringLiteral("transfer closed with 4000 bytes remaining to read"));
}

TEST_F(HttpFailureTest, AStalledServerIsGivenUpAfterTheStallTime)
{
    TestResponse stalled;
    stalled.generatedSize = 100000;
    stalled.stallAfter = 1000;
    stalled.stallFor = 60s;
    server_.route("/stalled", stalled);
    // Overrides the fixture's 2 s so that the 60 s server stall is given up after about 1 s; the
    // 30 s bound below leaves plenty of slack.
    options_.stallTime = 1s;

    const auto start = std::chrono::steady_clock::now();
    const HttpError error = downloadError(server_.url("/stalled"));
    EXPECT_EQ(error.kind(), Kind::Network);
    EXPECT_EQ(error.curlCode(), 28);
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("Operation too slow"))) << error.message().toStdString();
    EXPECT_LT(secondsSince(start), 30.0);
    // Also pins the production defaults that the fixture's options override.
    EXPECT_EQ(http::kStallTime, 60s);
    EXPECT_EQ(http::kConnectTimeout, 30s);
}

// A stop raised from another thread, as the download list's Stop does.
class StopTest : public HttpFailureTest {
protected:
    // Joins a stopper left running when an assertion ends the test early; destroying a joinable
    // std::thread would call std::terminate.
    void TearDown() override
    {
        if (stopper_.joinable())
            stopper_.join();
    }
    void stopAfter(std::chrono::milliseconds delay)
    {
        // Records the time before raising the flag, so the time to the stop's landing is measured
        // from the raise itself.
        stopper_ = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            stoppedAt_ = std::chrono::steady_clock::now();
            stop_ = true;
        });
    }
    std::atomic<bool> stop_{false};
    std::chrono::steady_clock::time_point stoppedAt_;
    std::thread stopper_;
};

TEST_F(StopTest, LandsWithinASecondOrTwoWhileTheServerSendsNothing)
{
    TestResponse midBody;
    midBody.generatedSize = 100000;
    midBody.stallAfter = 5000;
    midBody.stallFor = 60s;
    TestResponse beforeHeaders;
    beforeHeaders.body = "late";
    beforeHeaders.delayHeaders = 60s;
    server_.route("/mid-body", midBody);
    server_.route("/before-headers", beforeHeaders);
    // Both server pauses last 60 s, well past the 5 s bound below, so only the stop can end the
    // request in time.
    options_.stallTime = 120s;  // the stop, not the stall limit, must end it
    options_.stop = &stop_;

    for (const QByteArray path : {"/mid-body", "/before-headers"}) {
        SCOPED_TRACE(path.constData());
        // The previous path left the flag raised.
        stop_ = false;
        stopAfter(300ms);
        const HttpError error = downloadError(server_.url(path));
        // Must be joined before the next stopAfter assigns a new thread to stopper_, which would
        // otherwise terminate the process.
        stopper_.join();
        EXPECT_EQ(error.kind(), Kind::Stopped);
        EXPECT_LT(secondsSince(stoppedAt_), 5.0);
    }
}

TEST_F(StopTest, ARaisedStopMakesNoRequest)
{
    server_.route("/page", TestResponse::text("page"));
    // The flag is raised before any call. A connection count of zero shows that none of the three
    // calls even connected.
    stop_ = true;
    options_.stop = &stop_;

    EXPECT_EQ(httpErrorOf([&] { http::getText(server_.url("/page"), options_); }).kind(), Kind::Stopped);
    EXPECT_EQ(httpErrorOf([&] { http::probe(server_.url("/page"), options_); }).kind(), Kind::Stopped);
    EXPECT_EQ(downloadError(server_.url("/page")).kind(), Kind::Stopped);
    EXPECT_EQ(server_.connectionCount(), 0);
}

TEST_F(HttpFailureTest, AFullDiskIsToldApartFromAStop)
{
    TestResponse stream;
    stream.generatedSize = 1024 * 1024;
    server_.route("/stream", stream);
    // The flag exists but is never raised, so the sink's failure must be reported as LocalWrite,
    // not Stopped.
    std::atomic<bool> stop{false};
    options_.stop = &stop;
    // The sink accepts 200 KiB of the 1 MiB body. The expected message is a fixed prefix followed
    // by the sink's errorString.
    FullDiskSink full(200 * 1024);

    const HttpError error = httpErrorOf([&] { http::download(server_.url("/stream"), options_, full); });

    EXPECT_EQ(error.kind(), Kind::LocalWrite);
    EXPECT_EQ(error.message(), QStringLiteral("Could not write the downloaded data: No space left on device"));
}

TEST_F(HttpFailureTest, CertificatesAreChecked)
{
    TestHttpServer untrusted(TestHttpServer::Mode::HttpsUntrusted);
    untrusted.route("/page", TestResponse::text("secret"));
    server_.route("/page", TestResponse::text("page"));

    const HttpError selfSigned = httpErrorOf([&] { http::getText(untrusted.url("/page"), options_); });
    EXPECT_EQ(selfSigned.kind(), Kind::Tls);
    EXPECT_EQ(selfSigned.curlCode(), 60);
    EXPECT_EQ(selfSigned.message(), QStringLiteral("SSL certificate problem: self-signed certificate"));

    // A certificate from the trusted CA, but for other names.
    options_.connectTo = {QStringLiteral("video.example.org:443:127.0.0.1:%1").arg(server_.port())};
    const HttpError otherName = httpErrorOf([&] { http::getText(QStringLiteral("https://video.example.org/page"), options_); });
    EXPECT_EQ(otherName.kind(), Kind::Tls);
    EXPECT_EQ(otherName.curlCode(), 60);
    EXPECT_TRUE(otherName.message().contains(QStringLiteral("video.example.org"))) << otherName.message().toStdString();
    // TLS failed before any HTTP request reached the untrusted server.
    EXPECT_TRUE(untrusted.requests().isEmpty());
}

TEST_F(HttpFailureTest, WithoutSslCertFileOnlyTheSystemsCertificatesAreTrusted)
{
    server_.route("/page", TestResponse::text("page"));
    // SSL_CERT_FILE is unset just for this call and restored right after. The later success of the
    // same request shows that the test CA was trusted only through that variable.
    const QByteArray saved = qgetenv("SSL_CERT_FILE");
    qunsetenv("SSL_CERT_FILE");
    const HttpError error = httpErrorOf([&] { http::getText(server_.url("/page"), options_); });
    qputenv("SSL_CERT_FILE", saved);

    EXPECT_EQ(error.kind(), Kind::Tls);
    EXPECT_EQ(error.curlCode(), 60);
    EXPECT_EQ(http::getText(server_.url("/page"), options_), QStringLiteral("page"));
}

TEST_F(HttpFailureTest, NetworkFailuresReadWell)
{
    // A port nobody listens on: bound for a moment, then let go.
    int closedPort = 0;
    {
        // The listener takes a real port from the system and frees it when it leaves the block, so
        // the connection is refused rather than aimed at a fixed number.
        LoopbackListener listener;
        closedPort = listener.port();
    }
    const HttpError refused = downloadError(QStringLiteral("https://127.0.0.1:%1/video").arg(closedPort));
    EXPECT_EQ(refused.kind(), Kind::Network);
    EXPECT_TRUE(refused.message().startsWith(QStringLiteral("Failed to connect to 127.0.0.1 port %1").arg(closedPort)))
        << refused.message().toStdString();

    // A label longer than DNS allows fails in the resolver library itself,
    // without a query leaving the machine.
    const QString host = QString(70, QLatin1Char('a')) + QStringLiteral(".invalid");
    const HttpError unresolved = downloadError(QStringLiteral("https://%1/video").arg(host));
    EXPECT_EQ(unresolved.kind(), Kind::Network);
    EXPECT_EQ(unresolved.message(), QStringLiteral("Could not resolve host: %1").arg(host));
}

}  // namespace
}  // namespace lumetta::test
