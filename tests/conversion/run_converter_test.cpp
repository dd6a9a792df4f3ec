// The converter as RunConverter sees it: a child process whose standard error
// arrives in reads of whatever size the pipe gives. Stand-in converters
// (shell scripts) write the lines ffmpeg would write, with pauses between
// writes where the case needs a line cut across reads.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <ostream>
#include <vector>

#include "conversion/run_converter.h"
#include "stand_in_program.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

using namespace Qt::Literals::StringLiterals;

// Writes a shell-script converter from a body and runs it through RunConverter with "-i in.flv -y
// in.flv_". The stop hook never stops, and each reported percentage is recorded. The bodies write
// to "$out", which the tests then read as output().
class RunConverterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    ConverterOutcome run(const QByteArray& body)
    {
        const QString converter = folder.filePath(u"converter"_s);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(test::writeStandInConverter(converter, body));
        return RunConverter(converter, {u"-i"_s, folder.filePath(u"in.flv"_s), u"-y"_s, output()},
                            [] { return false; }, [this](int64_t percent) { percents.push_back(percent); });
    }

    QString output() const { return folder.filePath(u"in.flv_"_s); }

    QTemporaryDir folder;
    std::vector<int64_t> percents;
};

struct ProgressCase {
    const char* name;
    const char* body;
    std::vector<int64_t> percents;
};

void PrintTo(const ProgressCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgressThroughThePipe : public RunConverterTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressThroughThePipe, ReportsEachNewPercentage)
{
    const ConverterOutcome outcome = run(GetParam().body);
    EXPECT_TRUE(outcome.succeeded) << outcome.failure.toStdString();
    // Only a change of percentage is reported, so a repeated value adds nothing.
    EXPECT_EQ(percents, GetParam().percents);
}

