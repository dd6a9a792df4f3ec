/*
 * Tests proxyUrl, which turns ProxySettings into a proxy address or throws a Proxy HttpError, and
 * tests how getText, probe and download use a proxy set through set_proxy. ProxyTest runs a
 * TestConnectProxy that requires a fixed login and counts the connections it passes or refuses,
 * while server_ serves the same /page and /stream in every test. The counts on both sides show
 * whether a request went through the proxy, went direct, or never left. ScopedEnvironment fills
 * the standard proxy variables for a test and restores them afterwards. This shows that the http
 * calls ignore those variables, even though plain libcurl follows them.
 */
#include <QUrl>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "http/proxy_settings.h"
#include "http_fixture.h"
#include "support/test_connect_proxy.h"

namespace lumetta {
namespace {

TEST(ProxyAddress, IsBuiltFromServerAndPort)
{
    // Builds settings with proxying on and no login, so only the server and port shape the
    // address.
    auto url = [](const char* server, const char* port) {
        ProxySettings proxy{true, QString::fromUtf8(server), QString::fromUtf8(port), {}, {}};
        return proxyUrl(proxy);
    };
    // Surrounding whitespace is trimmed, an IPv6 address is put in brackets, and 65535 is accepted
    // as the highest port.
    EXPECT_EQ(url("proxy.example.org", "8080"), "http://proxy.example.org:8080");
    EXPECT_EQ(url(" 10.0.0.1 ", " 3128 "), "http://10.0.0.1:3128");
    EXPECT_EQ(url("fe80::1", "1"), "http://[fe80::1]:1");
    EXPECT_EQ(url("proxy", "65535"), "http://proxy:65535");
}

TEST(ProxyAddress, RefusesWhatNamesNoProxy)
{
    struct Case {
        const char* server;
        const char* port;
        const char* message;
    };
    // The port rows test an empty value, zero, a value above the range, trailing letters, a sign
    // and a value too long for 32 bits. The server rows test an empty name, a user part and a
    // scheme. Each message quotes the input as it was given.
    const Case cases[] = {
        {"proxy", "", "The proxy port \"\" is not a number from 1 to 65535"},
        {"proxy", "0", "The proxy port \"0\" is not a number from 1 to 65535"},
        {"proxy", "65536", "The proxy port \"65536\" is not a number from 1 to 65535"},
        {"proxy", "80a", "The proxy port \"80a\" is not a number from 1 to 65535"},
        {"proxy", "-80", "The proxy port \"-80\" is not a number from 1 to 65535"},
        {"proxy", "99999999999", "The proxy port \"99999999999\" is not a number from 1 to 65535"},
        {"", "8080", "The proxy server \"\" is not a host name or address"},
        {"user@proxy", "8080", "The proxy server \"user@proxy\" is not a host name or address"},
        {"http://proxy", "8080", "The proxy server \"http://proxy\" is not a host name or address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + c.port);
        ProxySettings proxy{true, QString::fromUtf8(c.server), QString::fromUtf8(c.port), {}, {}};
        const HttpError error = test::httpErrorOf([&] { proxyUrl(proxy); });
        EXPECT_EQ(error.kind(), HttpError::Kind::Proxy);
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    }
}

}  // namespace

namespace test {
namespace {

constexpr char kUser[] = "alice";
// The password contains ':', '@' and '/', which must be percent-encoded inside a proxy URL, as the
// environment test below does with toPercentEncoding.
constexpr char kPassword[] = "s3cret:with@odd/chars";

// Sets environment variables for one test and puts back what was there.
class ScopedEnvironment {
public:
    // Records whether the variable was set, and its old value, before overwriting it.
    void set(const char* name, const QByteArray& value)
    {
        saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // Restores in reverse order, so a name set twice ends with the value it had before the
        // first set, not the one in between.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    // name is kept as a pointer, not a copy, so it must outlive this object; the tests pass string
    // literals.
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> saved_;
};

class ProxyTest : public HttpTest {
protected:
    // The proxy accepts only the kUser/kPassword login, and both routes exist before any test body
    // runs.
    ProxyTest() : proxy_(kUser, kPassword)
    {
        TestResponse stream;
        stream.generatedSize = 300000;
        server_.route("/stream", stream);
        server_.route("/page", TestResponse::text("through the proxy"));
    }

    // Points at the test proxy on loopback with the right user name; passing a different password
    // produces a login the proxy refuses.
    ProxySettings settings(const QString& password = QString::fromUtf8(kPassword)) const
    {
        return {true, QStringLiteral("127.0.0.1"), QString::number(proxy_.port()), QString::fromUtf8(kUser), password};
    }

