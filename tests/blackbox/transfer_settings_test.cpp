// The download settings as a user meets them: the window opened from the
// rows' menu and by its shortcut, its values kept across a restart; a second
// download waiting as "Queued" while one may run at a time; the total speed
// limit holding a download back until it is lifted.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "blackbox/road.h"

namespace lumetta::blackbox {
namespace {

const QString kWindowTitle = QStringLiteral("^Download Settings$");
constexpr int kProgress = 2;  // a row's "Progress" cell
// The list's second row, one row below the first.
constexpr QPoint kSecondRow{place::kFirstRow.x(), place::kFirstRow.y() + 18};

// The download settings window's controls, in its client area.
namespace settingsPlace {
inline constexpr QPoint kConnections{215, 20};
inline constexpr QPoint kDownloadsAtOnce{215, 52};
inline constexpr QPoint kSpeedLimit{200, 84};
}  // namespace settingsPlace

class TransferSettingsTest : public RoadTest {
protected:
    // What earlier runs stored, the site's own format among it so that the
    // file kept is the stream itself.
    void storeSettingsWithOwnFormat(const QByteArray& values) { storeSettings("format=0\n" + values); }
    QString storedValue(const QString& name) const
    {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith(name.toUtf8() + '='))
                return QString::fromUtf8(line.mid(name.size() + 1)).trimmed();
        }
        return {};
    }

    WindowId openByShortcut()
    {
        clickMain(place::kLinkBox);
        pressKeys(QStringLiteral("ctrl+d"));
        const std::optional<WindowId> window = waitForWindow(kWindowTitle, 5s);
        EXPECT_TRUE(window) << "the download settings window did not open";
        return window.value_or(WindowId());
    }
    // What a screen reader reads of a control of the window.
    AccessibleNode settingsControl(const WindowId& window, QPoint at) const
    {
        std::optional<AccessibleNode> found;
        waitFor([&] { return (found = controlAt(window, at)).has_value(); }, 10s);
        return found.value_or(AccessibleNode{});
    }
    // Types a speed limit ("0": none) as a user does, Enter at the end.
    void typeSpeedLimit(const WindowId& window, const QString& text)
    {
        click(window, settingsPlace::kSpeedLimit);
        pressKeys(QStringLiteral("ctrl+a"));
        typeText(text);
        pressKeys(QStringLiteral("Return"));
    }

    QString progress(int row) const { return listRows().value(row).value(kProgress); }
    bool waitForProgress(int row, const QString& text, std::chrono::milliseconds timeout = 60s) const
    {
        return waitFor([&] { return progress(row) == text; }, timeout);
    }
    // Two videos in the list, ready; the first one's download is answered
    // by `firstDownload`.
    void addTwoVideos(const test::TestResponse& firstDownload)
    {
        test::TestResponse plain;
        plain.generatedSize = kSize;
        site_.offerVideo("/1001", page("First", "/stream/first.flv"), {plain, firstDownload});
        site_.offerVideo("/1002", page("Second", "/stream/second.flv"), plain);
        addLink("/1001");
        ASSERT_TRUE(waitFor([&] { return listRows().size() == 1; })) << "no first row";
        ASSERT_TRUE(waitForNoWindow(QStringLiteral("^Please Wait")));
        addLink("/1002");
        ASSERT_TRUE(waitFor([&] { return listRows().size() == 2; })) << "no second row";
        ASSERT_TRUE(waitForNoWindow(QStringLiteral("^Please Wait")));
    }
    void startBoth()
    {
        clickMain(place::kFirstRow);
        clickMain(place::kStart);
        ASSERT_TRUE(waitForProgress(0, QStringLiteral("25%"))) << progress(0).toStdString();
        clickMain(kSecondRow);
        clickMain(place::kStart);
    }
    static test::VideoPage page(const char* title, const QByteArray& stream)
    {
        test::VideoPage page;
        page.title = QString::fromLatin1(title);
        page.stream480.clear();
        page.stream720 = stream;
        return page;
    }
    // A download that stops a quarter of the way for `hold`, then goes on.
    static test::TestResponse held(std::chrono::milliseconds hold)
    {
        test::TestResponse response;
        response.generatedSize = kSize;
        response.stallAfter = kSize / 4;
        response.stallFor = hold;
        return response;
    }

