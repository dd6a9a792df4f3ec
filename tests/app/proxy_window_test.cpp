// The proxy window: the switch stores or removes the values; the password
// lives in the secret store, never in the settings file.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "app/main_form_fixture.h"

namespace lumetta::test {
namespace {

class ProxyWindowTest : public MainFormTest {
protected:
    T_proxyForm& proxy() { return *windows_->_proxyForm; }
    QString secret() { return secrets_.secrets.value(QStringLiteral("proxy password"), QStringLiteral("<none>")); }
    // Sets the four edits without touching the switch.
    void fill(const char* server, const char* port, const char* user, const char* password)
    {
        proxy().ServerAdvLUEdit->setText(QString::fromUtf8(server));
        proxy().PortAdvLUEdit->setText(QString::fromUtf8(port));
        proxy().UsernameAdvLUEdit->setText(QString::fromUtf8(user));
        proxy().PasswordAdvLUEdit->setText(QString::fromUtf8(password));
    }
    // As the user types over an edit's text.
    static void retype(QLineEdit* edit, const char* text)
    {
        // Selecting all first makes the typed keys replace the old text.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
};

// Switching on with empty edits stores empty texts for server, port and user name, an empty
// secret, and no password key in the file; the edits stay enabled.
TEST_F(ProxyWindowTest, SwitchingOnWithEmptyEditsStoresEmptyTexts)
{
    start();
    proxy().ProxyCheckBox->click();
    EXPECT_EQ(stored("proxy"), QStringLiteral("1"));
    EXPECT_EQ(stored("server"), QString());
    EXPECT_EQ(stored("port"), QString());
    EXPECT_EQ(stored("username"), QString());
    EXPECT_EQ(stored("password"), QStringLiteral("<none>"));
    EXPECT_EQ(secret(), QString());
    EXPECT_TRUE(proxy().ServerAdvLUEdit->isEnabled());
}

// The switch stores the three edits in the file and the password only in the secret store, and the
// password edit hides its text. Switching off removes all four keys and the secret, disables the
// edits and turns currentProxy off.
TEST_F(ProxyWindowTest, OnStoresTheEditsAndOffRemovesAllIncludingThePassword)
{
    T_mainForm& form = start();
    fill("proxy.example", "3128", "ann", "s3cret!");
    proxy().ProxyCheckBox->click();
    EXPECT_EQ(stored("server"), QStringLiteral("proxy.example"));
    EXPECT_EQ(stored("port"), QStringLiteral("3128"));
    EXPECT_EQ(stored("username"), QStringLiteral("ann"));
    EXPECT_EQ(secret(), QStringLiteral("s3cret!"));
    EXPECT_FALSE(settingsBytes().contains("s3cret"));
    EXPECT_EQ(proxy().PasswordAdvLUEdit->echoMode(), QLineEdit::Password);
    const ProxySettings current = proxy().currentProxy();
    EXPECT_TRUE(current.enabled);
    EXPECT_EQ(current.password, QStringLiteral("s3cret!"));

    proxy().ProxyCheckBox->click();
    for (const char* name : {"proxy", "server", "port", "username", "password"})
        EXPECT_EQ(stored(name), QStringLiteral("<none>")) << name;
    EXPECT_EQ(secret(), QStringLiteral("<none>"));
    EXPECT_FALSE(proxy().ServerAdvLUEdit->isEnabled());
    EXPECT_FALSE(proxy().currentProxy().enabled);
    (void)form;
}

// Stored values fill the window at start, and three more activations leave the file byte for byte
// unchanged and the secret in place.
TEST_F(ProxyWindowTest, StoredValuesComeBackAndSurviveEveryLoad)
{
    storeValues({{"format", "0"}, {"proxy", "1"}, {"server", "10.0.0.1"}, {"port", "8080"}, {"username", "bob"}});
    secrets_.secrets.insert(QStringLiteral("proxy password"), QStringLiteral("pw"));
    T_mainForm& form = start();
    EXPECT_TRUE(proxy().ProxyCheckBox->isChecked());
    EXPECT_EQ(proxy().ServerAdvLUEdit->text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(proxy().PasswordAdvLUEdit->text(), QStringLiteral("pw"));
    const QByteArray before = settingsBytes();
    for (int i = 0; i < 3; ++i)
        form.FormActivate();
    EXPECT_EQ(stored("server"), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(stored("port"), QStringLiteral("8080"));
    EXPECT_EQ(stored("username"), QStringLiteral("bob"));
    EXPECT_EQ(secret(), QStringLiteral("pw"));
    EXPECT_EQ(settingsBytes(), before);
}

// With no port stored, the edit stays empty and the port key is stored as an empty text.
TEST_F(ProxyWindowTest, AMissingPortKeepsTheEditAndStoresItsText)
{
    storeValues({{"format", "0"}, {"proxy", "1"}, {"server", "10.0.0.1"}});
    start();
    EXPECT_EQ(proxy().ServerAdvLUEdit->text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(proxy().PortAdvLUEdit->text(), QString());
    EXPECT_EQ(stored("port"), QString());
}

// Without the proxy key the stored server is ignored and the switch stays off.
TEST_F(ProxyWindowTest, WithoutProxyStoredTheWindowIsLeftAlone)
{
    storeValues({{"format", "0"}, {"server", "ignored"}});
    start();
    EXPECT_FALSE(proxy().ProxyCheckBox->isChecked());
    EXPECT_EQ(proxy().ServerAdvLUEdit->text(), QString());
}

// Typed text survives two activations and is what currentProxy returns, while the file and the
// secret keep the old values. Switching off and on again stores the typed server and password.
TEST_F(ProxyWindowTest, WhatTheUserTypedStaysThroughActivationsAndIsWhatRequestsUse)
{
    storeValues({{"format", "0"}, {"proxy", "1"}, {"server", "10.0.0.1"}, {"port", "8080"}, {"username", "bob"}});
    secrets_.secrets.insert(QStringLiteral("proxy password"), QStringLiteral("pw"));
    T_mainForm& form = start();
    const QByteArray before = settingsBytes();
    retype(proxy().ServerAdvLUEdit, "other.example");
    retype(proxy().PasswordAdvLUEdit, "new-pw");
    form.FormActivate();
    form.FormActivate();
    EXPECT_EQ(proxy().ServerAdvLUEdit->text(), QStringLiteral("other.example"));
    EXPECT_EQ(proxy().PasswordAdvLUEdit->text(), QStringLiteral("new-pw"));
    const ProxySettings current = proxy().currentProxy();
    EXPECT_EQ(current.server, QStringLiteral("other.example"));
    EXPECT_EQ(current.username, QStringLiteral("bob"));
    EXPECT_EQ(current.password, QStringLiteral("new-pw"));
    // Typing stores nothing; the switch does.
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_EQ(secret(), QStringLiteral("pw"));

    proxy().ProxyCheckBox->click();
    proxy().ProxyCheckBox->click();
    form.FormActivate();
    EXPECT_EQ(stored("server"), QStringLiteral("other.example"));
    EXPECT_EQ(secret(), QStringLiteral("new-pw"));
    EXPECT_EQ(proxy().ServerAdvLUEdit->text(), QStringLiteral("other.example"));
}

// A clear-text password in the file is shown and used either way. With a working store it moves to
// the store and leaves the file; without one it stays in the file.
TEST_F(ProxyWindowTest, APasswordInTheFileLeavesItOnlyForTheSecretStore)
{
    for (const bool storeAvailable : {true, false}) {
        SCOPED_TRACE(storeAvailable ? "secret store" : "no secret store");
        secrets_.available = storeAvailable;
        secrets_.secrets.clear();
        // Each pass starts from a fresh file.
        QFile::remove(settingsFilePath());
        storeValues({{"format", "0"}, {"proxy", "1"}, {"server", "s"}, {"port", "1"}, {"username", "u"},
                     {"password", "old-clear-text"}});
        start();
        EXPECT_EQ(proxy().PasswordAdvLUEdit->text(), QStringLiteral("old-clear-text"));
        EXPECT_EQ(proxy().currentProxy().password, QStringLiteral("old-clear-text"));
        // Without a store that keeps it, the file is the one place it survives this run in.
        EXPECT_EQ(secret(), storeAvailable ? QStringLiteral("old-clear-text") : QStringLiteral("<none>"));
        EXPECT_EQ(stored("password"), storeAvailable ? QStringLiteral("<none>") : QStringLiteral("old-clear-text"));
    }
}

TEST_F(ProxyWindowTest, AnUnreadableFileSetAsideIsPrivateAndLosesThePasswordOnceTheStoreHasIt)
{
    // A file with a stray control byte, readable by group and others, is written; switching the
    // proxy on sets it aside as ".broken". The copy must have no group or other permission bits
    // and must still hold the user name; it keeps the old password only when no secret store is
    // available.
    for (const bool storeAvailable : {true, false}) {
        SCOPED_TRACE(storeAvailable ? "secret store" : "no secret store");
        secrets_.available = storeAvailable;
        QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
        {
            QFile file(settingsFilePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[General]\nproxy=1\nusername=u\npassword=old-secret\n\x01\n");
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        start();
        fill("p", "8080", "u", "new-secret");
        proxy().ProxyCheckBox->click();

        QFile aside(settingsFilePath() + QStringLiteral(".broken"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        const QByteArray kept = aside.readAll();
        EXPECT_EQ(kept.contains("old-secret"), !storeAvailable);
        EXPECT_TRUE(kept.contains("username=u"));
        EXPECT_EQ(aside.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
    }
}

// With no store, three switch clicks show one box saying the password is kept for this run only;
// the file never gets it, but currentProxy still returns it.
TEST_F(ProxyWindowTest, WithoutASecretStoreThePasswordIsKeptForThisRunAndTheUserToldOnce)
{
    secrets_.available = false;
    start();
    fill("p", "8080", "u", "pw");
    proxy().ProxyCheckBox->click();
    proxy().ProxyCheckBox->click();
    proxy().ProxyCheckBox->click();
    ASSERT_EQ(boxes_.shown.size(), 1);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("this run only")));
    EXPECT_FALSE(settingsBytes().contains("pw\n"));
    EXPECT_EQ(stored("password"), QStringLiteral("<none>"));
    EXPECT_EQ(proxy().currentProxy().password, QStringLiteral("pw"));
}

TEST_F(ProxyWindowTest, TheWindowIsReachableFromTheMainWindow)
{
    T_mainForm& form = start();
    // Ctrl+P and the popup menu both reach the proxy settings action, and triggering it shows the
    // window.
    EXPECT_EQ(form.ProxySettings1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_TRUE(form.AdvPopupMenu->actions().contains(form.ProxySettings1));
    form.ProxySettings1->trigger();
    EXPECT_TRUE(proxy().isVisible());
}

}  // namespace
}  // namespace lumetta::test