    TestConnectProxy proxy_;
};

TEST_F(ProxyTest, EveryKindOfRequestGoesThroughTheProxyWithTheLogin)
{
    set_proxy(options_, settings());
    MemorySink sink;

    EXPECT_EQ(http::getText(server_.url("/page"), options_), QStringLiteral("through the proxy"));
    EXPECT_EQ(http::probe(server_.url("/stream"), options_).size, 300000);
    http::download(server_.url("/stream"), options_, sink);
    EXPECT_TRUE(sink.bytes == patternBytes(0, 300000));

    TestHttpServer plain(TestHttpServer::Mode::Http);
    plain.route("/page", TestResponse::text("plain"));
    EXPECT_EQ(http::getText(plain.url("/page"), options_), QStringLiteral("plain"));

    // Four requests pass the proxy: the page, the probe, the download and the plain-HTTP page.
    EXPECT_EQ(proxy_.passedCount(), 4);
    EXPECT_EQ(proxy_.refusedCount(), 0);
}

TEST_F(ProxyTest, AWrongOrMissingLoginIsRefusedReadably)
{
    // One row has a wrong password and one has no login at all; both must end in a 407 from the
    // proxy.
    for (const ProxySettings& proxy : {settings(QStringLiteral("wrong-password")),
                                       ProxySettings{true, QStringLiteral("127.0.0.1"),
                                                     QString::number(proxy_.port()), {}, {}}}) {
        set_proxy(options_, proxy);
        const HttpError error = httpErrorOf([&] { http::getText(server_.url("/page"), options_); });
        EXPECT_EQ(error.kind(), HttpError::Kind::Proxy);
        EXPECT_EQ(error.httpStatus(), 407);
        EXPECT_EQ(error.message(),
                  QStringLiteral("The proxy refused the user name or password (407 Proxy Authentication Required)"));
    }
    EXPECT_EQ(proxy_.refusedCount(), 2);
    // The target server sees no connection at all, so a refused login is not followed by a direct
    // attempt.
    EXPECT_EQ(server_.connectionCount(), 0);
}

TEST_F(ProxyTest, UnusableSettingsFailInsteadOfGoingDirect)
{
    // This port fails proxyUrl's check. The request must throw the same message and open no
    // connection to either the server or the proxy.
    ProxySettings badPort = settings();
    badPort.port = QStringLiteral("80a");
    set_proxy(options_, badPort);

    const HttpError error = httpErrorOf([&] { http::getText(server_.url("/page"), options_); });
    EXPECT_EQ(error.kind(), HttpError::Kind::Proxy);
    EXPECT_EQ(error.message(), QStringLiteral("The proxy port \"80a\" is not a number from 1 to 65535"));
    EXPECT_EQ(server_.connectionCount(), 0);
    EXPECT_EQ(proxy_.connectionCount(), 0);
}

TEST_F(ProxyTest, AProxyThatIsNotThereIsNamedInTheFailure)
{
    ProxySettings gone = settings();
    {
        // The listener takes a free loopback port and closes at the end of the block, leaving a
        // port where nothing listens.
        LoopbackListener listener;
        gone.port = QString::number(listener.port());
    }
    set_proxy(options_, gone);

    const HttpError error = httpErrorOf([&] { http::getText(server_.url("/page"), options_); });
    EXPECT_EQ(error.kind(), HttpError::Kind::Proxy);
    // Only the start of the message is compared; the rest comes from libcurl's own error text.
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("Could not reach the proxy: Failed to connect to 127.0.0.1 port %1")
                                               .arg(gone.port)))
        << error.message().toStdString();
    EXPECT_EQ(server_.connectionCount(), 0);
}

TEST_F(ProxyTest, TheEnvironmentsProxyVariablesAreNotUsed)
{
    // The same proxy with the login written into the URL, and the password percent-encoded.
    const QByteArray viaProxy = "http://" + QByteArray(kUser) + ':' + QUrl::toPercentEncoding(QString::fromUtf8(kPassword))
        + "@127.0.0.1:" + QByteArray::number(proxy_.port());
    ScopedEnvironment environment;
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.set(name, viaProxy);
    // Empty no_proxy values, so loopback is not exempted and plain libcurl really uses the proxy.
    environment.set("no_proxy", "");
    environment.set("NO_PROXY", "");

    // libcurl left to itself would take the proxy from the environment...
    CURL* plain = curl_easy_init();
    curl_easy_setopt(plain, CURLOPT_URL, server_.url("/page").toUtf8().constData());
    curl_easy_setopt(plain, CURLOPT_CAINFO, testCertificates().caFile.toUtf8().constData());
    // Accepts and discards every byte, so libcurl does not write the body to standard output.
    curl_easy_setopt(plain, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    EXPECT_EQ(curl_easy_perform(plain), CURLE_OK);
    curl_easy_cleanup(plain);
    // Shows that the environment reaches libcurl. ASSERT stops the test otherwise, since the
    // checks that follow would then prove nothing.
    ASSERT_EQ(proxy_.passedCount(), 1);

    // ...these requests do not.
    EXPECT_EQ(http::getText(server_.url("/page"), options_), QStringLiteral("through the proxy"));
    EXPECT_EQ(http::probe(server_.url("/stream"), options_).size, 300000);
    // Still one connection, the plain libcurl one, so the http calls, with no proxy set, went
    // direct.
    EXPECT_EQ(proxy_.connectionCount(), 1);
}

TEST_F(ProxyTest, NoProxyInTheEnvironmentDoesNotBypassTheUsersProxy)
{
    ScopedEnvironment environment;
    environment.set("no_proxy", "127.0.0.1,localhost");
    environment.set("NO_PROXY", "127.0.0.1,localhost");
    // The user's proxy is set while no_proxy names the loopback host the server runs on; the
    // request must still pass through the proxy.
    set_proxy(options_, settings());

    EXPECT_EQ(http::getText(server_.url("/page"), options_), QStringLiteral("through the proxy"));
    EXPECT_EQ(proxy_.passedCount(), 1);
}

}  // namespace
}  // namespace test
}  // namespace lumetta
