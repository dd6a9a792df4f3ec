// Downloads at once: a job started beyond the limit waits in the queue and
// starts, in list order, when a running download finishes, fails or is
// stopped; Stop takes a queued job out of the queue. Real downloads from the
// loopback TLS server, held part-way where a test needs them running.
#include "download/rate_limiter.h"
#include "jobs/job_controller_fixture.h"
#include "jobs/job_texts.h"

namespace lumetta::test {
namespace {

constexpr qint64 kSize = 2 * kMiB;

class DownloadQueueTest : public JobControllerTest {
protected:
    void setDownloadsAtOnce(int atOnce)
    {
        TransferSettings settings = controller().transferSettings();
        settings.downloadsAtOnce = atOnce;
        controller().setTransferSettings(settings);
    }
    // A job whose stream stops a quarter of the way until the job is stopped.
    int addHeldJob(const QString& title)
    {
        const QByteArray path = "/" + title.toUtf8() + ".flv";
        server_.route(path, TestResponse::pausing(kSize, kSize / 4, 60s));
        return addJob(title, server_.url(path), kSize);
    }
    QString progressCell(int k) const { return controller_->jobs().index(k, JobList::kProgress).data().toString(); }
    QList<int32_t> statuses() const
    {
        QList<int32_t> all;
        for (int k = 0; k < controller_->jobs().count(); ++k)
            all.append(controller_->jobs().at(k).status);
        return all;
    }
    bool waitForStatus(int k, int32_t status)
    {
        return QTest::qWaitFor([&] { return jobs().at(k).status == status; }, kDownloadTimeoutMs);
    }
    // Stops whatever runs or waits, first the queue, so that nothing starts.
    void stopAll()
    {
        for (int k = jobs().count() - 1; k >= 0; --k) {
            if (jobs().at(k).status == kStatusQueued)
                controller().stop(k);
        }
        for (int k = 0; k < jobs().count(); ++k)
            controller().stop(k);
    }
};

// How the download that holds the one place ends.
enum class Ending { Finishes, Fails, IsStopped };

class EndedDownloadTest : public DownloadQueueTest, public testing::WithParamInterface<Ending> {};

TEST_P(EndedDownloadTest, GivesItsPlaceToTheFirstQueuedJobInListOrder)
{
    TestResponse first = TestResponse::pausing(kSize, kSize / 4, 60s);
    if (GetParam() == Ending::Finishes)
        first = TestResponse::pausing(kSize, -1, 0ms);
    if (GetParam() == Ending::Fails) {
        // Given up at once, without retries.
        first = TestResponse::text("no", "text/plain");
        first.status = 400;
    }
    server_.route("/first.flv", first);
    startController();
    setDownloadsAtOnce(1);
    const int k0 = addJob(QStringLiteral("first"), server_.url("/first.flv"), kSize);
    const int k1 = addHeldJob(QStringLiteral("second"));
    const int k2 = addHeldJob(QStringLiteral("third"));

    ASSERT_TRUE(controller().start(k0));
    // Started after the third, the second is still the next in the list.
    ASSERT_TRUE(controller().start(k2));
    ASSERT_TRUE(controller().start(k1));
    EXPECT_EQ(statuses(), (QList<int32_t>{kStatusDownloading, kStatusQueued, kStatusQueued}));
    EXPECT_EQ(progressCell(k1), texts::kQueued);
    EXPECT_EQ(kept().value(k1).status, kStatusQueued);
    EXPECT_TRUE(controller().commandStates(k1) == CommandStates{.stop = true});

    if (GetParam() == Ending::IsStopped)
        controller().stop(k0);
    ASSERT_TRUE(waitForStatus(k1, kStatusDownloading)) << progressCell(k0).toStdString();
    EXPECT_EQ(jobs().at(k0).status, GetParam() == Ending::Finishes ? kStatusFinished : kStatusReady);
    EXPECT_EQ(jobs().at(k2).status, kStatusQueued);
    EXPECT_TRUE(waitForProgress(k1, QStringLiteral("25%"))) << "the queued job did not download";

    // And on: the second's place goes to the third.
    controller().stop(k1);
    EXPECT_EQ(jobs().at(k2).status, kStatusDownloading);
    stopAll();
}

INSTANTIATE_TEST_SUITE_P(, EndedDownloadTest, testing::Values(Ending::Finishes, Ending::Fails, Ending::IsStopped),
                         [](const auto& info) {
                             switch (info.param) {
                             case Ending::Finishes: return "Finishes";
                             case Ending::Fails: return "Fails";
                             case Ending::IsStopped: return "IsStopped";
                             }
                             return "";
                         });

TEST_F(DownloadQueueTest, StopTakesAQueuedJobOutOfTheQueueWithItsProgressAsBefore)
{
    startController();
    setDownloadsAtOnce(1);
    const int k0 = addHeldJob(QStringLiteral("first"));
    const int k1 = addHeldJob(QStringLiteral("second"));
    // Stopped at 37 % in an earlier run.
    jobs().update(k1, [](TItem& job) { job.progressText = QStringLiteral("37%"); });
    ASSERT_TRUE(controller().start(k0));
    ASSERT_TRUE(controller().start(k1));
    ASSERT_EQ(progressCell(k1), texts::kQueued);
    EXPECT_FALSE(controller().start(k1)) << "a queued job is not started twice";
    EXPECT_FALSE(controller().remove(k1)) << "a queued job may start any moment";

    controller().stop(k1);
    EXPECT_EQ(jobs().at(k1).status, kStatusReady);
    EXPECT_EQ(progressCell(k1), QStringLiteral("37%"));
    EXPECT_TRUE(controller().commandStates(k1) == (CommandStates{.start = true, .remove = true}));
    EXPECT_EQ(kept().value(k1).status, kStatusReady);

    // Out of the queue, it does not take the place that comes free.
    controller().stop(k0);
    EXPECT_EQ(statuses(), (QList<int32_t>{kStatusReady, kStatusReady}));
}

TEST_F(DownloadQueueTest, AJobQueuedRightAfterItsStopWaitsOnThroughTheEndOfItsStoppedRun)
{
    startController();
    setDownloadsAtOnce(1);
    const int k0 = addHeldJob(QStringLiteral("first"));
    const int k1 = addHeldJob(QStringLiteral("second"));
    ASSERT_TRUE(controller().start(k0));
    ASSERT_TRUE(waitForProgress(k0, QStringLiteral("25%")));
    controller().stop(k0);
    ASSERT_TRUE(controller().start(k1));
    ASSERT_TRUE(controller().start(k0));
    ASSERT_EQ(jobs().at(k0).status, kStatusQueued);

    // The stopped run ends by saying its job is ready: it is not.
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller().workers().running() == 1; }, kDownloadTimeoutMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(jobs().at(k0).status, kStatusQueued);
    EXPECT_EQ(progressCell(k0), texts::kQueued);

