// Which parts of a stream a download over several connections still lacks,
// who fetches them, how a finished connection takes over half of the
// largest part left, and the text the job keeps of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "download/range_plan.h"
#include "support/qt_printers.h"

namespace lumetta {

void PrintTo(const RangeSplit& split, std::ostream* out)
{
    *out << "[" << split.at << ", " << split.to << ")";
}

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The ranges as "from-to@owner", for a readable comparison.
QStringList shape(const RangePlan& plan)
{
    QStringList ranges;
    for (const PendingRange& range : plan.ranges())
        ranges.append(QStringLiteral("%1-%2@%3").arg(range.from).arg(range.to).arg(range.owner));
    return ranges;
}

// A plan of `total` bytes missing exactly the given ranges, each fetched by
// its owner (0: by none).
RangePlan planOf(qint64 total, const QList<PendingRange>& ranges)
{
    QStringList parts;
    for (const PendingRange& range : ranges)
        parts.append(QStringLiteral("%1-%2").arg(range.from).arg(range.to));
    std::optional<RangePlan> plan = RangePlan::fromText(QStringLiteral("%1:%2").arg(total).arg(parts.join(u',')));
    EXPECT_TRUE(plan);
    // takeIdle gives the largest idle range: hand them out largest first
    // (the cases give no idle range larger than one that is fetched).
    QList<PendingRange> byLength = ranges;
    std::sort(byLength.begin(), byLength.end(),
              [](const PendingRange& a, const PendingRange& b) { return a.length() > b.length(); });
    for (const PendingRange& range : byLength) {
        if (range.owner != 0)
            plan->takeIdle(range.owner);
    }
    return *plan;
}

TEST(RangePlan, AConnectionThatNeedsWorkTakesOverHalfOfTheLargestRangeLeft)
{
    struct Case {
        const char* name;
        qint64 total;
        QList<PendingRange> ranges;
        std::optional<RangeSplit> split;
    };
    const Case cases[] = {
        {"one range, from the start", 10 * kMiB, {{0, 10 * kMiB, 1}}, RangeSplit{5 * kMiB, 10 * kMiB}},
        {"the larger of two", 20 * kMiB, {{6 * kMiB, 10 * kMiB, 2}, {10 * kMiB, 20 * kMiB, 1}},
         RangeSplit{15 * kMiB, 20 * kMiB}},
        {"an odd length", 3 * kMiB + 1, {{0, 3 * kMiB + 1, 1}}, RangeSplit{3 * kMiB / 2, 3 * kMiB + 1}},
        {"halves of exactly the smallest part", 2 * kMiB, {{0, 2 * kMiB, 1}}, RangeSplit{kMiB, 2 * kMiB}},
        {"too short to split", 2 * kMiB - 1, {{0, 2 * kMiB - 1, 1}}, std::nullopt},
        {"nobody fetches it: it is taken whole, not split", 10 * kMiB, {{0, 10 * kMiB, 0}}, std::nullopt},
        {"nothing left", 10 * kMiB, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planOf(c.total, c.ranges).proposeSplit(), c.split);
    }
    // A length that is not known cannot be halved.
    RangePlan open(0, -1);
    open.takeIdle(1);
    EXPECT_EQ(open.proposeSplit(), std::nullopt);
}

TEST(RangePlan, ARangeAboutToBeTakenOverIsNotOfferedTwice)
{
    RangePlan plan = planOf(16 * kMiB, {{0, 10 * kMiB, 1}, {12 * kMiB, 16 * kMiB, 2}});
    const RangeSplit first = *plan.proposeSplit();
    plan.markTaker(first, 3);
    EXPECT_EQ(plan.proposeSplit(), (RangeSplit{14 * kMiB, 16 * kMiB}));
    // Its server refused: the range may be offered again.
    plan.release(3);
    EXPECT_EQ(plan.proposeSplit(), first);
}

TEST(RangePlan, TheTakerGetsWhatIsStillMissingOnceItsServerAnswers)
{
    const RangeSplit half{5 * kMiB, 10 * kMiB};
    struct Case {
        const char* name;
        std::function<void(RangePlan&)> meanwhile;  // what the owner did before the answer
        bool taken;
        QStringList after;
    };
    const Case cases[] = {
        {"the owner went on a little", [](RangePlan& plan) { plan.advance(1, 3 * kMiB); }, true,
         {QStringLiteral("3145728-5242880@1"), QStringLiteral("5242880-10485760@2")}},
        {"the owner passed the middle", [](RangePlan& plan) { plan.advance(1, 6 * kMiB); }, true,
         {QStringLiteral("6291456-10485760@2")}},
        {"the owner failed", [](RangePlan& plan) { plan.release(1); }, true,
         {QStringLiteral("0-5242880@0"), QStringLiteral("5242880-10485760@2")}},
        {"the owner finished it all", [](RangePlan& plan) { plan.advance(1, 10 * kMiB); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangePlan plan(0, 10 * kMiB);
        plan.takeIdle(1);
        ASSERT_EQ(plan.proposeSplit(), half);
        plan.markTaker(half, 2);
        c.meanwhile(plan);
        EXPECT_EQ(plan.takeOver(half, 2), c.taken);
        EXPECT_EQ(shape(plan), c.after);
    }
}

TEST(RangePlan, EachPieceIsWrittenOnlyWhereItsConnectionsRangeLacksIt)
{
    RangePlan plan = planOf(1000, {{100, 400, 1}, {600, 1000, 2}});
    struct Case {
        int owner;
        qint64 at;
        qint64 length;
        qint64 first;
        qint64 count;
    };
    const Case cases[] = {
        {1, 100, 50, 100, 50},   // at its start
        {1, 40, 100, 100, 40},   // partly before it: what it has is not written again
        {1, 350, 100, 350, 50},  // partly beyond its end: another's
        {1, 0, 100, 0, 0},       // all before it
        {2, 1000, 10, 0, 0},     // past the stream
        {3, 100, 50, 0, 0},      // a connection without a range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owner << " at " << c.at);
        const RangePlan::Wanted wanted = plan.wanted(c.owner, c.at, c.length);
        EXPECT_EQ(wanted.count, c.count);
        if (c.count > 0) {
            EXPECT_EQ(wanted.first, c.first);
        }
    }
    plan.advance(1, 300);
    EXPECT_EQ(plan.doneBytes(), 1000 - 100 - 400);
    plan.advance(1, 400);
    EXPECT_EQ(plan.rangeOf(1), nullptr);
    plan.advance(2, 1000);
    EXPECT_TRUE(plan.complete());
    EXPECT_EQ(plan.doneBytes(), 1000);
}

TEST(RangePlan, AFinishedConnectionTakesAnIdleRangeWholeBeforeSplittingAnother)
{
    RangePlan plan = planOf(30 * kMiB, {{0, 4 * kMiB, 0}, {4 * kMiB, 20 * kMiB, 1}, {20 * kMiB, 28 * kMiB, 0}});
    ASSERT_TRUE(plan.takeIdle(2));
    EXPECT_EQ(plan.rangeOf(2)->from, 20 * kMiB);
    ASSERT_TRUE(plan.takeIdle(3));
    EXPECT_EQ(plan.rangeOf(3)->from, 0);
    EXPECT_FALSE(plan.takeIdle(4));
    EXPECT_EQ(plan.proposeSplit(), (RangeSplit{12 * kMiB, 20 * kMiB}));
}

TEST(RangePlan, TheKeptTextSaysWhatIsMissingAndReadsBack)
{
    RangePlan plan(0, 10 * kMiB);
    plan.takeIdle(1);
    const RangeSplit split = *plan.proposeSplit();
    plan.markTaker(split, 2);
    plan.advance(1, kMiB);
    ASSERT_TRUE(plan.takeOver(split, 2));
    plan.advance(2, 6 * kMiB);
    const QString text = plan.toText();
    EXPECT_EQ(text, QStringLiteral("10485760:1048576-5242880,6291456-10485760"));

    const std::optional<RangePlan> back = RangePlan::fromText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toText(), text);
    EXPECT_EQ(back->total(), 10 * kMiB);
    EXPECT_EQ(back->doneBytes(), plan.doneBytes());
    // Nobody fetches anything in a plan read back.
    EXPECT_EQ(shape(*back), (QStringList{QStringLiteral("1048576-5242880@0"), QStringLiteral("6291456-10485760@0")}));
    EXPECT_TRUE(RangePlan::fromText(QStringLiteral("10:"))->complete());
    EXPECT_TRUE(RangePlan(0, -1).toText().isEmpty());
}

TEST(RangePlan, ATextThatIsNotAPlanIsNotRead)
{
    for (const char* text : {"", "abc", ":0-5", "10", "10:5-3", "10:0-11", "10:4-6,5-8", "10:6-8,0-2", "10:3-3",
                             "10:0-5,", "-10:0-5", "10:0-5-7", "10:a-5", "10: 0-5"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RangePlan::fromText(QString::fromLatin1(text)));
    }
}

TEST(RangePlan, BytesBeyondTheEndOfAShorterFileAreMissing)
{
    struct Case {
        const char* text;
        qint64 fileSize;
        const char* after;
    };
    const Case cases[] = {
        {"100:10-20,50-60", 100, "100:10-20,50-60"},
        {"100:10-20,50-60", 55, "100:10-20,50-100"},
        {"100:10-20,50-60", 40, "100:10-20,40-100"},
        {"100:10-20", 15, "100:10-100"},
        {"100:", 0, "100:0-100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RangePlan plan = *RangePlan::fromText(QString::fromLatin1(c.text));
        plan.missingFrom(c.fileSize);
        EXPECT_EQ(plan.toText(), QString::fromLatin1(c.after));
    }
}

}  // namespace
}  // namespace lumetta
