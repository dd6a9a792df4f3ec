// The settings as a user meets them: stored the moment a control changes,
// loaded at the start and at every return to the main window, on disks that
// refuse writes, with values that no longer fit, and with a proxy password.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <utility>

#include "app/version.h"
#include "blackbox/desktop.h"
#include "blackbox/primary_site.h"
#include "support/test_connect_proxy.h"

namespace lumetta::blackbox {
namespace {

// The caption of the program's own boxes about its settings.
const QString kBoxCaption = QStringLiteral(LUMETTA_PRODUCT_NAME);
const QString kBoxTitle = QStringLiteral("^" LUMETTA_PRODUCT_NAME "$");
const QString kProxyWindow = QStringLiteral("^_proxyForm$");
const QByteArray kPage = "/73055";

// The proxy window's controls, in its client area.
namespace proxyPlace {
inline constexpr QPoint kSwitch{30, 22};
inline constexpr QPoint kServer{150, 48};
inline constexpr QPoint kPort{90, 68};
inline constexpr QPoint kUsername{120, 88};
inline constexpr QPoint kPassword{120, 108};
}  // namespace proxyPlace

class SettingsTest : public DesktopTest {
protected:
    // The stored value of `name` as the file holds it; null when it holds none.
    QString storedValue(const QString& name) const
    {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0 && QString::fromUtf8(line.left(equals)).trimmed() == name)
                return QString::fromUtf8(line.mid(equals + 1)).trimmed();
        }
        return {};
    }

    // A file stands where the program's settings folder should be: no
    // setting can be stored.
    void blockSettingsFolder()
    {
        QFile file(QFileInfo(QFileInfo(settingsFile()).absolutePath()).filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The control at `at` of `window` once a screen reader finds it there.
    AccessibleNode control(const WindowId& window, QPoint at) const
    {
        std::optional<AccessibleNode> found;
        waitFor([&] { return (found = controlAt(window, at)).has_value(); }, 10s);
        return found.value_or(AccessibleNode{});
    }
    AccessibleNode mainControl(QPoint at) const { return control(mainWindow(), at); }

    // Waits for the program's box about its settings and reads its text.
    std::optional<WindowId> waitForSettingsBox(QString* text)
    {
        const std::optional<WindowId> box = waitForWindow(kBoxTitle);
        if (box)
            *text = boxText(kBoxCaption);
        return box;
    }

    WindowId openProxyWindow()
    {
        clickMain(place::kFirstRow);
        pressKeys(QStringLiteral("ctrl+p"));
        const std::optional<WindowId> proxy = waitForWindow(kProxyWindow, 5s);
        EXPECT_TRUE(proxy) << "the proxy window did not open";
        return proxy.value_or(WindowId());
    }

    // The main window becomes active again from inside the program, after
    // another window of it: the settings are loaded again.
    void activateFromInside()
    {
        openProxyWindow();
        clickMain(place::kFirstRow);
        EXPECT_TRUE(waitFor([this] { return mainWindowActive(); }, 5s)) << "the main window did not become active";
    }

    QString howTheProgramIs()
    {
        if (!waitForExit(0ms))
            return QStringLiteral("running");
        return QStringLiteral("ended with exit code %1%2").arg(exitCode()).arg(crashed() ? " (crashed)" : "");
    }
};

// A settings write the disk refuses.

TEST_F(SettingsTest, AFailedWriteIsOneBoxWhileARunningDownloadGoesOnToItsEnd)
{
    constexpr qint64 kSize = 256 * 1024;
    test::TestResponse stream;
    stream.generatedSize = kSize;
    // Held a quarter of the way, so that the download is under way when the
    // setting is changed.
    stream.stallAfter = kSize / 4;
    stream.stallFor = 10s;
    PrimarySite site;
    site.offerVideo(kPage, {}, stream);
    blockSettingsFolder();
    startProgram();

    clickMain(place::kLinkBox);
    typeText(PrimarySite::link(kPage));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([this] { return listRows().size() == 1; })) << "no row";
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("^Please Wait")));
    clickMain(place::kStart);
    ASSERT_TRUE(waitFor([this] { return listRows().value(0).value(2) == QStringLiteral("25%"); }))
        << "the download did not get under way";

    clickMain(place::kAutostart);
    QString text;
    const std::optional<WindowId> box = waitForSettingsBox(&text);
    ASSERT_TRUE(box) << "no box; the program is " << qPrintable(howTheProgramIs());
    EXPECT_EQ(text, QStringLiteral("Failed to create key ") + settingsFile());
    EXPECT_EQ(visibleWindows(kBoxTitle).size(), 1);
    EXPECT_EQ(listRows().value(0).value(2), QStringLiteral("25%")) << "the download did not wait for the box";
    answerBox(*box);

    EXPECT_TRUE(waitFor([this] { return listRows().value(0).value(2) == QStringLiteral("100%"); }, 60s))
        << "the download did not end; the program is " << qPrintable(howTheProgramIs());
    QFile video(documents() + QStringLiteral("/My clip.flv"));
    ASSERT_TRUE(video.open(QIODevice::ReadOnly)) << qPrintable(QDir(documents()).entryList().join(u' '));
    EXPECT_TRUE(video.readAll() == test::patternBytes(0, kSize)) << "the video is not the stream";
    EXPECT_FALSE(waitForExit(0ms)) << "the program ended";
    EXPECT_TRUE(visibleWindows(kBoxTitle).isEmpty()) << "a second box";
}

