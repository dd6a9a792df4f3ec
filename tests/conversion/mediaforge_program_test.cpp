// The converter program as its caller sees it: its arguments, its standard
// error, its exit code and its process.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <ostream>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/output_formats.h"
#include "conversion/run_converter.h"
#include "media_tools.h"
#include "stand_in_program.h"
#include "support/qt_printers.h"
#include "tools/mediaforge/ffmpeg_search.h"

namespace lumetta {
namespace {

using namespace Qt::Literals::StringLiterals;

// A stand-in ffmpeg that records its arguments, one per line, writes
// progress lines to its standard error and ends with its own code.
constexpr const char* kRecordingFfmpeg = R"(#!/bin/sh
printf '%s\n' "$@" > "${0%/*}/arguments"
printf '  Duration: 00:00:07.00, start: 0.000000\n' >&2
printf 'frame=1 time=00:00:03.50 bitrate=1\r' >&2
exit 3
)";

// Each test gets a copy of the built converter in a temporary folder. PATH points into a folder
// that is never created and the override variable is removed, so the only ffmpeg the copy can find
// is one placed beside it.
class ConverterProgram : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A copy of the converter in a folder of its own, with its own ffmpeg beside it.
        converter = converterPath(folder.path());
        ASSERT_TRUE(QFile::copy(test::builtConverter(), converter));
        environment.insert(u"PATH"_s, folder.path() + u"/empty"_s);
        environment.remove(QString::fromLatin1(forge::kFfmpegOverride));
    }

    // An ffmpeg beside the converter, or in `where`.
    void placeFfmpeg(const char* script, const QString& where = {})
    {
        QFile ffmpeg((where.isEmpty() ? folder.path() : where) + u"/ffmpeg"_s);
        ASSERT_TRUE(ffmpeg.open(QIODevice::WriteOnly));
        ffmpeg.write(script);
        ffmpeg.close();
        // The permissions are set after writing, owner only, so the script can be run.
        ffmpeg.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir folder;
    QString converter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(ConverterProgram, RunsTheFfmpegBesideItWithTheTranslatedArguments)
{
    placeFfmpeg(kRecordingFfmpeg);
    // Blanks and both kinds of quote in the path must reach ffmpeg unchanged.
    const QString input = folder.filePath(u"a \"b\" 'c'.flv"_s);
    const test::ProgramRun run
        = test::runProgram(converter, converterArguments(1, 9, input, input + u'_'), environment);

    // The recording script exits with 3, and the converter must pass that code on.
    EXPECT_EQ(run.exitCode, 3) << "the exit code is ffmpeg's";
    EXPECT_EQ(run.standardError,
              QByteArray("  Duration: 00:00:07.00, start: 0.000000\nframe=1 time=00:00:03.50 bitrate=1\r"))
        << "standard error comes through unchanged";
    QFile recorded(folder.filePath(u"arguments"_s));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // The script writes one argument per line, so this is the exact list ffmpeg received: -nostdin
    // first and the quality given as "-q:v 2".
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{u"-nostdin"_s, u"-i"_s, input, u"-q:v"_s, u"2"_s, u"-vcodec"_s, u"mpeg4"_s,
                           u"-acodec"_s, u"libmp3lame"_s, u"-f"_s, u"avi"_s, u"-y"_s, input + u'_'}));
}

TEST_F(ConverterProgram, SaysSoWhenItsFfmpegIsMissing)
{
    // The override names a file that does not exist. The converter ends with 127 and names the
    // variable on standard error.
    environment.insert(QString::fromLatin1(forge::kFfmpegOverride), folder.filePath(u"no-ffmpeg"_s));
    const test::ProgramRun run = test::runProgram(converter, {u"-i"_s, u"in.flv"_s, u"out"_s}, environment);
    EXPECT_EQ(run.exitCode, 127);
    EXPECT_TRUE(run.standardError.contains("MEDIAFORGE_FFMPEG names no executable file"))
        << run.standardError.toStdString();
}

