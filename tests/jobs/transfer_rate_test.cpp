// The smoothing of a download's speed and time left, fed with times: no
// clock and no network.
#include <gtest/gtest.h>
#include <vector>

#include "jobs/transfer_rate.h"

namespace lumetta {
namespace {

using namespace std::chrono_literals;
using Time = TransferRate::Time;

struct Sample {
    Time at;
    int64_t bytes;
};

// `bytesPerSecond` from `from` for `seconds`, a sample every 100 ms.
std::vector<Sample> steady(Time from, int64_t bytesFrom, int64_t bytesPerSecond, int seconds)
{
    std::vector<Sample> samples;
    // The first sample falls one 100 ms step after `from`. For 100000 B/s over 10 s, sample i
    // holds 10000 * i bytes, ending at 1000000 at 10 s.
    for (int i = 1; i <= seconds * 10; ++i)
        samples.push_back({from + i * 100ms, bytesFrom + bytesPerSecond * i / 10});
    return samples;
}

TransferRate fed(const std::vector<std::vector<Sample>>& parts)
{
    TransferRate rate;
    for (const auto& part : parts) {
        for (const Sample& sample : part)
            rate.add(sample.at, sample.bytes);
    }
    return rate;
}

TEST(TransferRate, IsUnknownUntilTheWindowHasSpannedAStep)
{
    TransferRate rate;
    // With no samples at all, both the speed and the time left are unset.
    EXPECT_FALSE(rate.bytesPerSecond());
    EXPECT_FALSE(rate.secondsLeft(1000));
    rate.add(0ms, 0);
    rate.add(500ms, 50'000);
    rate.add(900ms, 90'000);
    EXPECT_FALSE(rate.bytesPerSecond());
    EXPECT_FALSE(rate.secondsLeft(1000));
    // Samples up to 900 ms leave the speed unknown. At 1000 ms the span from 0 reaches a full
    // second, and 100000 bytes over 1 s gives exactly 100000.
    rate.add(1000ms, 100'000);
    ASSERT_TRUE(rate.bytesPerSecond());
    EXPECT_DOUBLE_EQ(*rate.bytesPerSecond(), 100'000.0);
}

struct Case {
    const char* name;
    std::vector<std::vector<Sample>> samples;
    std::optional<double> lowest, highest;  // unset both: unknown
    int64_t remaining;
    std::optional<int64_t> secondsLeft;      // unset: unknown
    bool anySecondsLeft = false;             // only that it is known
};

TEST(TransferRate, SmoothsTheSpeedAndTellsTheTimeLeft)
{
    const std::vector<Sample> start{{0ms, 0}};
    const std::vector<Sample> tenSeconds = steady(0ms, 0, 100'000, 10);
    const Case cases[] = {
        {"a steady rate is that rate", {start, tenSeconds}, 100'000, 100'000, 1'000'000, 10},
        {"the time left rounds up", {start, tenSeconds}, 100'000, 100'000, 150'000, 2},
        {"nothing left is no time", {start, tenSeconds}, 100'000, 100'000, 0, 0},
        {"a burst moves the speed part of the way",
         {start, tenSeconds, steady(10s, 1'000'000, 400'000, 1)}, 130'000, 250'000, 0, 0},
        {"a drop moves it part of the way",
         {start, tenSeconds, steady(10s, 1'000'000, 10'000, 1)}, 50'000, 95'000, 0, 0},
        {"jitter within the window averages out",
         {start,
          {{500ms, 100'000}, {1000ms, 100'000}, {1500ms, 200'000}, {2000ms, 200'000}, {2500ms, 300'000},
           {3000ms, 300'000}, {3500ms, 400'000}, {4000ms, 400'000}}},
         100'000, 100'000, 500'000, 5},
        {"a stall reads 0 and no time left",
         {start, tenSeconds, {{11s, 1'000'000}, {12s, 1'000'000}, {13s, 1'000'000}, {14s, 1'000'000}}},
         0.0, 0.0, 500'000, std::nullopt},
        {"bytes after a stall are a speed again",
         {start, tenSeconds, {{11s, 1'000'000}, {12s, 1'000'000}, {13s, 1'000'000}, {14s, 1'000'000}},
          steady(14s, 1'000'000, 100'000, 2)},
         10'000, 100'000, 500'000, std::nullopt, true},
        {"a lower count is a new start, unknown again", {start, tenSeconds, {{10500ms, 20'000}}},
         std::nullopt, std::nullopt, 1000, std::nullopt},
        {"a time going back is ignored", {start, tenSeconds, {{5s, 2'000'000}}}, 100'000, 100'000, 100'000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransferRate rate = fed(c.samples);
        if (!c.lowest) {
            EXPECT_FALSE(rate.bytesPerSecond());
        } else {
            ASSERT_TRUE(rate.bytesPerSecond());
            EXPECT_GE(*rate.bytesPerSecond(), *c.lowest - 1e-6);
            EXPECT_LE(*rate.bytesPerSecond(), *c.highest + 1e-6);
        }
        if (c.anySecondsLeft)
            EXPECT_TRUE(rate.secondsLeft(c.remaining));
        else
            EXPECT_EQ(rate.secondsLeft(c.remaining), c.secondsLeft);
    }
}

TEST(TransferRate, TheTimeLeftCountsDownEvenlyAtASteadyRate)
{
    // One figure a second, as the list shows it: each a second less.
    TransferRate rate;
    constexpr int64_t kSize = 2'000'000;
    std::vector<int64_t> shown;
    // Bytes grow by 10000 per tenth of a second, which is 100000 B/s. From 2 s on, each whole
    // second records the time left on 2000000 bytes: 1800000 left gives 18, down to 10 at 10 s,
    // with -1 standing for unknown.
    for (int tenth = 0; tenth <= 100; ++tenth) {
        const int64_t bytes = 10'000 * tenth;
        rate.add(Time(100 * tenth), bytes);
        if (tenth % 10 == 0 && tenth >= 20)
            shown.push_back(rate.secondsLeft(kSize - bytes).value_or(-1));
    }
    EXPECT_EQ(shown, (std::vector<int64_t>{18, 17, 16, 15, 14, 13, 12, 11, 10}));
}

}  // namespace
}  // namespace lumetta