TEST_F(SettingsTest, AFormatChosenByKeysThatCannotBeStoredIsOneBox)
{
    blockSettingsFolder();
    startProgram();
    clickMain(place::kFormatList);
    pressKeys(QStringLiteral("Down Return"));
    QString text;
    const std::optional<WindowId> box = waitForSettingsBox(&text);
    ASSERT_TRUE(box) << "no box; the program is " << qPrintable(howTheProgramIs());
    EXPECT_EQ(text, QStringLiteral("Failed to create key ") + settingsFile());
    answerBox(*box);
    EXPECT_TRUE(waitForNoWindow(kBoxTitle));
    EXPECT_FALSE(waitForExit(0ms)) << qPrintable(howTheProgramIs());
}

// Loading.

class FullDiskTest : public SettingsTest {
protected:
    void TearDown() override
    {
        SettingsTest::TearDown();
        if (mounted_)
            ::umount2(QFile::encodeName(configFolder()).constData(), MNT_DETACH);
    }

    QString configFolder() const { return home() + QStringLiteral("/.config"); }

    // The configuration folder on a small disk of its own (the test is root
    // in its sandbox), with the settings file on it.
    void storeSettingsOnSmallDisk(const QByteArray& values)
    {
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(configFolder()).constData(), "tmpfs", 0, "size=64k"), 0)
            << "cannot mount a small disk: " << std::strerror(errno);
        mounted_ = true;
        storeSettings(values);
    }

    // Fills the disk until no byte more fits.
    void fillDisk()
    {
        QFile filler(configFolder() + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 64 && filler.write(block) == block.size(); ++i) {
        }
        QFile probe(configFolder() + QStringLiteral("/probe"));
        ASSERT_TRUE(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        ASSERT_EQ(probe.write("x", 1), -1) << "the disk is not full";
    }

    // Starts on a full disk that holds `values`; no box may come before the
    // main window.
    void startOnFullDisk(const QByteArray& values)
    {
        ASSERT_NO_FATAL_FAILURE(storeSettingsOnSmallDisk(values));
        ASSERT_NO_FATAL_FAILURE(fillDisk());
        launchProgram();
        // Whichever comes first: the main window, or a box before it.
        ASSERT_TRUE(waitForWindow(QStringLiteral("^" LUMETTA_PRODUCT_NAME)));
        const QStringList boxes = visibleWindows(kBoxTitle);
        EXPECT_TRUE(boxes.isEmpty()) << "a box: " << qPrintable(boxText(kBoxCaption));
        if (!boxes.isEmpty())
            answerBox(boxes.first());
        waitForMainWindow();
    }

private:
    bool mounted_ = false;
};