    static constexpr qint64 kSize = 1024 * 1024;
};

TEST_F(TransferSettingsTest, TheWindowOpensFromTheMenuAndByItsShortcutAndItsValuesComeBackAfterARestart)
{
    site_.offerVideo("/73055");
    startProgram();
    addLink("/73055");
    ASSERT_TRUE(waitFor([&] { return listRows().size() == 1; })) << "no row";
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("^Please Wait")));

    // The rows' menu: its last item.
    rightClick(mainWindow(), place::kFirstRow);
    pressKeys(QStringLiteral("Up Return"));
    const std::optional<WindowId> fromMenu = waitForWindow(kWindowTitle, 5s);
    ASSERT_TRUE(fromMenu) << "the menu did not open the window";
    EXPECT_EQ(settingsControl(*fromMenu, settingsPlace::kConnections).name, QStringLiteral("Auto"));
    EXPECT_EQ(settingsControl(*fromMenu, settingsPlace::kDownloadsAtOnce).name, QStringLiteral("No limit"));
    closeByCloseBox(*fromMenu);
    ASSERT_TRUE(waitForNoWindow(kWindowTitle));

    const WindowId window = openByShortcut();
    ASSERT_FALSE(window.isEmpty());
    click(window, settingsPlace::kConnections);
    pressKeys(QStringLiteral("Down Down Down Down Return"));
    click(window, settingsPlace::kDownloadsAtOnce);
    pressKeys(QStringLiteral("Down Down Return"));
    typeSpeedLimit(window, QStringLiteral("300"));
    EXPECT_TRUE(waitFor([&] { return storedValue(QStringLiteral("speedlimit")) == QStringLiteral("300"); }, 5s));
    EXPECT_EQ(storedValue(QStringLiteral("connections")), QStringLiteral("4"));
    EXPECT_EQ(storedValue(QStringLiteral("maxdownloads")), QStringLiteral("2"));

    clickMain(place::kExit);
    ASSERT_TRUE(waitForExit(20s));
    startProgram();
    const WindowId again = openByShortcut();
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(settingsControl(again, settingsPlace::kConnections).name, QStringLiteral("4"));
    EXPECT_EQ(settingsControl(again, settingsPlace::kDownloadsAtOnce).name, QStringLiteral("2"));
    EXPECT_EQ(settingsControl(again, settingsPlace::kSpeedLimit).text, QStringLiteral("300 KiB/s"));
}

TEST_F(TransferSettingsTest, WithOneDownloadAtOnceTheSecondWaitsAsQueuedUntilTheFirstHasFinished)
{
    storeSettingsWithOwnFormat("maxdownloads=1\n");
    startProgram();
    ASSERT_NO_FATAL_FAILURE(addTwoVideos(held(10s)));
    ASSERT_NO_FATAL_FAILURE(startBoth());

    EXPECT_TRUE(waitForProgress(1, QStringLiteral("Queued"), 10s)) << progress(1).toStdString();
    EXPECT_TRUE(buttonEnabled(QStringLiteral("Stop")));
    EXPECT_FALSE(buttonEnabled(QStringLiteral("Start")));
    EXPECT_FALSE(buttonEnabled(QStringLiteral("Remove")));
    // Only the grab's probe has asked for the second stream.
    EXPECT_EQ(site_.requestsFor("/stream/second.flv").size(), 1);

    ASSERT_TRUE(waitForProgress(0, QStringLiteral("100%"))) << progress(0).toStdString();
    EXPECT_TRUE(waitForProgress(1, QStringLiteral("100%"))) << progress(1).toStdString();
    EXPECT_TRUE(waitForFile(QStringLiteral("Second.flv"), test::patternBytes(0, kSize)));
}

