#include "conversion/run_converter.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "conversion/converter_progress.h"

namespace lumetta {

namespace {

constexpr int kStopCheckMs = 200;
// What the converter gets when the thread that started it ends.
constexpr int kProgramGoneSignal = SIGTERM;

// Hands on a percentage only when it differs from the last one handed on:
// ffmpeg repeats its figures, and each one costs the row an update.
class PercentReporter {
public:
    explicit PercentReporter(const std::function<void(int64_t)>& percent) : percent_(percent) {}

    void operator()(const std::optional<int64_t>& value)
    {
        if (!value || *value == last_)
            return;
        last_ = *value;
        percent_(last_);
    }

private:
    const std::function<void(int64_t)>& percent_;
    int64_t last_ = -1;  // none yet: a percentage is never negative
};

// The converter sees nothing of our environment but PATH, where it looks
// for the ffmpeg it runs.
QProcessEnvironment converterEnvironment()
{
    QProcessEnvironment environment;
    const QString path = qEnvironmentVariable("PATH");
    if (!path.isEmpty())
        environment.insert(QStringLiteral("PATH"), path);
    return environment;
}

}  // namespace

ConverterOutcome RunConverter(const QString& program, const QStringList& arguments,
                              const std::function<bool()>& stopped,
                              const std::function<void(int64_t percent)>& percent)
{
    ConverterOutcome outcome;
    QProcess converter;
    converter.setProgram(program);
    converter.setArguments(arguments);
    converter.setProcessEnvironment(converterEnvironment());
    converter.setStandardInputFile(QProcess::nullDevice());
    converter.setStandardOutputFile(QProcess::nullDevice());
    converter.setReadChannel(QProcess::StandardError);
    const pid_t thisProcess = ::getpid();
    converter.setChildProcessModifier([thisProcess] {
        // Sockets and pipes of other downloads stay out of the converter.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        // The converter never outlives this thread, and so the program,
        // however it ends: it is told, ends its work and removes its partial
        // output. The signal is set before the parent is asked for, so that
        // a program that died in between is seen.
        if (::prctl(PR_SET_PDEATHSIG, kProgramGoneSignal) != 0 || ::getppid() != thisProcess)
            ::_exit(EXIT_FAILURE);
    });

    converter.start();
    if (!converter.waitForStarted(-1)) {
        outcome.failure = QStringLiteral("The converter could not be started (%1).").arg(converter.errorString());
        return outcome;
    }
    outcome.started = true;

    ConverterProgress progress;
    PercentReporter reportProgress(percent);
    while (converter.state() != QProcess::NotRunning) {
        if (stopped()) {
            converter.kill();
            converter.waitForFinished(-1);
            outcome.stopped = true;
            return outcome;
        }
        if (converter.waitForReadyRead(kStopCheckMs) || converter.bytesAvailable() > 0)
            reportProgress(progress.feed(converter.readAllStandardError()));
    }
    reportProgress(progress.feed(converter.readAllStandardError()));
    reportProgress(progress.finish());

    outcome.succeeded = converter.exitStatus() == QProcess::NormalExit && converter.exitCode() == 0;
    if (!outcome.succeeded) {
        outcome.failure = converter.exitStatus() == QProcess::NormalExit
            ? QStringLiteral("The converter ended with exit code %1.").arg(converter.exitCode())
            : QStringLiteral("The converter crashed.");
    }
    return outcome;
}

}  // namespace lumetta