TEST_F(FullDiskTest, StartsWithEverySettingLoadedAndNoBox)
{
    const QString videos = home() + QStringLiteral("/Videos");
    QDir().mkpath(videos);
    startOnFullDisk("auto=1\npath=" + videos.toUtf8() + "\nformat=3\nlanguage=3\n");

    EXPECT_EQ(mainControl(place::kSaveFolder).text, videos);
    EXPECT_TRUE(mainControl(place::kAutostart).has(QStringLiteral("checked")));
    EXPECT_EQ(mainControl(place::kFormatList).name, QStringLiteral("WMV for Windows (WMV2 + WMAV2)"));
    EXPECT_TRUE(visibleWindows(kBoxTitle).isEmpty()) << qPrintable(boxText(kBoxCaption));
}

TEST_F(FullDiskTest, AChangeTheDiskRefusesIsToldAndTheControlShowsWhatIsStoredAgain)
{
    startOnFullDisk("auto=1\n");
    clickMain(place::kAutostart);
    QString text;
    const std::optional<WindowId> box = waitForSettingsBox(&text);
    ASSERT_TRUE(box) << "the refused change was not told";
    EXPECT_EQ(text, QStringLiteral("Failed to delete data for 'auto'"));
    EXPECT_FALSE(mainControl(place::kAutostart).has(QStringLiteral("checked")));
    answerBox(*box);
    EXPECT_TRUE(waitFor([this] { return mainControl(place::kAutostart).has(QStringLiteral("checked")); }, 5s))
        << "the box shows what was never stored";
    EXPECT_EQ(storedValue(QStringLiteral("auto")), QStringLiteral("1"));
}

TEST_F(SettingsTest, AStoredSaveFolderThatIsMissingIsKeptWhileDocumentsStandsIn)
{
    const QString gone = home() + QStringLiteral("/Videos");
    storeSettings("path=" + gone.toUtf8() + "\n");
    startProgram();

    AccessibleNode saveTo = mainControl(place::kSaveFolder);
    EXPECT_EQ(saveTo.text, documents());
    EXPECT_EQ(saveTo.description,
              QStringLiteral("The folder \"%1\" cannot be found, so downloads go to \"%2\" until it is back.")
                  .arg(gone, documents()));
    EXPECT_EQ(storedValue(QStringLiteral("path")), gone);

    // Back (a disk plugged in again): taken at the next load.
    QDir().mkpath(gone);
    activateFromInside();
    EXPECT_TRUE(waitFor([&] { return (saveTo = mainControl(place::kSaveFolder)).text == gone; }, 5s))
        << qPrintable(saveTo.text);
    // What the box is for again, instead of the note.
    EXPECT_EQ(saveTo.description, QStringLiteral("The folder the videos are saved in"));
    EXPECT_EQ(storedValue(QStringLiteral("path")), gone);
}

// A stored list index that no item has counts as a missing one.
struct OutOfRange {
    const char* stored;
    QPoint control;
    const char* shown;
};

void PrintTo(const OutOfRange& range, std::ostream* out)
{
    *out << range.stored;
}

class OutOfRangeTest : public SettingsTest, public testing::WithParamInterface<OutOfRange> {};

