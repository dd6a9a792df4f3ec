#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace lumetta::test {

// The built converter, beside the test as beside the program: the build
// puts every executable in one folder.
QString builtConverter();

struct ProgramRun {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray standardError;
};

// Runs a program with an argument list (no shell) to its end, handing its
// standard error to onError as it comes.
ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                      const std::function<void(const QByteArray&)>& onError = {});

// The arguments of a conversion that takes about a minute (its input is
// generated in real time) into `output`, as an AVI.
QStringList longConversionArguments(const QString& output);

// The live processes (zombies left out) whose command line names `path`,
// with the name each runs under.
struct RunningProcess {
    qint64 pid = 0;
    QByteArray name;
};
QList<RunningProcess> processesNaming(const QString& path);
bool anyNamed(const QList<RunningProcess>& processes, const QByteArray& name);

// Polls `condition` until it holds; false when `timeoutMs` passed first.
bool eventually(const std::function<bool()>& condition, int timeoutMs = 10'000);

// A small FLV made by the system's ffmpeg: a test picture at 320x240 and a tone.
bool makeTestVideo(const QString& path, int seconds);

// What ffprobe reads in a media file.
struct MediaFacts {
    QString formatName;
    QString majorBrand;     // for the MP4 family, which share one format name
    QStringList codecs;     // sorted
    QString pictureSize;    // "WxH" of the video stream, empty without one
    QString displayAspect;  // of the video stream
};
MediaFacts probeMedia(const QString& path);

}  // namespace lumetta::test
