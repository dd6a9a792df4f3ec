// The finishing step when the conversion does not come to a good end: a
// converter that fails, one that cannot be started, and a stop. The download
// is kept under its final name and a converter's partial output is removed,
// never named.

#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <ostream>

#include "conversion/output_formats.h"
#include "finishing_fixture.h"
#include "stand_in_program.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Any bytes serve here, because every check compares the kept download against them byte for byte.
const QByteArray kDownload = "the downloaded video";

class FinishingStep : public test::FinishingFixture {
protected:
    // This is the outcome shared by every failure and stop. The job names the download under the
    // title, the folder holds only that file unchanged, and nothing went through tell.
    void expectOnlyTheDownloadKept(const FinishingResult& result)
    {
        EXPECT_EQ(result.filename, u"My clip.flv"_s);
        EXPECT_EQ(savedFiles(), QStringList({u"My clip.flv"_s}))
            << "no partial output, under its own name or a final one";
        EXPECT_EQ(test::readFile(inSaveFolder(u"My clip.flv"_s)), kDownload);
        EXPECT_TRUE(told.isEmpty());
    }
};

enum class Kind { Script, NotExecutable, NotAProgram };

struct FailureCase {
    const char* name;
    Kind kind;
    const char* body;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailedConversion : public FinishingStep, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedConversion, KeepsTheDownloadAndSaysWhy)
{
    const FailureCase& c = GetParam();
    placeDownload(kDownload);
    switch (c.kind) {
    case Kind::Script:
        placeStandInConverter(c.body);
        break;
    case Kind::NotExecutable:
        ASSERT_TRUE(test::writeFile(job.converter, "#!/bin/sh\nexit 0\n", false));
        break;
    case Kind::NotAProgram:
        ASSERT_TRUE(test::writeFile(job.converter, "exit 0\n", true));
        break;
    }

    const FinishingResult result = finish();

    EXPECT_FALSE(result.stopped);
    // The result carries a reason but is not marked as a stop.
    EXPECT_FALSE(result.failure.isEmpty());
    expectOnlyTheDownloadKept(result);
    // The 500 ms pause is requested even when the conversion fails.
    EXPECT_EQ(pauses, std::vector<int>({500}));
}

// Most failing scripts write partial output first, so the test also shows it is removed.
// EndsWellButMakesNoFile exits with 0 yet still counts as a failure because no file results.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedConversion,
    testing::Values(FailureCase{"ExitsWithAnError",
                                Kind::Script,
                                "printf '  Duration: 00:00:02.00, start: 0.000000\\n' >&2\n"
                                "printf 'frame=1 time=00:00:01.00 bitrate=1\\r' >&2\n"
                                "printf partial > \"$out\"\n"
                                "exit 1\n"},
                    FailureCase{"IsKilled", Kind::Script, "printf partial > \"$out\"\nkill -KILL $$\n"},
                    FailureCase{"EndsWellButMakesNoFile", Kind::Script, "exit 0\n"},
                    FailureCase{"IsNotExecutable", Kind::NotExecutable, ""},
                    FailureCase{"IsNotAProgram", Kind::NotAProgram, ""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct StopCase {
    const char* name;
    const char* output;  // what the converter writes before it waits
    bool afterAPercentage;
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

class StopDuringConversion : public FinishingStep, public testing::WithParamInterface<StopCase> {};

// The stand-in becomes a long sleep in the same process, as mediaforge becomes
// ffmpeg, so its process id is the converter's.
TEST_P(StopDuringConversion, KillsTheConverterAndNamesNoPartialOutput)
{
    const StopCase& c = GetParam();
    placeDownload(kDownload);
    const QString pidFile = programs.filePath(u"pid"_s);
    // The script writes its own pid before exec, so the pid file names the process that becomes
    // the 30-second sleep.
    placeStandInConverter("echo $$ > '" + pidFile.toUtf8() + "'\nprintf partial > \"$out\"\n" + QByteArray(c.output)
                          + "exec /bin/sleep 30\n");
    // Stop once a percentage has come (1 of 10 seconds, 10 percent) or, in the silent case, once
    // the pid file shows the converter has started.
    stopWhen = [&] { return c.afterAPercentage ? !percents.empty() : !test::readFile(pidFile).isEmpty(); };

    const FinishingResult result = finish();
    const auto returnedAt = std::chrono::steady_clock::now();

    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(result.failure.isEmpty());
    ASSERT_TRUE(stopSeenAt.has_value());
    // Returning within 3 s of the first stop, well under the 30 s sleep, shows the converter was
    // killed rather than awaited.
    EXPECT_LT(returnedAt - *stopSeenAt, 3s) << "the converter's end was waited for";
    const qint64 pid = test::readFile(pidFile).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    // The recorded process must be gone, not only the shell that started it.
    EXPECT_FALSE(test::processExists(pid)) << "the converter is still there";
    expectOnlyTheDownloadKept(result);
    if (c.afterAPercentage) {
        // Only the single 10 percent report arrives, with none after the stop.
        EXPECT_EQ(percents, std::vector<int64_t>({10}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopDuringConversion,
    testing::Values(StopCase{"WhileItReports",
                             "printf '  Duration: 00:00:10.00, start: 0.000000\\n' >&2\n"
                             "printf 'frame=1 time=00:00:01.00 bitrate=1\\r' >&2\n",
                             true},
                    StopCase{"WhileItIsSilent", "", false}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumetta
