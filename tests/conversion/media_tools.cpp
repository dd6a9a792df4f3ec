/*
 * Shared helpers for the conversion tests. runProgram drives a child process to its end and
 * gathers its standard error. processesNaming scans /proc for the live processes whose command
 * line holds a given path, and eventually polls a condition until it holds, so tests can wait for
 * ffmpeg children to appear or go away. makeTestVideo and probeMedia call the system's ffmpeg and
 * ffprobe to make inputs and inspect outputs.
 */
#include "media_tools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <algorithm>

#include "conversion/conversion.h"

namespace lumetta::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// The longest single wait, two minutes. It is well above the minute that longConversionArguments
// takes.
constexpr int kRunTimeoutMs = 120'000;

}  // namespace

QString builtConverter()
{
    // converterPath is handed the test executable's own folder.
    return converterPath(QCoreApplication::applicationDirPath());
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      const std::function<void(const QByteArray&)>& onError)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Standard input is the null device, so the child never waits for input. Standard output is
    // discarded, so the only channel read is standard error, and waitForReadyRead wakes for that
    // channel.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    process.start(program, arguments);
    ProgramRun run;
    run.started = process.waitForStarted();
    // When the start fails, crashed stays false and exitCode stays -1.
    if (!run.started)
        return run;
    // Drains whatever standard error is waiting. Each non-empty chunk is appended and handed to
    // onError in the order it arrived.
    const auto take = [&] {
        const QByteArray chunk = process.readAllStandardError();
        if (chunk.isEmpty())
            return;
        run.standardError += chunk;
        if (onError)
            onError(chunk);
    };
    // Each wait ends on new data, when the process finishes, or at the timeout. The loop stops
    // only once the process has ended, and the read after the loop catches data that arrived
    // together with the exit.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(kRunTimeoutMs);
        take();
    }
    take();
    // After a crash the exit code carries no meaning; crashed tells the two cases apart.
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    return run;
}

QStringList longConversionArguments(const QString& output)
{
    // -re reads the generated source at its own rate, so its 60 seconds take about a minute of
    // real time. -y lets an existing output be overwritten.
    return {u"-re"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=60:size=320x240:rate=25"_s,
            u"-f"_s, u"avi"_s, u"-y"_s, output};
}

QList<RunningProcess> processesNaming(const QString& path)
{
    // The arguments in cmdline are separated by NUL bytes. One argument must equal the path whole;
    // containing it is not enough.
    const QByteArray wanted = path.toLocal8Bit();
    QList<RunningProcess> found;
    const QStringList ids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        bool number = false;
        const qint64 pid = id.toLongLong(&number);
        // Non-numeric entries in /proc are skipped.
        if (!number)
            continue;
        QFile commandLine(u"/proc/%1/cmdline"_s.arg(pid));
        // A process that ended between the listing and this open fails to open and is skipped.
        if (!commandLine.open(QIODevice::ReadOnly) || !commandLine.readAll().split('\0').contains(wanted))
            continue;
        // The state follows the name, which is in brackets and may hold anything.
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        const QByteArray fields = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        // The stat line reads "pid (comm) state ...". For example, in "42 (ffmpeg) Z 1" the last
        // ')' is at index 10, so the state is the byte at index 12, 'Z', and the process is
        // skipped. A missing ')' also skips the process.
        const qsizetype nameEnd = fields.lastIndexOf(')');
        if (nameEnd < 0 || fields.mid(nameEnd + 2, 1) == "Z")
            continue;
        QFile name(u"/proc/%1/comm"_s.arg(pid));
        // comm ends with a newline, which is trimmed. The name is empty if the process is gone by
        // now.
        found.append({pid, name.open(QIODevice::ReadOnly) ? name.readAll().trimmed() : QByteArray()});
    }
    return found;
}

bool anyNamed(const QList<RunningProcess>& processes, const QByteArray& name)
{
    return std::any_of(processes.begin(), processes.end(),
                       [&](const RunningProcess& process) { return process.name == name; });
}

bool eventually(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested first, so a condition that already holds returns at once. Otherwise
    // it is retried every 20 ms until the deadline has passed.
    for (QDeadlineTimer deadline(timeoutMs); !condition(); QThread::msleep(20)) {
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

bool makeTestVideo(const QString& path, int seconds)
{
    const QString duration = QString::number(seconds);
    // Generates a test picture and a sine tone of the same length and encodes them as FLV video
    // with MP3 audio in an FLV container. -nostdin keeps ffmpeg off the terminal.
    const ProgramRun run = runProgram(
        QStringLiteral("ffmpeg"),
        {u"-v"_s, u"error"_s, u"-nostdin"_s, u"-f"_s, u"lavfi"_s,
         u"-i"_s, u"testsrc=duration=%1:size=320x240:rate=25"_s.arg(duration), u"-f"_s, u"lavfi"_s,
         u"-i"_s, u"sine=duration=%1"_s.arg(duration), u"-c:v"_s, u"flv"_s, u"-c:a"_s, u"libmp3lame"_s,
         u"-f"_s, u"flv"_s, u"-y"_s, path});
    // The run counts only if it started, did not crash and exited with 0.
    return run.started && !run.crashed && run.exitCode == 0;
}

MediaFacts probeMedia(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {u"-v"_s, u"error"_s, u"-show_entries"_s,
                 u"format=format_name:format_tags=major_brand:stream=codec_name,codec_type,width,height,"
                 "display_aspect_ratio"_s,
                 u"-of"_s, u"json"_s, path});
    // The result of the wait is not checked. A probe that fails gives output that does not parse,
    // and every fact stays empty.
    probe.waitForFinished(kRunTimeoutMs);
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    MediaFacts facts;
    const QJsonObject format = root.value(u"format"_s).toObject();
    facts.formatName = format.value(u"format_name"_s).toString();
    // Trimmed so a brand padded with blanks, such as "qt  ", compares as "qt".
    facts.majorBrand = format.value(u"tags"_s).toObject().value(u"major_brand"_s).toString().trimmed();
    for (const QJsonValue& value : root.value(u"streams"_s).toArray()) {
        const QJsonObject stream = value.toObject();
        facts.codecs.append(stream.value(u"codec_name"_s).toString());
        // Each stream adds its codec. If there are several video streams, the last one sets the
        // size and aspect.
        if (stream.value(u"codec_type"_s).toString() == u"video"_s) {
            facts.pictureSize = u"%1x%2"_s.arg(stream.value(u"width"_s).toInt()).arg(stream.value(u"height"_s).toInt());
            facts.displayAspect = stream.value(u"display_aspect_ratio"_s).toString();
        }
    }
    // Sorted so that comparisons do not depend on the order of the streams.
    facts.codecs.sort();
    return facts;
}

}  // namespace lumetta::test