TEST_F(TransferSettingsTest, StopOnAQueuedDownloadMakesItReadyAgain)
{
    storeSettingsWithOwnFormat("maxdownloads=1\n");
    startProgram();
    ASSERT_NO_FATAL_FAILURE(addTwoVideos(held(120s)));
    ASSERT_NO_FATAL_FAILURE(startBoth());
    ASSERT_TRUE(waitForProgress(1, QStringLiteral("Queued"), 10s)) << progress(1).toStdString();

    clickMain(place::kStop);
    EXPECT_TRUE(waitForProgress(1, QStringLiteral("0%"), 10s)) << progress(1).toStdString();
    EXPECT_TRUE(buttonEnabled(QStringLiteral("Start")));
    EXPECT_TRUE(buttonEnabled(QStringLiteral("Remove")));
    EXPECT_FALSE(buttonEnabled(QStringLiteral("Stop")));

    // The place the first one frees is not taken by the job out of the queue.
    clickMain(place::kFirstRow);
    clickMain(place::kStop);
    ASSERT_TRUE(waitFor([&] { return buttonEnabled(QStringLiteral("Start")); }, 10s)) << "the first did not stop";
    ASSERT_TRUE(waitForProgress(0, QStringLiteral("25%"), 10s)) << progress(0).toStdString();
    // Given the moment a queued job would take to start.
    waitFor([&] { return progress(1) != QLatin1String("0%") || site_.requestsFor("/stream/second.flv").size() > 1; },
            3s);
    EXPECT_EQ(progress(1), QStringLiteral("0%"));
    EXPECT_EQ(site_.requestsFor("/stream/second.flv").size(), 1);
}

TEST_F(TransferSettingsTest, OneConnectionPerDownloadIsOneRequestWhereAutoWouldAddMore)
{
    // A server that holds every connection to 512 KiB/s: Auto adds
    // connections there (the kept-list tests see it), one chosen keeps one.
    constexpr qint64 kLarge = 3 * 1024 * 1024;
    storeSettingsWithOwnFormat("connections=1\n");
    test::TestResponse limited;
    limited.generatedSize = kLarge;
    limited.etag = "\"73055-720\"";
    limited.bytesPerSecond = 512 * 1024;
    site_.offerVideo("/73055", {}, limited);
    startProgram();
    turnAutostartOn();
    addLink("/73055");
    EXPECT_TRUE(waitForFile(QStringLiteral("My clip.flv"), test::patternBytes(0, kLarge)))
        << qPrintable(documentsFiles().join(u' '));
    // The grab's probe, and the download's one request.
    EXPECT_EQ(site_.requestsFor("/stream/720.flv").size(), 2);
}

TEST_F(TransferSettingsTest, TheSpeedLimitHoldsADownloadBackUntilItIsLifted)
{
    // At 128 KiB/s the 4 MiB take 32 s; without a limit, a moment.
    constexpr qint64 kLarge = 4 * 1024 * 1024;
    storeSettingsWithOwnFormat("speedlimit=128\n");
    test::TestResponse stream;
    stream.generatedSize = kLarge;
    site_.offerVideo("/73055", {}, stream);
    startProgram();
    addLink("/73055");
    ASSERT_TRUE(waitFor([&] { return listRows().size() == 1; })) << "no row";
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("^Please Wait")));
    clickMain(place::kFirstRow);
    QElapsedTimer clock;
    clock.start();
    clickMain(place::kStart);

    ASSERT_TRUE(waitForProgress(0, QStringLiteral("25%"))) << progress(0).toStdString();
    // A quarter is 8 s at the limit; half of that is allowed for the timer's start.
    EXPECT_GE(clock.elapsed(), 4'000) << "the download was not held to the limit";

    const WindowId window = openByShortcut();
    ASSERT_FALSE(window.isEmpty());
    clock.restart();
    typeSpeedLimit(window, QStringLiteral("0"));
    EXPECT_EQ(settingsControl(window, settingsPlace::kSpeedLimit).text, QStringLiteral("No limit"));
    ASSERT_TRUE(waitForProgress(0, QStringLiteral("100%"))) << progress(0).toStdString();
    // Held to the limit, the rest would have taken 24 s.
    EXPECT_LT(clock.elapsed(), 20'000) << "the lifted limit did not reach the running download";
    EXPECT_TRUE(waitForFile(QStringLiteral("My clip.flv"), test::patternBytes(0, kLarge)));
}

}  // namespace
}  // namespace lumetta::blackbox