TEST_P(OutOfRangeTest, ShowsWhatAMissingValueShows)
{
    storeSettings(QByteArray(GetParam().stored) + "\n");
    startProgram();
    EXPECT_EQ(mainControl(GetParam().control).name, QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(, OutOfRangeTest,
                         testing::Values(OutOfRange{"format=999", place::kFormatList, "AVI for Windows (XVID + MP3)"},
                                         OutOfRange{"format=11", place::kFormatList, "AVI for Windows (XVID + MP3)"},
                                         OutOfRange{"download=41", place::kSiteList, "Auto"}),
                         [](const auto& info) {
                             std::string name = info.param.stored;
                             std::replace(name.begin(), name.end(), '=', '_');
                             return name;
                         });

// The proxy window.

TEST_F(SettingsTest, WhatTheUserTypedIntoTheProxyWindowStaysWhenTheMainWindowIsActivated)
{
    storeSettings("proxy=1\nserver=stored.example\nport=3128\n");
    launchProgram();
    // No secret store on the test's desktop: the program first says that the
    // password cannot be read.
    const std::optional<WindowId> box = waitForWindow(kBoxTitle);
    ASSERT_TRUE(box);
    answerBox(*box);
    waitForMainWindow();

    const WindowId proxy = openProxyWindow();
    ASSERT_FALSE(proxy.isEmpty());
    click(proxy, proxyPlace::kServer);
    pressKeys(QStringLiteral("ctrl+a"));
    typeText(QStringLiteral("typed.example"));
    click(proxy, proxyPlace::kPort);
    pressKeys(QStringLiteral("ctrl+a"));
    typeText(QStringLiteral("8080"));

    clickMain(place::kFirstRow);
    ASSERT_TRUE(waitFor([this] { return mainWindowActive(); }, 5s));
    EXPECT_EQ(control(proxy, proxyPlace::kServer).text, QStringLiteral("typed.example"));
    EXPECT_EQ(control(proxy, proxyPlace::kPort).text, QStringLiteral("8080"));
    // Typing stores nothing; the switch does.
    EXPECT_EQ(storedValue(QStringLiteral("server")), QStringLiteral("stored.example"));
}

TEST_F(SettingsTest, APasswordInTheFileStaysThereWhileNoSecretStoreKeepsIt)
{
    storeSettings("proxy=1\nserver=proxy.example\nport=3128\nusername=ann\npassword=hunter2\n");
    launchProgram();
    QString text;
    const std::optional<WindowId> box = waitForSettingsBox(&text);
    EXPECT_TRUE(box);
    EXPECT_EQ(text, QStringLiteral("No secret store of the desktop could be reached, so a proxy password entered "
                                   "now is kept for this run only and is not saved."));
    if (box)
        answerBox(*box);
    waitForMainWindow();
    EXPECT_EQ(storedValue(QStringLiteral("password")), QStringLiteral("hunter2"));

    activateFromInside();
    EXPECT_EQ(storedValue(QStringLiteral("password")), QStringLiteral("hunter2"));
    EXPECT_TRUE(visibleWindows(kBoxTitle).isEmpty()) << "a second box: " << qPrintable(boxText(kBoxCaption));
}

TEST_F(SettingsTest, AnUnreadableSettingsFileIsSetAsideReadableByItsOwnerOnly)
{
    // Written by hand, readable by all, with a line that is no setting.
    storeSettings("proxy=1\nserver=proxy.example\npassword=hunter2\nnot a setting\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    launchProgram();
    QString text;
    const std::optional<WindowId> box = waitForSettingsBox(&text);
    EXPECT_TRUE(box);
    EXPECT_EQ(text, QStringLiteral("The settings file \"%1\" could not be read. The program starts with its default "
                                   "settings; the file is kept until you change a setting.")
                        .arg(settingsFile()));
    if (box)
        answerBox(*box);
    waitForMainWindow();

    clickMain(place::kAutostart);
    const QString setAside = settingsFile() + QStringLiteral(".broken");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(setAside); }, 5s)) << "the file was not set aside";
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(setAside).constData(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u) << std::oct << (facts.st_mode & 0777);
    EXPECT_EQ(storedValue(QStringLiteral("auto")), QStringLiteral("1"));
}

// The desktop's secret store: the keyring daemon on the test's own session bus.
class KeyringTest : public SettingsTest {
protected:
    void TearDown() override
    {
        SettingsTest::TearDown();
        stopKeyring();
    }