    controller().stop(k1);
    EXPECT_EQ(jobs().at(k0).status, kStatusDownloading);
    EXPECT_TRUE(waitForProgress(k0, QStringLiteral("25%")));
    stopAll();
}

TEST_F(DownloadQueueTest, ALowerLimitStopsNothingAndAHigherOneStartsQueuedJobsAtOnce)
{
    startController();
    QList<int> k;
    for (const char* title : {"a", "b", "c", "d", "e"})
        k.append(addHeldJob(QString::fromLatin1(title)));
    // No limit, as before there was one.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(controller().start(k[i]));
    EXPECT_EQ(statuses().count(kStatusDownloading), 3);

    setDownloadsAtOnce(1);
    EXPECT_EQ(statuses().count(kStatusDownloading), 3) << "a running download was stopped";
    ASSERT_TRUE(controller().start(k[3]));
    ASSERT_TRUE(controller().start(k[4]));
    EXPECT_EQ(statuses(), (QList<int32_t>{kStatusDownloading, kStatusDownloading, kStatusDownloading,
                                          kStatusQueued, kStatusQueued}));
    // Two running are still one too many.
    controller().stop(k[0]);
    EXPECT_EQ(jobs().at(k[3]).status, kStatusQueued);
    controller().stop(k[1]);
    EXPECT_EQ(jobs().at(k[3]).status, kStatusQueued);

    setDownloadsAtOnce(3);
    EXPECT_EQ(statuses(), (QList<int32_t>{kStatusReady, kStatusReady, kStatusDownloading, kStatusDownloading,
                                          kStatusDownloading}));
    stopAll();
}

TEST_F(DownloadQueueTest, ARemovedJobBeforeTheQueueKeepsItsOrder)
{
    startController();
    setDownloadsAtOnce(1);
    const int done = addHeldJob(QStringLiteral("done"));
    const int running = addHeldJob(QStringLiteral("running"));
    const int next = addHeldJob(QStringLiteral("next"));
    const int last = addHeldJob(QStringLiteral("last"));
    ASSERT_TRUE(controller().start(running));
    ASSERT_TRUE(controller().start(last));
    ASSERT_TRUE(controller().start(next));
    ASSERT_TRUE(controller().remove(done));
    EXPECT_EQ(statuses(), (QList<int32_t>{kStatusDownloading, kStatusQueued, kStatusQueued}));
    controller().stop(running - 1);
    EXPECT_EQ(statuses(), (QList<int32_t>{kStatusReady, kStatusDownloading, kStatusQueued}));
    EXPECT_EQ(jobs().at(next - 1).title, QStringLiteral("next"));
    stopAll();
}

TEST_F(DownloadQueueTest, QueuedJobsStayQueuedThroughTheCloseAndComeBackReady)
{
    startController();
    setDownloadsAtOnce(1);
    const int k0 = addHeldJob(QStringLiteral("first"));
    const int k1 = addHeldJob(QStringLiteral("second"));
    ASSERT_TRUE(controller().start(k0));
    ASSERT_TRUE(controller().start(k1));

    // Nothing starts at the end of the program, not even where a place comes free.
    controller().beginClosing();
    controller().stop(k0);
    EXPECT_EQ(jobs().at(k1).status, kStatusQueued);
    ASSERT_TRUE(waitForDownloads());
    controller_.reset();

    startController();
    setDownloadsAtOnce(1);
    EXPECT_EQ(statuses(), (QList<int32_t>{kStatusReady, kStatusReady}));
    EXPECT_EQ(progressCell(k1), QStringLiteral("0%"));
    EXPECT_TRUE(controller().commandStates(k1) == (CommandStates{.start = true, .remove = true}));
    EXPECT_EQ(controller().workers().running(), 0);
}

TEST_F(DownloadQueueTest, TheSpeedLimitIsSharedAndFollowsTheSettings)
{
    startController();
    EXPECT_EQ(controller().speedLimit().limit(), 0);
    TransferSettings settings;
    settings.speedLimit = 512;
    controller().setTransferSettings(settings);
    EXPECT_EQ(controller().speedLimit().limit(), 512 * 1024);
    controller().setTransferSettings({});
    EXPECT_EQ(controller().speedLimit().limit(), 0);
}

}  // namespace
}  // namespace lumetta::test
