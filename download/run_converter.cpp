#include "download/run_converter.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "download/converter_progress.h"

namespace lumetta {

namespace {

constexpr int kStopCheckMs = 200;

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

}  // namespace

ConverterOutcome RunConverter(const QString& program, const QStringList& arguments,
                              const std::function<bool()>& stopped,
                              const std::function<void(int64_t percent)>& percent)
{
    ConverterOutcome outcome;
    QProcess converter;
    converter.setProgram(program);
    converter.setArguments(arguments);
    // The converter sees no environment of ours.
    converter.setProcessEnvironment(QProcessEnvironment());
    converter.setStandardInputFile(QProcess::nullDevice());
    converter.setStandardOutputFile(QProcess::nullDevice());
    converter.setReadChannel(QProcess::StandardError);
    // Sockets and pipes of other downloads stay out of the converter.
    converter.setChildProcessModifier([] { ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC); });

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
