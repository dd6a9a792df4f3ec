// Which downloads the user is told of, what the notification says, and
// where its actions lead: over a service that records what it is asked.
#include <gtest/gtest.h>
#include <vector>

#include "notify/download_notifier.h"
#include "support/fake_platform.h"

namespace lumetta {
namespace {

// The fixture wires a DownloadNotifier to a recording notification service. Whether the user is
// away is held in a field that the notifier reads through a lambda, so a test can change it
// between downloads.
class DownloadNotifierTest : public testing::Test {
protected:
    DownloadNotifierTest()
    {
        // Each action signal's download key is appended in emission order, so tests compare
        // against an exact sequence.
        QObject::connect(&notifier_, &DownloadNotifier::playRequested, [this](uint32_t key) { played_.push_back(key); });
        QObject::connect(&notifier_, &DownloadNotifier::showInFolderRequested,
                         [this](uint32_t key) { shown_.push_back(key); });
    }

    test::RecordingNotifications service_;
    bool away_ = true;
    // Members are built in declaration order: service_ and away_ come first, so both exist when
    // notifier_ is constructed with them.
    DownloadNotifier notifier_{service_, [this] { return away_; }};
    std::vector<uint32_t> played_;
    std::vector<uint32_t> shown_;
};

// notificationFor is checked on its own. The summary falls back from title to file name to
// "Untitled video". Markup in a title is passed through unchanged. Only finished or unconverted
// downloads offer file actions, and a failure gets the error category.
TEST(DownloadNotification, NamesTheVideoAndHowItEnded)
{
    // Actions come as alternating key and visible label, in the flat list form the notification
    // service takes.
    const QStringList fileActions{QStringLiteral("play"), QStringLiteral("Play"), QStringLiteral("show-in-folder"),
                                  QStringLiteral("Show in folder")};
    const struct {
        DownloadEnd end;
        const char* summary;
        const char* body;
        QStringList actions;
        const char* category;
    } cases[] = {
        {{7, QStringLiteral("My clip"), QStringLiteral("My clip.avi"), DownloadOutcome::Finished}, "My clip",
         "Download finished", fileActions, "transfer.complete"},
        {{7, QStringLiteral("My clip"), QStringLiteral("My clip.flv"), DownloadOutcome::NotConverted}, "My clip",
         "Download finished, but the conversion failed: the video is kept as it came", fileActions,
         "transfer.complete"},
        {{7, QStringLiteral("A <b>&</b> B"), {}, DownloadOutcome::Failed}, "A <b>&</b> B",
         "Download failed; it can be started again from the list", {}, "transfer.error"},
        {{7, {}, QStringLiteral("clip.flv"), DownloadOutcome::Finished}, "clip.flv", "Download finished", fileActions,
         "transfer.complete"},
        {{7, {}, {}, DownloadOutcome::Failed}, "Untitled video", "Download failed; it can be started again from the list",
         {}, "transfer.error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        const Notification notification = notificationFor(c.end);
        EXPECT_EQ(notification.summary, QString::fromUtf8(c.summary));
        EXPECT_EQ(notification.body, QString::fromUtf8(c.body));
        EXPECT_EQ(notification.actions, c.actions);
        EXPECT_EQ(notification.category, QString::fromUtf8(c.category));
    }
}

// The away state is checked when each download ends: with away_ false the first end is dropped,
// and with it true the second is shown.
TEST_F(DownloadNotifierTest, TellsOnlyAUserWhoIsElsewhere)
{
    away_ = false;
    notifier_.downloadEnded({1, QStringLiteral("Here"), {}, DownloadOutcome::Finished});
    EXPECT_TRUE(service_.notifications.empty());

    away_ = true;
    notifier_.downloadEnded({2, QStringLiteral("Away"), {}, DownloadOutcome::Failed});
    ASSERT_EQ(service_.notifications.size(), 1u);
    EXPECT_EQ(service_.notifications.front().summary, QStringLiteral("Away"));
}

TEST_F(DownloadNotifierTest, EachActionLeadsToItsOwnDownload)
{
    notifier_.downloadEnded({11, QStringLiteral("First"), {}, DownloadOutcome::Finished});
    notifier_.downloadEnded({12, QStringLiteral("Second"), {}, DownloadOutcome::NotConverted});
    // answer gives the sent notifications service ids by their send order: 100 to download 11, and
    // 101 to download 12.
    service_.answer(0, 100);
    service_.answer(1, 101);

    service_.invoke(101, DownloadNotifier::kPlayAction);
    service_.invoke(100, DownloadNotifier::kShowInFolderAction);
    service_.invoke(100, DownloadNotifier::kPlayAction);
    // Each invocation maps back through its id: 101 plays 12, then 100 shows 11 and plays 11, so
    // both vectors keep the order of invocation.
    EXPECT_EQ(played_, (std::vector<uint32_t>{12, 11}));
    EXPECT_EQ(shown_, (std::vector<uint32_t>{11}));
}

TEST_F(DownloadNotifierTest, OtherNotificationsUnknownActionsAndClosedOnesLeadNowhere)
{
    notifier_.downloadEnded({11, QStringLiteral("First"), {}, DownloadOutcome::Finished});
    notifier_.downloadEnded({12, QStringLiteral("Failed"), {}, DownloadOutcome::Failed});
    service_.answer(0, 100);
    service_.answer(1, 101);

    service_.invoke(55, DownloadNotifier::kPlayAction);   // another program's
    service_.invoke(101, DownloadNotifier::kPlayAction);  // a failed download offers nothing
    // "default" is not one of the notifier's action keys, so it leads nowhere.
    service_.invoke(100, QStringLiteral("default"));
    // Once the service closes 100, a later play on that id must reach no download.
    service_.close(100);
    service_.invoke(100, DownloadNotifier::kPlayAction);
    EXPECT_TRUE(played_.empty());
    EXPECT_TRUE(shown_.empty());
}

TEST_F(DownloadNotifierTest, AnAnswerAfterTheNotifierIsGoneIsDropped)
{
    // The answer and the invocation come after reset; the only check is that both return normally
    // with the notifier gone.
    auto notifier = std::make_unique<DownloadNotifier>(service_, [] { return true; });
    notifier->downloadEnded({11, QStringLiteral("First"), {}, DownloadOutcome::Finished});
    notifier.reset();
    service_.answer(0, 100);
    service_.invoke(100, DownloadNotifier::kPlayAction);
    SUCCEED();
}

}  // namespace
}  // namespace lumetta
