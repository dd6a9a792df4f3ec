// A download held to the total speed limit: every byte it writes is counted
// by the shared limiter, it waits what it is told, a limit changed during
// the wait applies at once, and Stop ends the wait. The limiter's clock
// stands still, so a download under a limit waits until the test acts.
#include "download/rate_limiter.h"
#include "download_run.h"

namespace lumetta::test {
namespace {

constexpr qint64 kSize = 1024 * 1024;

class DownloadSpeedLimitTest : public DownloadThreadTest {
protected:
    void SetUp() override
    {
        TestResponse stream;
        stream.generatedSize = kSize;
        server_.route("/video.flv", stream);
        limiter_->setLimit(16 * 1024);
    }

    // Bytes the download has told the limiter of.
    qint64 counted() { return limiter_->take(0); }
    bool waitUntilHeld() { return QTest::qWaitFor([this] { return counted() > 0; }, kRunTimeoutMs); }
    TDownloadThread::Setup limitedSetup(DownloadRun& run)
    {
        TDownloadThread::Setup setup = run.setup(server_.url("/video.flv"), kSize);
        setup.speedLimit = limiter_;
        return setup;
    }

    std::shared_ptr<RateLimiter> limiter_ = std::make_shared<RateLimiter>(
        [] { return std::chrono::steady_clock::time_point(); });
};

TEST_F(DownloadSpeedLimitTest, ADownloadWaitsUnderTheLimitAndGoesOnWhenItIsLifted)
{
    DownloadRun run;
    run.start(limitedSetup(run));
    ASSERT_TRUE(waitUntilHeld());
    // Held after its first piece: nothing more is counted while the clock stands.
    const qint64 first = counted();
    EXPECT_LT(first, kSize);
    QTest::qWait(300);
    EXPECT_EQ(counted(), first);
    EXPECT_EQ(run.target.job.status, kStatusDownloading);

    limiter_->setLimit(0);
    ASSERT_TRUE(run.waitUntilEnded());
    EXPECT_EQ(run.target.job.status, kStatusFinished);
    EXPECT_EQ(counted(), kSize);
    EXPECT_TRUE(run.saved(QStringLiteral("My Video.flv")) == patternBytes(0, kSize));
}

TEST_F(DownloadSpeedLimitTest, StopEndsAWaitForTheLimit)
{
    DownloadRun run;
    run.start(limitedSetup(run));
    ASSERT_TRUE(waitUntilHeld());
    run.stop();
    // Within a second or so, not after the minute the limit would ask.
    ASSERT_TRUE(run.waitUntilEnded(5'000));
    EXPECT_EQ(run.target.job.status, kStatusReady);
    EXPECT_LT(run.target.job.bytesDone, kSize);
}

}  // namespace
}  // namespace lumetta::test
