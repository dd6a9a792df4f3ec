/*
 * Exercises http::getText and http::probe against the fixture's loopback server. Each test routes
 * canned TestResponse values to paths, makes one call with the fixture's options_, and then checks
 * the returned text, size or HttpError against what the server recorded of the requests. getText
 * is checked for charset decoding, header passing, carrying a cookie across a redirect, and a size
 * cap. probe is checked for the length the final response announces and for leaving the body
 * unread. Routes are registered before the call, and server_.requests() or bodyBytesSent are read
 * only after it, with waitUntilIdle first where the server may still be writing.
 */
#include <gtest/gtest.h>

#include "http_fixture.h"

namespace lumetta::test {
namespace {

using PageTextTest = HttpTest;

TEST_F(PageTextTest, IsDecodedByTheCharsetTheServerNames)
{
    // One row per response: the Content-Type header the server sends, the raw body bytes, and the
    // string getText must return for them.
    struct Case {
        const char* contentType;
        QByteArray body;
        QString text;
    };
    // The rows cover a named charset, no charset, a quoted charset name, an unknown name and an
    // invalid UTF-8 byte. The expected strings show that an unknown name falls back to UTF-8 and
    // that the bad byte becomes U+FFFD.
    const Case cases[] = {
        {"text/html; charset=utf-8", "caf\xc3\xa9 \xe2\x82\xac", QStringLiteral("caf\u00e9 \u20ac")},
        {"text/html", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},  // none named: UTF-8
        {"text/html; charset=ISO-8859-1", "caf\xe9", QStringLiteral("caf\u00e9")},
        {"text/html; charset=\"windows-1251\"", "\xcf\xf0\xe8\xe2\xe5\xf2", QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442")},
        {"text/html; charset=no-such-charset", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"text/html; charset=utf-8", "bad \xff byte", QStringLiteral("bad \uFFFD byte")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        // Each row gets its own path (/page1, /page2 and so on), so a route registered by an
        // earlier row is never reused.
        const QByteArray path = "/page" + QByteArray::number(++n);
        server_.route(path, TestResponse::text(c.body, c.contentType));
        EXPECT_EQ(http::getText(server_.url(path), options_), c.text);
    }
}

TEST_F(PageTextTest, SendsTheUserAgentAndRawHeaderLinesAsWritten)
{
    server_.route("/video", TestResponse::text("<title>x</title>"));
    // The header line is passed as one raw string; the test checks only that it arrives byte for
    // byte among the request's header lines, not how it is parsed.
    const QString cookieLine =
        QStringLiteral("Cookie: pp=1; domain=.lumetta.com; path=/; expires=Tue, 15-Jan-2020 04:09:40 GMT");
    options_.userAgent = QStringLiteral("Mozilla/5.0 (test agent)");
    options_.headerLines = {cookieLine};
    // A real host name, sent to this machine: SNI and the certificate check
    // use the name.
    options_.connectTo = {server_.connectToEntry()};

    // The URL names a remote host, but connectTo sends the connection to the loopback server, so
    // the Host header and the target must still come from this URL.
    EXPECT_EQ(http::getText(QStringLiteral("https://www.lumetta.com/video?v=1"), options_), QStringLiteral("<title>x</title>"));

    // Exactly one request arrives, so the call made no retry and no extra hop.
    ASSERT_EQ(server_.requests().size(), 1);
    const ReceivedRequest request = server_.requests().first();
    EXPECT_EQ(request.target, "/video?v=1");
    EXPECT_EQ(request.header("Host"), "www.lumetta.com");
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/5.0 (test agent)");
    EXPECT_TRUE(request.headerLines.contains(cookieLine.toUtf8()));
}

TEST_F(PageTextTest, CookiesSetOnTheWayAreSentToTheNextHop)
{
    // The first hop answers with a redirect that also sets a cookie. The second request must send
    // it back with only its name=value part, as checked below.
    TestResponse login = TestResponse::redirect("/page");
    login.headers.append("Set-Cookie: session=abc123; Path=/");
    server_.route("/login", login);
    server_.route("/page", TestResponse::text("welcome"));

    EXPECT_EQ(http::getText(server_.url("/login"), options_), QStringLiteral("welcome"));

    const QList<ReceivedRequest> requests = server_.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).target, "/page");
    EXPECT_EQ(requests.at(1).header("Cookie"), "session=abc123");
}

TEST_F(PageTextTest, APageBeyondTheLimitFailsInsteadOfGrowing)
{
    TestResponse huge;
    huge.generatedSize = 64LL * 1024 * 1024 * 1024;  // never sent in full
    // Close-delimited framing sends no Content-Length, so the client cannot refuse the page up
    // front and has to stop while reading.
    huge.framing = TestResponse::Framing::CloseDelimited;
    server_.route("/huge", huge);
    // A 1 MiB cap, which the expected message renders as "1 MB".
    options_.maxPageBytes = 1024 * 1024;

    const HttpError error = httpErrorOf([&] { http::getText(server_.url("/huge"), options_); });
    EXPECT_EQ(error.kind(), HttpError::Kind::TooLarge);
    EXPECT_EQ(error.message(), QStringLiteral("The page is larger than 1 MB"));
    // The default cap, used when none is set, is 16 MiB.
    EXPECT_EQ(http::kMaxPageBytes, 16 * 1024 * 1024);
}

using ProbeTest = HttpTest;

TEST_F(ProbeTest, GivesTheLengthTheFinalResponseAnnounces)
{
    struct Case {
        const char* name;
        TestResponse response;
        qint64 size;
    };
    // announced is the base case; the copies differ only in framing, so the chunked and
    // close-delimited bodies announce no length and probe returns -1 for them.
    TestResponse announced;
    announced.generatedSize = 123456;
    TestResponse chunked = announced;
    chunked.framing = TestResponse::Framing::Chunked;
    TestResponse unannounced = announced;
    unannounced.framing = TestResponse::Framing::CloseDelimited;
    TestResponse empty;
    TestResponse noContent;
    noContent.status = 204;
    noContent.framing = TestResponse::Framing::CloseDelimited;
    // A 5 GiB length does not fit in 32 bits. Because the body stalls from byte 0 for 30 s, the
    // size can only come from the header.
    TestResponse beyond4GiB;
    beyond4GiB.generatedSize = 5LL * 1024 * 1024 * 1024;
    beyond4GiB.stallAfter = 0;
    beyond4GiB.stallFor = 30s;
    const Case cases[] = {
        {"announced", announced, 123456},
        {"chunked", chunked, -1},
        {"unannounced", unannounced, -1},
        {"empty", empty, 0},
        {"no-content", noContent, 0},
        {"beyond-4GiB", beyond4GiB, 5LL * 1024 * 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = QByteArray("/") + c.name;
        server_.route(path, c.response);
        // probe's size is the final response's announced length: -1 when none is announced, and 0
        // for an empty body or a 204.
        EXPECT_EQ(http::probe(server_.url(path), options_).size, c.size);
    }
}

TEST_F(ProbeTest, FollowsRedirectsToTheFinalResponse)
{
    server_.route("/watch", TestResponse::redirect("/cdn"));
    // The second hop is a 301 to an absolute URL, while the first Location is a relative path.
    server_.route("/cdn", TestResponse::redirect(server_.url("/stream").toUtf8(), 301));
    TestResponse stream;
    stream.generatedSize = 777;
    server_.route("/stream", stream);

    EXPECT_EQ(http::probe(server_.url("/watch"), options_).size, 777);
}

TEST_F(ProbeTest, ReadsNoByteOfTheBody)
{
    // The server holds the body back until the client leaves (or 30 s pass):
    // a probe that waited for any of it would be seen here.
    TestResponse stream;
    stream.generatedSize = 1024LL * 1024 * 1024;
    stream.stallAfter = 0;
    stream.stallFor = 30s;
    server_.route("/stream", stream);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(http::probe(server_.url("/stream"), options_).size, 1024LL * 1024 * 1024);
    // 20 s is well under the 30 s stall, so a probe that waited for body bytes would fail this
    // check.
    EXPECT_LT(secondsSince(start), 20.0);
    // Lets the server finish its side of the exchange, so the bodyBytesSent count is final.
    server_.waitUntilIdle();
    EXPECT_EQ(server_.bodyBytesSent("/stream"), 0);
}

TEST_F(ProbeTest, LeavesAStreamThatFlowsAtOnceUnread)
{
    TestResponse stream;
    stream.generatedSize = 1024LL * 1024 * 1024;
    server_.route("/stream", stream);

    EXPECT_EQ(http::probe(server_.url("/stream"), options_).size, 1024LL * 1024 * 1024);
    server_.waitUntilIdle();
    // What the socket buffers took before the hang-up, no more.
    EXPECT_LT(server_.bodyBytesSent("/stream"), 64LL * 1024 * 1024);
}

TEST_F(ProbeTest, ReportsAnErrorStatus)
{
    // No route is registered for /missing; the server answers 404 and probe throws an HttpStatus
    // error.
    const HttpError error = httpErrorOf([&] { http::probe(server_.url("/missing"), options_); });
    EXPECT_EQ(error.kind(), HttpError::Kind::HttpStatus);
    EXPECT_EQ(error.message(), QStringLiteral("The requested URL returned error: 404"));
}

}  // namespace
}  // namespace lumetta::test
