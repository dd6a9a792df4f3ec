// The total speed limit's accounting, on a clock the test moves: downloads
// that take pieces of the sizes a transfer hands over and wait what they
// are told are held to the limit, whatever their number and pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "download/rate_limiter.h"

namespace lumetta::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr qint64 kKiB = 1024;

class RateLimiterTest : public testing::Test {
protected:
    Clock::time_point now_ = Clock::time_point() + 1h;
    RateLimiter limiter_{[this] { return now_; }};
};

// Downloads that could go as fast as they like, each taking pieces of its
// own size in turn and sleeping exactly what the limiter says; the bytes
// they took within `span`.
qint64 bytesTakenWithin(Clock::time_point& now, RateLimiter& limiter, const std::vector<qint64>& pieces,
                        std::chrono::nanoseconds span)
{
    const Clock::time_point end = now + span;
    std::vector<Clock::time_point> readyAt(pieces.size(), now);
    qint64 taken = 0;
    for (;;) {
        const auto next = std::min_element(readyAt.begin(), readyAt.end());
        if (*next >= end)
            return taken;
        now = *next;
        const qint64 piece = pieces[size_t(next - readyAt.begin())];
        taken += piece;
        *next = now + limiter.waitFor(limiter.take(piece));
    }
}

TEST_F(RateLimiterTest, ALongRunStaysWithinFivePercentOfTheLimit)
{
    const struct {
        const char* name;
        qint64 limit;
        std::vector<qint64> pieces;
    } cases[] = {
        {"one download, TLS records", 512 * kKiB, {16 * kKiB}},
        {"one download, large reads", 512 * kKiB, {100 * kKiB}},
        {"three downloads of mixed sizes", 2048 * kKiB, {1 * kKiB, 16 * kKiB, 100 * kKiB}},
        {"sixteen connections", 10 * 1024 * kKiB, std::vector<qint64>(16, 64 * kKiB)},
        {"the least limit", 16 * kKiB, {16 * kKiB, 4 * kKiB}},
        {"odd sizes at an odd rate", 777 * kKiB, {1, 1500, 9000, 65537}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RateLimiter limiter([this] { return now_; });
        limiter.setLimit(c.limit);
        const double expected = double(c.limit) * 30;
        const qint64 taken = bytesTakenWithin(now_, limiter, c.pieces, 30s);
        EXPECT_GE(double(taken), expected * 0.95);
        EXPECT_LE(double(taken), expected * 1.05);
    }
}

TEST_F(RateLimiterTest, AnIdleBucketSavesAQuarterOfASecondAtMost)
{
    constexpr qint64 kLimit = 400 * kKiB;
    limiter_.setLimit(kLimit);
    // Switched on, the bucket starts empty: the first piece already waits.
    EXPECT_EQ(limiter_.waitFor(limiter_.take(40 * kKiB)), 100ms);

    now_ += 10s;
    // What a quarter of a second allows goes at once, then every byte waits.
    const qint64 burst = kLimit / 4;
    EXPECT_EQ(limiter_.waitFor(limiter_.take(burst)), 0ns);
    EXPECT_EQ(limiter_.waitFor(limiter_.take(4 * kKiB)), 10ms);

    // After the idle time, a long run is not ahead by more than that burst.
    now_ += 10s;
    const qint64 taken = bytesTakenWithin(now_, limiter_, {16 * kKiB}, 30s);
    EXPECT_LE(taken, kLimit * 30 + burst + 16 * kKiB);
    EXPECT_GE(taken, kLimit * 30);
}

TEST_F(RateLimiterTest, DownloadsWaitInTheOrderTheyTook)
{
    limiter_.setLimit(100 * kKiB);
    const qint64 first = limiter_.take(50 * kKiB);
    const qint64 second = limiter_.take(50 * kKiB);
    EXPECT_EQ(limiter_.waitFor(first), 500ms);
    EXPECT_EQ(limiter_.waitFor(second), 1s);
    now_ += 500ms;
    EXPECT_EQ(limiter_.waitFor(first), 0ns);
    EXPECT_EQ(limiter_.waitFor(second), 500ms);
}

TEST_F(RateLimiterTest, AChangedLimitAppliesToTheRestOfAWaitUnderWay)
{
    limiter_.setLimit(100 * kKiB);
    const qint64 mark = limiter_.take(100 * kKiB);
    now_ += 500ms;
    ASSERT_EQ(limiter_.waitFor(mark), 500ms);

    // Half of it is still owed: at ten times the rate that takes 50 ms.
    limiter_.setLimit(1000 * kKiB);
    EXPECT_EQ(limiter_.waitFor(mark), 50ms);
    now_ += 25ms;
    limiter_.setLimit(50 * kKiB);
    EXPECT_EQ(limiter_.waitFor(mark), 500ms);

    // No limit: nobody waits, and switched on again nothing is owed from before.
    limiter_.setLimit(0);
    EXPECT_EQ(limiter_.waitFor(mark), 0ns);
    EXPECT_EQ(limiter_.waitFor(limiter_.take(10 * 1024 * kKiB)), 0ns);
    limiter_.setLimit(100 * kKiB);
    EXPECT_EQ(limiter_.waitFor(mark), 0ns);
    EXPECT_EQ(limiter_.waitFor(limiter_.take(10 * kKiB)), 100ms);
}

TEST_F(RateLimiterTest, WithoutALimitNothingWaits)
{
    EXPECT_EQ(limiter_.limit(), 0);
    for (const qint64 piece : {qint64(1), 16 * kKiB, 100 * 1024 * kKiB})
        EXPECT_EQ(limiter_.waitFor(limiter_.take(piece)), 0ns);
    limiter_.setLimit(-5);
    EXPECT_EQ(limiter_.limit(), 0);
    EXPECT_EQ(limiter_.waitFor(limiter_.take(kKiB)), 0ns);
}

}  // namespace
}  // namespace lumetta::test