    // The keyring of the test's user, unlocked with its password as at a
    // log-in, or left locked as after the screen was locked.
    void startKeyring(bool unlocked)
    {
        stopKeyring();
        QProcessEnvironment environment = programEnvironment();
        keyring_.setProcessEnvironment(environment);
        keyring_.setProcessChannelMode(QProcess::MergedChannels);
        keyring_.setStandardOutputFile(home() + QStringLiteral("/keyring-output.txt"), QIODevice::Append);
        QStringList arguments{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
        if (unlocked)
            arguments << QStringLiteral("--unlock");
        keyring_.start(QStringLiteral("gnome-keyring-daemon"), arguments);
        ASSERT_TRUE(keyring_.waitForStarted());
        if (unlocked) {
            keyring_.write("keyring password");
            // No event loop runs here: the password is handed over before the channel closes.
            keyring_.waitForBytesWritten(5000);
        }
        keyring_.closeWriteChannel();
        ASSERT_TRUE(waitFor([this] { return serviceOnTheBus(); }, 10s))
            << "the keyring did not start: " << qPrintable(keyringOutput());
    }

private:
    QString keyringOutput() const
    {
        QFile output(home() + QStringLiteral("/keyring-output.txt"));
        return output.open(QIODevice::ReadOnly) ? QString::fromUtf8(output.readAll()) : QString();
    }

    bool serviceOnTheBus()
    {
        int code = -1;
        const QByteArray names = runTool(QStringLiteral("dbus-send"),
                                         {QStringLiteral("--bus=") + programEnvironment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
                                          QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.ListNames")},
                                         &code);
        return code == 0 && names.contains("org.freedesktop.secrets");
    }

    void stopKeyring()
    {
        if (keyring_.state() == QProcess::NotRunning)
            return;
        keyring_.kill();
        keyring_.waitForFinished(5000);
    }

    QProcess keyring_;
};

TEST_F(KeyringTest, APasswordInALockedKeyringIsSaidOnceToBeUnreadableAndIsKept)
{
    test::TestConnectProxy proxyServer("ann", "hunter2");

    // A first run keeps the password in the unlocked keyring.
    ASSERT_NO_FATAL_FAILURE(startKeyring(true));
    startProgram();
    const WindowId proxy = openProxyWindow();
    ASSERT_FALSE(proxy.isEmpty());
    for (const auto& [place, text] : {std::pair{proxyPlace::kServer, QStringLiteral("127.0.0.1")},
                                      std::pair{proxyPlace::kPort, QString::number(proxyServer.port())},
                                      std::pair{proxyPlace::kUsername, QStringLiteral("ann")},
                                      std::pair{proxyPlace::kPassword, QStringLiteral("hunter2")}}) {
        click(proxy, place);
        typeText(text);
    }
    click(proxy, proxyPlace::kSwitch);
    ASSERT_TRUE(waitFor([this] { return storedValue(QStringLiteral("username")) == QStringLiteral("ann"); }, 5s));
    EXPECT_TRUE(storedValue(QStringLiteral("password")).isNull()) << "the password is in the file";
    EXPECT_TRUE(visibleWindows(kBoxTitle).isEmpty()) << qPrintable(boxText(kBoxCaption));
    clickMain(place::kExit);
    ASSERT_TRUE(waitForExit(20s));

    // The next run meets the keyring locked: it says so, once.
    ASSERT_NO_FATAL_FAILURE(startKeyring(false));
    launchProgram();
    QString text;
    const std::optional<WindowId> box = waitForSettingsBox(&text);
    ASSERT_TRUE(box) << "nothing said";
    EXPECT_EQ(text, QStringLiteral("The proxy password could not be read from the desktop's secret store. Until it is "
                                   "entered again, requests go through the proxy without a user name and password."));
    answerBox(*box);
    waitForMainWindow();
    activateFromInside();
    EXPECT_TRUE(visibleWindows(kBoxTitle).isEmpty()) << "a second box: " << qPrintable(boxText(kBoxCaption));
    clickMain(place::kExit);
    ASSERT_TRUE(waitForExit(20s));

    // Unlocked again, the password is there as it was: a request logs in
    // with it (the test's proxy lets nothing on to the site's name; the
    // login is what counts here).
    ASSERT_NO_FATAL_FAILURE(startKeyring(true));
    startProgram();
    clickMain(place::kLinkBox);
    typeText(PrimarySite::link(kPage));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return !proxyServer.loginsSeen().isEmpty(); })) << "no request through the proxy";
    EXPECT_EQ(proxyServer.loginsSeen().first(), "Basic " + QByteArray("ann:hunter2").toBase64());
}

}  // namespace
}  // namespace lumetta::blackbox
