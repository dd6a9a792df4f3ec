// The converter program as its caller sees it: its arguments, its standard
// error, its exit code and its process.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "download/conversion.h"
#include "media_tools.h"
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

    void placeFfmpeg(const char* script)
    {
        QFile ffmpeg(folder.filePath(u"ffmpeg"_s));
        ASSERT_TRUE(ffmpeg.open(QIODevice::WriteOnly));
        ffmpeg.write(script);
        ffmpeg.close();
        ffmpeg.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir folder;
    QString converter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(ConverterProgram, RunsTheFfmpegBesideItWithTheTranslatedArguments)
{
    placeFfmpeg(kRecordingFfmpeg);
    const QString input = folder.filePath(u"a \"b\" 'c'.flv"_s);
    const test::ProgramRun run
        = test::runProgram(converter, converterArguments(1, 9, input, input + u'_'), environment);

    EXPECT_EQ(run.exitCode, 3) << "the exit code is ffmpeg's";
    EXPECT_EQ(run.standardError,
              QByteArray("  Duration: 00:00:07.00, start: 0.000000\nframe=1 time=00:00:03.50 bitrate=1\r"))
        << "standard error comes through unchanged";
    QFile recorded(folder.filePath(u"arguments"_s));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{u"-nostdin"_s, u"-i"_s, input, u"-q:v"_s, u"2"_s, u"-vcodec"_s, u"mpeg4"_s,
                           u"-acodec"_s, u"libmp3lame"_s, u"-f"_s, u"avi"_s, u"-y"_s, input + u'_'}));
}

TEST_F(ConverterProgram, SaysSoWhenItsFfmpegIsMissing)
{
    environment.insert(QString::fromLatin1(forge::kFfmpegOverride), folder.filePath(u"no-ffmpeg"_s));
    const test::ProgramRun run = test::runProgram(converter, {u"-i"_s, u"in.flv"_s, u"out"_s}, environment);
    EXPECT_EQ(run.exitCode, 127);
    EXPECT_TRUE(run.standardError.contains("MEDIAFORGE_FFMPEG names no executable file"))
        << run.standardError.toStdString();
}

TEST_F(ConverterProgram, TheConverterProcessIsFfmpegSoAKillStopsTheConversion)
{
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // A real-time conversion of a minute of generated picture, far longer than the test.
    process.start(test::builtConverter(), {u"-re"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=60"_s,
                                           u"-f"_s, u"null"_s, u"-"_s});
    ASSERT_TRUE(process.waitForStarted());
    QFile command(u"/proc/%1/comm"_s.arg(process.processId()));
    QByteArray name;
    for (QDeadlineTimer deadline(10'000); !deadline.hasExpired() && name != "ffmpeg\n"; QThread::msleep(20)) {
        ASSERT_TRUE(command.open(QIODevice::ReadOnly));
        name = command.readAll();
        command.close();
    }
    EXPECT_EQ(name, QByteArray("ffmpeg\n"));
    process.kill();
    EXPECT_TRUE(process.waitForFinished(5'000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
}

}  // namespace
}  // namespace lumetta
