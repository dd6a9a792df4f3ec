/*
 * Tests ConverterProgress, which takes ffmpeg's diagnostic text in reads of any size and any cut.
 * It keeps the Duration and the latest time= value in whole seconds and returns a percentage after
 * each feed. The tests also cover durationSeconds and positionSeconds, which parse those two
 * fields. A feed returns std::nullopt while the position or the duration is 0, and a read that
 * brings neither token repeats the last figure. finish() reads a last line that never got a line
 * ending.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "conversion/converter_progress.h"
#include "conversion/progress_fields.h"

namespace lumetta {
namespace {

// What ffmpeg writes before and while it converts: its lines end in '\r'
// while it works and in '\n' otherwise.
constexpr const char* kHeader =
    "Input #0, flv, from '/home/a/abcdefgh.flv':\n"
    "  Metadata:\n"
    "    creation_time   : 2009-01-01T00:00:00.000000Z\n"
    "  Duration: 00:03:25.12, start: 0.000000, bitrate: 336 kb/s\n"
    "  Stream #0:0: Video: flv1, yuv420p, 320x240, 25 fps\n";

// Builds one progress line in ffmpeg's shape with the given text after time=, ending in '\r' as
// lines do while it works.
std::string progressLine(const char* time)
{
    return std::string("frame= 1681 fps=421 q=2.0 size=    4096kB time=") + time
        + " bitrate= 500.1kbits/s speed=16.8x    \r";
}

TEST(ConverterProgress, FollowsTheDurationAndTheTimeOfEachRead)
{
    ConverterProgress progress;
    EXPECT_EQ(progress.feed(kHeader), std::nullopt) << "no position yet";
    // 00:03:25.12 rounds to 205 seconds.
    EXPECT_EQ(progress.duration(), 205u);
    // 67 of 205 seconds: 6700 / 205 = 32.68, truncated to 32 rather than rounded to 33.
    EXPECT_EQ(progress.feed(progressLine("00:01:07.25")), 32);
    EXPECT_EQ(progress.position(), 67u);
    // A read without either token leaves both as they were.
    EXPECT_EQ(progress.feed("[mp3 @ 0x55] Header missing\n"), 32);
    // The position equals the duration, 205 of 205, giving exactly 100.
    EXPECT_EQ(progress.feed(progressLine("00:03:25.12")), 100);
    // Nothing caps the figure: the output can run past the announced duration.
    EXPECT_EQ(progress.feed(progressLine("00:05:00.00")), 146);
}

TEST(ConverterProgress, SeesTheNewestTimeOfAReadHoldingSeveral)
{
    ConverterProgress progress;
    progress.feed(kHeader);
    // One read holds 41 s and 82 s; 8200 / 205 = 40, so the later time wins over the 20 that 41 s
    // would give.
    EXPECT_EQ(progress.feed(progressLine("00:00:41.00") + progressLine("00:01:22.00")), 40);
}

// The reads are fed in order, and duration and position are the seconds expected after all of
// them.
struct SplitCase {
    const char* name;
    std::vector<std::string> reads;
    uint32_t duration;
    uint32_t position;
};

void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << c.name;
}

class SplitReads : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitReads, ATokenCutBetweenReadsIsStillSeen)
{
    ConverterProgress progress;
    for (const std::string& read : GetParam().reads)
        progress.feed(read);
    EXPECT_EQ(progress.duration(), GetParam().duration);
    EXPECT_EQ(progress.position(), GetParam().position);
}

// Each case cuts a token or its field at a different place, so the unfinished tail of one read
// must be joined to the next. A comma ends the duration field and '\r' ends the time. The last
// case has no Duration, so duration stays 0 while the position is still read.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitReads,
    testing::Values(
        SplitCase{"DurationWord", {"  Dura", "tion: 00:00:10.00, start: 0\n"}, 10, 0},
        SplitCase{"DurationField", {"  Duration: 00:0", "0:10.00, start: 0\n"}, 10, 0},
        SplitCase{"BeforeTheComma", {"  Duration: 00:00:10.00", ", start: 0\n"}, 10, 0},
        SplitCase{"TimeWord", {"Duration: 00:00:10.00, s\nframe=1 ti", "me=00:00:05.00 bitrate=1\r"}, 10, 5},
        SplitCase{"TimeField", {"Duration: 00:00:10.00, s\nframe=1 time=00:0", "0:05.00 bitrate=1\r"}, 10, 5},
        SplitCase{"ByteByByte",
                  {"D", "u", "r", "a", "t", "i", "o", "n", ":", " ", "0", "0", ":", "0", "0", ":", "0", "9", ",", "\n",
                   "t", "i", "m", "e", "=", "0", "0", ":", "0", "0", ":", "0", "3", "\r"},
                  9, 3},
        SplitCase{"LineEndsInTheNextRead", {"time=00:00:04.00 bitrate=1", "\r"}, 0, 4}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(ConverterProgress, UnreadableFieldsShowNoPercentage)
{
    ConverterProgress streamed;
    // An N/A duration reads as 0, so no percentage can be made, although the position of 5 seconds
    // is still kept.
    streamed.feed("  Duration: N/A, start: 0.000000, bitrate: N/A\n");
    EXPECT_EQ(streamed.duration(), 0u);
    EXPECT_EQ(streamed.feed(progressLine("00:00:05.00")), std::nullopt);
    EXPECT_EQ(streamed.position(), 5u);

    ConverterProgress progress;
    progress.feed(kHeader);
    EXPECT_EQ(progress.feed(progressLine("00:01:07.25")), 32);
    // A position is read as a time of day, so 24 hours or more is out of range, unlike a duration.
    // A negative time and N/A also fail.
    for (const char* time : {"24:00:00.00", "100:00:00.00", "-00:00:00.03", "N/A"}) {
        // The position reads as 0, so the cell keeps its last text.
        EXPECT_EQ(progress.feed(progressLine(time)), std::nullopt) << time;
        EXPECT_EQ(progress.position(), 0u) << time;
    }
    // A "Duration:" whose field does not end in a comma cannot be read.
    progress.feed("  Duration: 00:03:25.12\n");
    // The unreadable field replaces the earlier 205 with 0 rather than keeping it.
    EXPECT_EQ(progress.duration(), 0u);
}

TEST(ConverterProgress, ALastLineWithoutEndIsReadAtTheFinish)
{
    ConverterProgress progress;
    progress.feed("  Duration: 00:00:20.00, start: 0\n");
    // No '\r' or '\n' ends this line, so its time stays pending and the feed reports nothing.
    EXPECT_EQ(progress.feed("frame=9 time=00:00:10.00 bitrate=1"), std::nullopt);
    // finish() reads the pending line: 10 of 20 seconds gives 50.
    EXPECT_EQ(progress.finish(), 50);
}

TEST(ConverterProgress, AnEndlessLineDoesNotGrowWithoutBound)
{
    ConverterProgress progress;
    progress.feed("  Duration: 00:00:20.00, start: 0\n");
    // A 1 MiB run with no line end comes first. The '\r' that opens the next read ends it, and the
    // line after still gives 5 of 20 seconds, 25 percent.
    progress.feed(std::string(1 << 20, 'x'));
    EXPECT_EQ(progress.feed("\rframe=9 time=00:00:05.00 bitrate=1\r"), 25);
}

struct FieldCase {
    const char* text;
    uint32_t seconds;
};

TEST(ProgressFields, DurationIsHoursMinutesSecondsRoundedHalfToEven)
{
    // Fractions round half to even: 2.50 gives 2, and 3.50 and 3.51 both give 4. Hours may pass
    // 99, so 100:00:00.00 is 360000. N/A, two parts, an empty string, letters or an empty part
    // give 0.
    for (const FieldCase& c : {FieldCase{"00:03:25.12", 205}, FieldCase{"00:00:02.50", 2},
                               FieldCase{"00:00:03.50", 4}, FieldCase{"00:00:03.51", 4},
                               FieldCase{"100:00:00.00", 360000}, FieldCase{"N/A", 0}, FieldCase{"00:10", 0},
                               FieldCase{"", 0}, FieldCase{"aa:00:01", 0}, FieldCase{"00::01", 0}}) {
        EXPECT_EQ(durationSeconds(QString::fromLatin1(c.text)), c.seconds) << c.text;
    }
}

TEST(ProgressFields, PositionIsATimeOfDay)
{
    // Surrounding blanks are trimmed, hours stop at 23 and minutes at 59. A two-part 00:01 reads
    // as hours and minutes, giving 60; anything unreadable gives 0.
    for (const FieldCase& c : {FieldCase{"00:01:07", 67}, FieldCase{" 00:01:07 ", 67}, FieldCase{"23:59:59", 86399},
                               FieldCase{"00:00:00", 0}, FieldCase{"", 0}, FieldCase{"24:00:00", 0},
                               FieldCase{"00:60:00", 0}, FieldCase{"-00:00:0", 0}, FieldCase{"N/A bitr", 0},
                               FieldCase{"00:01", 60}}) {
        EXPECT_EQ(positionSeconds(QString::fromLatin1(c.text)), c.seconds) << c.text;
    }
}

}  // namespace
}  // namespace lumetta
