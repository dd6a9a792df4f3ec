// The desktop's real secret service. CI runs this against gnome-keyring in a
// D-Bus session of its own; elsewhere it is skipped when no session bus is there.
#include <QUuid>
#include <gtest/gtest.h>

#include "settings/secret_store.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

class DesktopSecretStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
            && qEnvironmentVariableIsEmpty("LUMETTA_REQUIRE_SECRET_SERVICE")) {
            GTEST_SKIP() << "no D-Bus session: run under dbus-run-session with gnome-keyring";
        }
    }
    DesktopSecretStore store_{QStringLiteral("Lumetta Video Downloader test ")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces)};
};

TEST_F(DesktopSecretStoreTest, KeepsReadsAndRemovesASecret)
{
    const QString key = QStringLiteral("proxy password");
    ASSERT_EQ(store_.write(key, QStringLiteral("pä55 word")), SecretStore::Status::Ok);
    const SecretStore::Read read = store_.read(key);
    EXPECT_EQ(read.status, SecretStore::Status::Ok);
    EXPECT_EQ(read.secret, QStringLiteral("pä55 word"));

    EXPECT_EQ(store_.remove(key), SecretStore::Status::Ok);
    EXPECT_EQ(store_.read(key).status, SecretStore::Status::NotFound);
    EXPECT_EQ(store_.remove(key), SecretStore::Status::Ok);
}

TEST(ProxyPasswordWithoutADesktopStore, FallsBackToThisRunAndSaysEachThingOnce)
{
    // A store that never answers, like a desktop without a secret service or
    // with a locked one.
    class Missing : public SecretStore {
    public:
        Read read(const QString&) override { return {Status::Unavailable, {}}; }
        Status write(const QString&, const QString&) override { return Status::Unavailable; }
        Status remove(const QString&) override { return Status::Unavailable; }
    } missing;
    using Notice = ProxyPassword::Notice;
    ProxyPassword password(missing);
    // Not read is not the same as empty.
    EXPECT_EQ(password.read(), std::nullopt);
    EXPECT_EQ(password.takeNotice(), Notice::Unreadable);
    EXPECT_EQ(password.read(), std::nullopt);
    EXPECT_EQ(password.takeNotice(), Notice::None);

    EXPECT_FALSE(password.write(QStringLiteral("x")));
    EXPECT_EQ(password.takeNotice(), Notice::ThisRunOnly);
    EXPECT_EQ(password.read(), QStringLiteral("x"));
    EXPECT_FALSE(password.write(QStringLiteral("y")));
    EXPECT_EQ(password.takeNotice(), Notice::None);

    password.remove();
    EXPECT_EQ(password.read(), QString());
    EXPECT_EQ(password.takeNotice(), Notice::None);
}

}  // namespace
}  // namespace lumetta