// Steps: 8 s of duration with positions 2, 2, 4 and 8 s gives 25, 25, 50 and 100, and the repeated
// 25 is dropped, leaving {25, 50, 100}. TwentyFourHoursOrMore: 12 h of 48 h gives 25, then the 24
// h and 36 h positions are refused. TokensCutAcrossReads: 5 s of 10 s gives 50.
// LastLineWithoutEnd: 10 s of 10 s gives 100.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressThroughThePipe,
    testing::Values(
        ProgressCase{"Steps",
                     "printf '  Duration: 00:00:08.00, start: 0.000000\\n' >&2\n"
                     "printf 'frame=1 time=00:00:02.00 bitrate=1\\r' >&2; /bin/sleep 0.1\n"
                     "printf 'frame=2 time=00:00:02.00 bitrate=1\\r' >&2; /bin/sleep 0.1\n"
                     "printf 'frame=3 time=00:00:04.00 bitrate=1\\r' >&2; /bin/sleep 0.1\n"
                     "printf 'frame=4 time=00:00:08.00 bitrate=1\\n' >&2\n",
                     {25, 50, 100}},
        // Streamed input has no duration: no percentage, and the run still ends.
        ProgressCase{"DurationNotAvailable",
                     "printf '  Duration: N/A, start: 0.000000, bitrate: N/A\\n' >&2\n"
                     "printf 'frame=1 time=00:00:05.00 bitrate=1\\r' >&2\n"
                     "printf 'frame=2 time=00:00:09.00 bitrate=1\\n' >&2\n",
                     {}},
        // A position of a day or more is no time of day: the cell keeps its last value.
        ProgressCase{"TwentyFourHoursOrMore",
                     "printf '  Duration: 48:00:00.00, start: 0.000000\\n' >&2\n"
                     "printf 'frame=1 time=12:00:00.00 bitrate=1\\r' >&2; /bin/sleep 0.1\n"
                     "printf 'frame=2 time=24:00:00.00 bitrate=1\\r' >&2; /bin/sleep 0.1\n"
                     "printf 'frame=3 time=36:00:00.00 bitrate=1\\r' >&2\n",
                     {25}},
        // The pauses make the pipe deliver each token in two reads.
        ProgressCase{"TokensCutAcrossReads",
                     "printf '  Dura' >&2; /bin/sleep 0.3\n"
                     "printf 'tion: 00:00:10.00, start: 0.000000\\n' >&2\n"
                     "printf 'frame=1 ti' >&2; /bin/sleep 0.3\n"
                     "printf 'me=00:00:0' >&2; /bin/sleep 0.3\n"
                     "printf '5.00 bitrate=1\\r' >&2\n",
                     {50}},
        // The last line of a converter need not end.
        ProgressCase{"LastLineWithoutEnd",
                     "printf '  Duration: 00:00:10.00, start: 0.000000\\n' >&2\n"
                     "printf 'frame=1 time=00:00:10.00 bitrate=1' >&2\n",
                     {100}}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

TEST_F(RunConverterTest, TheConverterSeesOnlyPathOfOurEnvironment)
{
    const QByteArray path = qgetenv("PATH");
    // The extra variable and the changed PATH are set just before the run, so the result shows
    // that PATH is read at that moment and that nothing else is passed on.
    qputenv("PATH", "/opt/lumetta-test/bin:" + path);
    qputenv("LUMETTA_MARKER", "set by the test");
    const ConverterOutcome outcome = run("/usr/bin/env > \"$out\"\n");
    // Both are restored before any check, so a failure leaves the environment as it was.
    qunsetenv("LUMETTA_MARKER");
    qputenv("PATH", path);
    ASSERT_TRUE(outcome.succeeded) << outcome.failure.toStdString();
    QList<QByteArray> variables = test::readFile(output()).split('\n');
    // The stand-in's shell sets PWD itself.
    variables.removeIf([](const QByteArray& line) { return line.isEmpty() || line.startsWith("PWD="); });
    EXPECT_EQ(variables, QList<QByteArray>{"PATH=/opt/lumetta-test/bin:" + path});
}

TEST_F(RunConverterTest, TheConverterGetsNoInputAndItsOutputGoesNowhere)
{
    // read fails on a null standard input, so the script writes "none". The time= line goes to
    // standard output, which is not parsed.
    const ConverterOutcome outcome = run("if read line; then echo read > \"$out\"; else echo none > \"$out\"; fi\n"
                                         "echo 'time=00:00:01.00 on standard output'\n");
    ASSERT_TRUE(outcome.succeeded) << outcome.failure.toStdString();
    EXPECT_EQ(test::readFile(output()), QByteArray("none\n"));
    EXPECT_TRUE(percents.empty());
}

struct EndCase {
    const char* name;
    const char* body;
    bool succeeded;
    const char* failure;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConverterEnd : public RunConverterTest, public testing::WithParamInterface<EndCase> {};

TEST_P(ConverterEnd, TellsHowTheConverterEnded)
{
    const ConverterOutcome outcome = run(GetParam().body);
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.succeeded, GetParam().succeeded);
    EXPECT_EQ(outcome.failure, QString::fromLatin1(GetParam().failure));
}

// Killed: the script sends SIGSEGV to itself, which RunConverter reports as a crash rather than as
// an exit code.
INSTANTIATE_TEST_SUITE_P(
    Table, ConverterEnd,
    testing::Values(EndCase{"ExitZero", "exit 0\n", true, ""},
                    EndCase{"ExitOne", "exit 1\n", false, "The converter ended with exit code 1."},
                    EndCase{"Killed", "kill -SEGV $$\n", false, "The converter crashed."}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(RunConverterTest, AConverterThatCannotStartSaysWhy)
{
    // One script has a "#!" line but no execute permission. The other is executable but has no
    // "#!" line, so the system cannot run it. Both must fail to start, with a message that begins
    // alike.
    for (const auto& [name, bytes, executable] :
         {std::tuple{u"not-executable"_s, QByteArray("#!/bin/sh\nexit 0\n"), false},
          std::tuple{u"not-a-program"_s, QByteArray("exit 0\n"), true}}) {
        const QString converter = folder.filePath(name);
        ASSERT_TRUE(test::writeFile(converter, bytes, executable));
        const ConverterOutcome outcome
            = RunConverter(converter, {u"-y"_s, output()}, [] { return false; }, [](int64_t) {});
        EXPECT_FALSE(outcome.started) << name.toStdString();
        EXPECT_FALSE(outcome.succeeded) << name.toStdString();
        EXPECT_TRUE(outcome.failure.startsWith(u"The converter could not be started ("_s))
            << outcome.failure.toStdString();
    }
}

}  // namespace
}  // namespace lumetta
