// The desktop's secret store with its keyring locked, as after the screen was
// locked or when the unlock prompt is dismissed. The test runs its own session
// bus (with nothing to start on demand, so no prompt can be shown) and its own
// gnome-keyring; it is skipped where they are not installed.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include "settings/secret_store.h"
#include "support/qt_printers.h"
#include "support/temp_home.h"

namespace lumetta {
namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kService = QStringLiteral("org.freedesktop.Secret.Service");

class LockedKeyringTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
        startBus();
        ASSERT_FALSE(HasFatalFailure());
        // Before anything in this process talks to a session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        keyring_.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"), QStringLiteral("--unlock")});
        ASSERT_TRUE(keyring_.waitForStarted());
        keyring_.write("keyring password");
        keyring_.waitForBytesWritten(5000);
        keyring_.closeWriteChannel();
        QDeadlineTimer deadline(10'000);
        while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecrets)) {
            ASSERT_FALSE(deadline.hasExpired()) << "the keyring did not start";
            QThread::msleep(50);
        }
    }

    void TearDown() override
    {
        for (QProcess* process : {&keyring_, &bus_}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // The keyring where secrets are kept by default, locked.
    void lockKeyring()
    {
        const QDBusMessage alias = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kSecrets, kServicePath, kService, QStringLiteral("ReadAlias"))
            << QStringLiteral("default"));
        ASSERT_EQ(alias.type(), QDBusMessage::ReplyMessage) << qPrintable(alias.errorMessage());
        const QDBusObjectPath collection = alias.arguments().value(0).value<QDBusObjectPath>();
        const QDBusMessage lock = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kSecrets, kServicePath, kService, QStringLiteral("Lock"))
            << QVariant::fromValue(QList<QDBusObjectPath>{collection}));
        ASSERT_EQ(lock.type(), QDBusMessage::ReplyMessage) << qPrintable(lock.errorMessage());
    }

private:
    void startBus()
    {
        const QString config = test::temporaryHome() + QStringLiteral("/session-bus.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=" + test::temporaryHome().toUtf8()
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                     "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus_.waitForStarted());
        while (!address_.endsWith(u'\n') && bus_.waitForReadyRead(10'000))
            address_ += QString::fromUtf8(bus_.readAllStandardOutput());
        address_ = address_.trimmed();
        ASSERT_FALSE(address_.isEmpty()) << "dbus-daemon did not start";
    }

    QProcess bus_;
    QProcess keyring_;
    QString address_;
};

TEST_F(LockedKeyringTest, ASecretThatIsThereButLockedCannotBeRead)
{
    DesktopSecretStore store(QStringLiteral("Lumetta Video Downloader test"));
    ASSERT_EQ(store.write(QStringLiteral("proxy password"), QStringLiteral("pä55 word")), SecretStore::Status::Ok);
    lockKeyring();

    // Not the same as no password at all: that would send an empty one.
    const SecretStore::Read read = store.read(QStringLiteral("proxy password"));
    EXPECT_EQ(read.status, SecretStore::Status::Unavailable);
    EXPECT_TRUE(read.secret.isEmpty());
    // A locked keyring without that secret simply does not have it.
    EXPECT_EQ(store.read(QStringLiteral("another key")).status, SecretStore::Status::NotFound);
}

}  // namespace
}  // namespace lumetta
