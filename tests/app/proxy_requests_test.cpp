// With "Use HTTP proxy" on, the page, the probe and the download all go
// through the proxy with the user's login.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_form_fixture.h"
#include "support/test_certificates.h"
#include "support/test_connect_proxy.h"
#include "support/test_http_server.h"

namespace lumetta::test {
namespace {

// Size of the generated stream body; the finished file must be this many bytes.
constexpr qint64 kStreamSize = 200000;

class ProxyRequestsTest : public MainFormTest {
protected:
    // The test proxy is built with the user name and password it accepts. The page route returns a
    // title and a quoted pair that links to /stream, which serves a generated body of kStreamSize
    // bytes.
    ProxyRequestsTest() : proxy_("ann", "s3cret")
    {
        trustTestCertificates();
        server_.route("/video/1", TestResponse::text(
            "<html><title>Through the proxy</title>"
            "{\"720\",\"https:\\/\\/www.lumetta.com\\/stream?id=1\"}</html>"));
        TestResponse stream;
        stream.generatedSize = kStreamSize;
        server_.route("/stream", stream);
    }
    void SetUp() override
    {
        MainFormTest::SetUp();
        // Requests are pointed at server_ through the entry it provides.
        services_.http.connectTo = {server_.connectToEntry()};
    }
    void TearDown() override
    {
        // Waits up to 20 seconds for every worker to stop before the base removes the settings
        // file.
        if (windows_)
            QTRY_COMPARE_WITH_TIMEOUT(windows_->_mainForm->workers().running(), 0, 20000);
        MainFormTest::TearDown();
    }

    // Fills the proxy window with the local proxy's address and port, then switches it on, which
    // stores those values. The save folder is the temporary one and format index 0 is chosen.
    T_mainForm& startWithProxy(const char* password)
    {
        T_mainForm& form = start();
        T_proxyForm& window = *windows_->_proxyForm;
        window.ServerAdvLUEdit->setText(QStringLiteral("127.0.0.1"));
        window.PortAdvLUEdit->setText(QString::number(proxy_.port()));
        window.UsernameAdvLUEdit->setText(QStringLiteral("ann"));
        window.PasswordAdvLUEdit->setText(QString::fromUtf8(password));
        window.ProxyCheckBox->click();
        form.chooseSaveFolder(saveFolder_.path());
        // The download is kept as it comes: no converter takes part.
        form.AviAdvComboBox->setCurrentIndex(0);
        emit form.AviAdvComboBox->activated(0);
        return form;
    }

    void add(T_mainForm& form)
    {
        form.LinkAdvLUEdit->setText(QStringLiteral("https://www.lumetta.com/video/1"));
        form.AddAdvToolButtonClick();
    }

    TestHttpServer server_;
    TestConnectProxy proxy_;
    QTemporaryDir saveFolder_;
};

TEST_F(ProxyRequestsTest, GrabAndDownloadPassWithTheRightPassword)
{
    T_mainForm& form = startWithProxy("s3cret");
    add(form);
    ASSERT_EQ(form.items().rowCount(), 1) << boxes_.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(form.items().at(0).title, QStringLiteral("Through the proxy"));
    EXPECT_EQ(form.items().at(0).size, kStreamSize);
    EXPECT_EQ(proxy_.passedCount(), 2);  // the page and the probe

    form.StartAdvToolButtonClick();
    QTRY_COMPARE_WITH_TIMEOUT(form.items().at(0).status, int(kStatusFinished), 20000);
    // The download is the third request through the proxy, and the file holds all 200000 bytes.
    EXPECT_EQ(proxy_.passedCount(), 3);
    EXPECT_EQ(QFileInfo(saveFolder_.path() + QStringLiteral("/Through the proxy.flv")).size(), kStreamSize);
    EXPECT_TRUE(boxes_.shown.isEmpty());
}

TEST_F(ProxyRequestsTest, AWrongPasswordFailsWithAClearMessage)
{
    T_mainForm& form = startWithProxy("wrong");
    add(form);
    // The refused login adds no row, shows one box, and the server never sees a connection.
    EXPECT_EQ(form.items().rowCount(), 0);
    ASSERT_EQ(boxes_.shown.size(), 1) << boxes_.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes_.shown[0].text,
              QStringLiteral("The proxy refused the user name or password (407 Proxy Authentication Required)\r\nError2"));
    EXPECT_EQ(server_.connectionCount(), 0);
}

TEST_F(ProxyRequestsTest, APortThatIsNoPortIsToldInsteadOfGoingDirect)
{
    T_mainForm& form = startWithProxy("s3cret");
    // "80a" is typed after the switch stored the port; the request reads the edit and is refused
    // before any connection.
    windows_->_proxyForm->PortAdvLUEdit->setText(QStringLiteral("80a"));
    add(form);
    EXPECT_EQ(form.items().rowCount(), 0);
    ASSERT_EQ(boxes_.shown.size(), 1) << boxes_.texts().join(u'|').toStdString();
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(QStringLiteral("The proxy port \"80a\" is not a number from 1 to 65535")))
        << boxes_.shown[0].text.toStdString();
    EXPECT_EQ(server_.connectionCount(), 0);
}

TEST_F(ProxyRequestsTest, APasswordThatCannotBeReadIsToldOnceAndNoLoginIsSent)
{
    // A locked keyring: the stored password cannot be read.
    secrets_.available = false;
    // The stored settings switch the proxy on but hold no password.
    const QByteArray port = QByteArray::number(proxy_.port());
    storeValues({{"format", "0"}, {"proxy", "1"}, {"server", "127.0.0.1"}, {"port", port.constData()},
                 {"username", "ann"}});
    T_mainForm& form = start();
    // Start and this activation both load the settings, yet only one box says the password could
    // not be read.
    form.FormActivate();
    ASSERT_EQ(boxes_.shown.size(), 1);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("could not be read")));

    // No login at all, not the user name with an empty password.
    add(form);
    EXPECT_EQ(form.items().rowCount(), 0);
    // The proxy saw one request, with an empty login.
    EXPECT_EQ(proxy_.loginsSeen(), QList<QByteArray>{QByteArray()});

    // Typed in again, the password is what the next request uses.
    boxes_.shown.clear();
    // Typing into the password edit is enough; the switch is not clicked again.
    QTest::keyClicks(windows_->_proxyForm->PasswordAdvLUEdit, QStringLiteral("s3cret"));
    add(form);
    EXPECT_EQ(form.items().rowCount(), 1) << boxes_.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(proxy_.passedCount(), 2);
}

}  // namespace
}  // namespace lumetta::test