TEST_F(ConverterProgram, StartedByTheProgramItFindsAnFfmpegThatIsOnlyOnPath)
{
    // Nothing lies beside the copy, and during the call the test's PATH holds only this folder.
    // The recording script can therefore run only if RunConverter passes PATH on and the converter
    // searches it.
    const QString onPath = folder.filePath(u"on-path"_s);
    ASSERT_TRUE(QDir().mkpath(onPath));
    placeFfmpeg(kRecordingFfmpeg, onPath);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(onPath));
    std::vector<int64_t> percents;
    const ConverterOutcome outcome = RunConverter(
        converter, converterArguments(kFormatAvi, 9, u"in.flv"_s, u"in.flv_"_s), [] { return false; },
        [&](int64_t percent) { percents.push_back(percent); });
    // Restored before any check, so the tests that follow see the original PATH.
    qputenv("PATH", path);

    // The script's exit code 3 reaches the failure message through both the converter and
    // RunConverter.
    EXPECT_EQ(outcome.failure, u"The converter ended with exit code 3."_s);
    EXPECT_TRUE(QFileInfo::exists(onPath + u"/arguments"_s)) << "the ffmpeg on PATH ran";
    EXPECT_EQ(percents, std::vector<int64_t>{42});
}

// outputKept tells whether the partly written output is still there after the converter ends.
struct EndSignalCase {
    const char* name;
    int signal;
    bool outputKept;
};

void PrintTo(const EndSignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConverterEndedBySignal : public ConverterProgram, public testing::WithParamInterface<EndSignalCase> {};

TEST_P(ConverterEndedBySignal, TakesItsFfmpegWithIt)
{
    const QString output = folder.filePath(u"abcdefgh.flv_"_s);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The built converter runs with the test's inherited environment. The -re source keeps the
    // conversion busy for about a minute, so the signal lands mid-run.
    process.start(test::builtConverter(), test::longConversionArguments(output));
    ASSERT_TRUE(process.waitForStarted());
    // Waits until an ffmpeg child holds the output on its command line and has written data, so
    // there is a real child and a real partial file.
    ASSERT_TRUE(test::eventually([&] {
        return test::anyNamed(test::processesNaming(output), "ffmpeg") && QFileInfo(output).size() > 0;
    })) << "the conversion did not get under way";

    ::kill(static_cast<pid_t>(process.processId()), GetParam().signal);
    // The signal reaches only the converter's process, so the checks below show that its ffmpeg
    // child ends as well and that no process still names the output.
    ASSERT_TRUE(process.waitForFinished(10'000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(test::eventually([&] { return test::processesNaming(output).isEmpty(); }));
    EXPECT_EQ(QFileInfo::exists(output), GetParam().outputKept);
}

// A kill is what Stop sends: whoever stops the converter removes the output.
// SIGTERM is what the converter gets when the program that started it dies:
// nobody is left to clean up but the converter itself.
INSTANTIATE_TEST_SUITE_P(Table, ConverterEndedBySignal,
                         testing::Values(EndSignalCase{"Kill", SIGKILL, true},
                                         EndSignalCase{"Terminate", SIGTERM, false},
                                         EndSignalCase{"HangUp", SIGHUP, false}),
                         [](const testing::TestParamInfo<EndSignalCase>& info) { return std::string(info.param.name); });

TEST_F(ConverterProgram, AFileThatWasThereBeforeIsNotRemoved)
{
    const QString output = folder.filePath(u"older"_s);
    ASSERT_TRUE(test::writeFile(output, "older"));
    // An ffmpeg that waits for a line on its standard input, which never comes.
    placeFfmpeg("#!/bin/sh\nread line\n");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(converter, {u"-i"_s, u"in.flv"_s, u"-y"_s, output});
    ASSERT_TRUE(process.waitForStarted());
    // The converter is terminated only once its child is running.
    ASSERT_TRUE(test::eventually([&] { return test::anyNamed(test::processesNaming(output), "ffmpeg"); }));

    // terminate sends SIGTERM, which in the table above removes the output. A file that existed
    // before the run is kept with its content.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10'000));
    EXPECT_EQ(test::readFile(output), "older");
}

}  // namespace
}  // namespace lumetta
