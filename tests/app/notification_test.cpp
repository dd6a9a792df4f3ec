// Downloads that end while the user is elsewhere are told in a desktop
// notification, whose actions do what Play and Browse do.
#include <QToolButton>

#include "app/download_window_fixture.h"
#include "notify/download_notifier.h"

namespace lumetta::test {
namespace {

using NotificationTest = DownloadWindowTest;

// 256 KiB, that is 262144 bytes, generated by the test server for the stream route.
constexpr qint64 kSize = 256 * 1024;

TestResponse stream()
{
    TestResponse response;
    response.generatedSize = kSize;
    return response;
}

TEST_F(NotificationTest, ADownloadThatEndsWhileTheUserIsElsewhereIsToldAndItsActionsOpenItsFile)
{
    server_.route("/video.flv", stream());
    start();
    // Another window takes the focus, so the main window is not active when the download ends.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));

    addJob(QStringLiteral("My Video"), server_.url("/video.flv"), kSize);
    form().StartAdvToolButtonClick();
    ASSERT_TRUE(waitForDownloads());
    ASSERT_EQ(notifications_.notifications.size(), 1u);
    EXPECT_EQ(notifications_.notifications.at(0).summary, QStringLiteral("My Video"));
    EXPECT_EQ(notifications_.notifications.at(0).body, QStringLiteral("Download finished"));

    // Gives notification 0 the id 42; invoking that id's actions must play the saved file and show
    // it in its folder, both by its path in the save folder, named after the title.
    notifications_.answer(0, 42);
    notifications_.invoke(42, DownloadNotifier::kPlayAction);
    notifications_.invoke(42, DownloadNotifier::kShowInFolderAction);
    const QString path = saveDir_.filePath(QStringLiteral("My Video.flv"));
    EXPECT_EQ(shell_.played, QStringList{path});
    EXPECT_EQ(shell_.shown, QStringList{path});

    // A failure says so, and offers nothing to open.
    addJob(QStringLiteral("Gone"), server_.url("/gone.flv"), kSize);
    // The second job's link has no route on the server; this download fails, and its notification
    // carries the title but no actions.
    form().StartAdvToolButtonClick();
    ASSERT_TRUE(waitForDownloads());
    ASSERT_EQ(notifications_.notifications.size(), 2u);
    EXPECT_EQ(notifications_.notifications.at(1).summary, QStringLiteral("Gone"));
    EXPECT_TRUE(notifications_.notifications.at(1).actions.isEmpty());

    // Removed from the list since: its notification leads nowhere.
    select(0);
    // After its row is removed, Play on id 42 plays nothing more and shows no box.
    form().RemoveAdvToolButtonClick();
    notifications_.invoke(42, DownloadNotifier::kPlayAction);
    EXPECT_EQ(shell_.played.size(), 1);
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
}

TEST_F(NotificationTest, NothingIsToldWhileTheWindowIsActive)
{
    server_.route("/video.flv", stream());
    start();
    // With the main window active, the download finishes without any notification.
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    addJob(QStringLiteral("My Video"), server_.url("/video.flv"), kSize);
    form().StartAdvToolButtonClick();
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(form().items().at(0).status, kStatusFinished);
    EXPECT_TRUE(notifications_.notifications.empty());
}

}  // namespace
}  // namespace lumetta::test
