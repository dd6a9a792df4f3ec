// Downloads that end while the user is in another program are told by the
// desktop's notification service (a stand-in on the test's own bus), and
// the actions of the notification do what Play and Browse do.
#include <QUrl>

#include "blackbox/notification_service.h"
#include "blackbox/road.h"

namespace lumetta::blackbox {
namespace {

const QByteArray kPage = "/73055";
constexpr qint64 kStreamSize = 2 * 1024 * 1024;

class NotificationTest : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        // If the base setup failed there is no environment to read the bus address from, so the
        // setup stops here.
        if (HasFatalFailure())
            return;
        service_ = std::make_unique<NotificationServiceStandIn>(
            programEnvironment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        // An ASSERT in SetUp stops the test before its body if another owner already holds the
        // name.
        ASSERT_TRUE(service_->owned()) << "the stand-in did not get the service's name";
    }
    void TearDown() override
    {
        // On failure, whatever was notified goes to stderr to help explain it.
        if (HasFailure() && service_) {
            for (const NotificationServiceStandIn::Shown& shown : service_->shown())
                std::fprintf(stderr, "Notified: %s | %s\n", qPrintable(shown.summary), qPrintable(shown.body));
        }
        service_.reset();
        RoadTest::TearDown();
    }

    QList<NotificationServiceStandIn::Shown> notified() const { return service_->shown(); }

    std::unique_ptr<NotificationServiceStandIn> service_;
};

// The 8 s pause at half the stream is when the test switches away. The download then finishes
// while the program is not active.
TEST_F(NotificationTest, ADownloadFinishedWhileTheUserIsElsewhereIsToldAndItsActionsOpenTheVideo)
{
    // The stream stops half-way for a while: time to go to another program.
    site_.offerVideo(kPage, {}, test::TestResponse::pausing(kStreamSize, kStreamSize / 2, 8s));
    startProgram();
    turnAutostartOn();
    addLink(kPage);
    ASSERT_TRUE(waitFor([&] { return firstRow().value(2) == QLatin1String("50%"); }, 60s))
        << qPrintable(firstRow().join(u'|'));
    goToAnotherProgram();
    ASSERT_TRUE(waitFor([&] { return !notified().isEmpty(); }, 60s)) << qPrintable(firstRow().join(u'|'));

    const NotificationServiceStandIn::Shown shown = notified().first();
    // Exactly one notification, even though the download passed through pauses.
    EXPECT_EQ(notified().size(), 1);
    EXPECT_EQ(shown.appName, QStringLiteral("Lumetta Video Downloader"));
    EXPECT_EQ(shown.summary, QStringLiteral("My clip"));
    EXPECT_EQ(shown.body, QStringLiteral("Download finished"));
    // Actions come as key and label pairs: "play" shown as "Play", "show-in-folder" shown as "Show
    // in folder".
    EXPECT_EQ(shown.actions, (QStringList{QStringLiteral("play"), QStringLiteral("Play"),
                                          QStringLiteral("show-in-folder"), QStringLiteral("Show in folder")}));
    EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("lumetta-video-downloader"));

    const QString video = documents() + QStringLiteral("/My clip.flv");
    service_->invokeAction(shown.id, QStringLiteral("play"));
    EXPECT_TRUE(waitFor([&] { return openerCalls() == QStringList{video}; })) << qPrintable(openerCalls().join(u'\n'));
    // No file manager on this desktop: its folder opens.
    service_->invokeAction(shown.id, QStringLiteral("show-in-folder"));
    EXPECT_TRUE(waitFor([&] { return openerCalls().size() == 2; })) << qPrintable(openerCalls().join(u'\n'));
    // The second opener call is the documents folder as a file URL.
    EXPECT_EQ(openerCalls().value(1), QUrl::fromLocalFile(documents()).toString());
}

TEST_F(NotificationTest, NothingIsToldWhileTheUserIsHereAndAFailureIsToldWithoutActions)
{
    test::VideoPage second;
    second.title = QStringLiteral("Second clip");
    second.stream480 = "/2/480.flv";
    second.stream720 = "/2/720.flv";
    site_.offerVideo(kPage);
    site_.offerVideo("/2", second);
    startProgram();
    turnAutostartOn();
    addLink(kPage);
    ASSERT_TRUE(waitFor([&] { return firstRow().value(2) == QLatin1String("100%"); }, 60s))
        << qPrintable(firstRow().join(u'|'));
    // Here the result must be false: nothing may be notified within 2 s while the program is
    // active.
    EXPECT_FALSE(waitFor([&] { return !notified().isEmpty(); }, 2s));

    // Gone by the time it is started, and said so only after a while.
    clickMain(place::kAutostart);
    addLink("/2");
    ASSERT_TRUE(waitFor([&] { return listRows().size() == 2; })) << "no second row";
    test::TestResponse gone = test::TestResponse::text("gone");
    gone.status = 404;
    gone.delayHeaders = 6s;
    // The 404 is routed only after the row exists, so the page itself was read. The 6 s header
    // delay leaves time to switch away before the failure.
    site_.server().route(second.stream720, gone);
    // The second row sits 18 pixels below the first.
    clickMain(place::kFirstRow + QPoint(0, 18));
    clickMain(place::kStart);
    goToAnotherProgram();
    ASSERT_TRUE(waitFor([&] { return !notified().isEmpty(); }, 60s)) << qPrintable(listRows().value(1).join(u'|'));
    const NotificationServiceStandIn::Shown shown = notified().first();
    EXPECT_EQ(shown.summary, QStringLiteral("Second clip"));
    EXPECT_EQ(shown.body, QStringLiteral("Download failed; it can be started again from the list"));
    EXPECT_TRUE(shown.actions.isEmpty());
    // Column 2 of the second row shows "Failed".
    EXPECT_EQ(listRows().value(1).value(2), QStringLiteral("Failed"));
}

}  // namespace
}  // namespace lumetta::blackbox
