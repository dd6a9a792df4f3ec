// How many connections Auto settles on, fed with measured rates: no clock,
// no network, only the rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "download/connection_tuner.h"

namespace lumetta {
namespace {

constexpr double kPlenty = 1e12;  // bytes still to come: far more than any window

// Feeds the tuner the rate `rateWith(n)` for each number of connections it
// asks for, until it stops measuring; gives the numbers asked for, in turn.
std::vector<int> climb(ConnectionTuner& tuner, const std::function<double(int connections)>& rateWith)
{
    std::vector<int> asked{tuner.wanted()};
    for (int window = 0; tuner.measuring() && window < 100; ++window) {
        tuner.measured(rateWith(tuner.wanted()), kPlenty);
        asked.push_back(tuner.wanted());
    }
    return asked;
}

TEST(ConnectionTuner, AutoClimbsOneAtATimeWhileEachAddedConnectionPays)
{
    struct Case {
        const char* name;
        std::function<double(int)> rateWith;
        int settles;
    };
    const Case cases[] = {
        // A server that limits every connection to 4 MB/s: each one adds as much.
        {"every connection limited", [](int n) { return 4e6 * n; }, ConnectionTuner::kMostConnections},
        // A server (or line) that gives one connection all it has.
        {"one connection takes it all", [](int) { return 300e6; }, 1},
        {"one connection takes it all, a second costs", [](int n) { return n == 1 ? 300e6 : 280e6; }, 1},
        // A second connection adds a fifth: not worth the server's trouble.
        {"little gained", [](int n) { return n == 1 ? 100e6 : 120e6; }, 1},
        // Six connections fill the line.
        {"a line that six fill", [](int n) { return 4e6 * std::min(n, 6); }, 6},
        // Each connection gets less as more run, but each still adds enough.
        {"diminishing but paying", [](int n) { return 10e6 * n / (1.0 + 0.02 * n); }, ConnectionTuner::kMostConnections},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionTuner tuner;
        ASSERT_EQ(tuner.wanted(), 1);
        ASSERT_TRUE(tuner.measuring());
        const std::vector<int> asked = climb(tuner, c.rateWith);
        EXPECT_EQ(tuner.wanted(), c.settles);
        EXPECT_FALSE(tuner.measuring());
        // One at a time, never beyond the most, never more than one above
        // where it settled.
        for (size_t i = 1; i < asked.size(); ++i)
            EXPECT_LE(asked[i] - asked[i - 1], 1);
        EXPECT_LE(*std::max_element(asked.begin(), asked.end()),
                  std::min(c.settles + 1, ConnectionTuner::kMostConnections));
    }
}

TEST(ConnectionTuner, TheBarIsHalfOfWhatAConnectionCarriedOnAverage)
{
    struct Case {
        int from;       // connections before the one added
        double after;   // the total rate with it, where it was 100 before
        bool keeps;
    };
    const Case cases[] = {
        {1, 150.1, true}, {1, 149.9, false},  // +50 %
        {2, 125.1, true}, {2, 124.9, false},  // +25 %
        {5, 110.1, true}, {5, 109.9, false},  // +10 %
        {15, 103.4, true}, {15, 103.3, false},  // +3.3 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.from + 1 << ": 100 -> " << c.after);
        ConnectionTuner tuner;
        // Up to `from` connections, each paying, the last window at 100.
        for (int n = 1; n <= c.from; ++n)
            tuner.measured(100.0 * n / c.from, kPlenty);
        ASSERT_EQ(tuner.wanted(), c.from + 1);
        tuner.measured(c.after, kPlenty);
        if (tuner.measuring() && tuner.wanted() == c.from + 1)
            tuner.measured(c.after, kPlenty);  // the second look at a rate that grew a little
        EXPECT_EQ(tuner.wanted(), c.keeps ? std::min(c.from + 2, ConnectionTuner::kMostConnections) : c.from);
    }
}

TEST(ConnectionTuner, AWindowThatIsNotClearEitherWayIsLookedAtOnceMore)
{
    struct Case {
        const char* name;
        std::vector<double> windows;  // the first with one connection
        int wanted;
        bool measuring;
    };
    const Case cases[] = {
        {"clear: twice the rate", {100, 200}, 3, true},
        {"clear: no more at all", {100, 100}, 1, false},
        {"clear: less", {100, 90}, 1, false},
        {"a little more, then clearly more", {100, 120, 195}, 3, true},
        {"a little more twice", {100, 120, 125}, 1, false},
        {"enough, then enough again", {100, 160, 155}, 3, true},
        // One window that looked like a gain on a server that gives one
        // connection all it has.
        {"enough, then nothing", {100, 160, 102}, 1, false},
        {"still looking", {100, 160}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionTuner tuner;
        for (const double rate : c.windows)
            tuner.measured(rate, kPlenty);
        EXPECT_EQ(tuner.wanted(), c.wanted);
        EXPECT_EQ(tuner.measuring(), c.measuring);
    }
}

TEST(ConnectionTuner, NoConnectionIsAddedToADownloadAboutToEnd)
{
    ConnectionTuner tuner;
    // 100 MB/s with 150 MB left: done in 1.5 s.
    tuner.measured(100e6, 150e6);
    EXPECT_EQ(tuner.wanted(), 1);
    EXPECT_FALSE(tuner.measuring());
}

TEST(ConnectionTuner, AServerThatRefusesAConnectionCapsTheNumber)
{
    ConnectionTuner tuner;
    for (int n = 1; n <= 4; ++n)
        tuner.measured(4e6 * n, kPlenty);
    ASSERT_EQ(tuner.wanted(), 5);
    // The fifth was answered 503; four still run.
    tuner.capAt(4);
    EXPECT_EQ(tuner.wanted(), 4);
    EXPECT_FALSE(tuner.measuring());
    // After every connection failed Auto climbs again, within the cap.
    tuner.restart();
    EXPECT_EQ(tuner.wanted(), 1);
    EXPECT_EQ(climb(tuner, [](int n) { return 4e6 * n; }).back(), 4);
}

TEST(ConnectionTuner, AFixedNumberIsTakenAsItIsWithinWhatTheServerAllows)
{
    struct Case {
        int fixed;
        int wanted;
    };
    for (const Case& c : {Case{1, 1}, Case{4, 4}, Case{16, 16}, Case{40, ConnectionTuner::kMostConnections}}) {
        SCOPED_TRACE(c.fixed);
        ConnectionTuner tuner(c.fixed);
        EXPECT_EQ(tuner.wanted(), c.wanted);
        EXPECT_FALSE(tuner.measuring());
        tuner.measured(1e6, kPlenty);
        EXPECT_EQ(tuner.wanted(), c.wanted);
    }
    ConnectionTuner four(4);
    four.capAt(2);
    EXPECT_EQ(four.wanted(), 2);
    four.restart();
    EXPECT_EQ(four.wanted(), 2);
}

}  // namespace
}  // namespace lumetta
