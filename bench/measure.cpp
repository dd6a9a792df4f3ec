/*
 * Measures download runs for the benches. Our engine runs in this process through runJob, with CPU
 * time from getrusage deltas and memory from /proc/self/status. An outside tool runs in a spawned
 * child, with wall time, CPU and peak memory taken from wait4. The file also checks a written file
 * against the bench servers' stream and reduces lists of run figures to a median, a best and a
 * least.
 */
#include "bench/measure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "bench/stream_server.h"

extern char** environ;

namespace lumetta::bench {

namespace {

double cpuOf(const rusage& usage)
{
    // User and system time are added. For example, 1 s 600000 µs of user time and 0 s 500000 µs of
    // system time give 1 + 1.1 = 2.1 s.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
double statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() * 1024;
    }
    return -1;
}

// From here VmHWM is the peak of what follows.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

}  // namespace

Run measureEngine(const QString& url, qint64 size, const QString& folder, const QString& title, int connections)
{
    QTemporaryDir listFolder;
    Run run;
    // This is read before the peak reset, so growth is measured against what was resident before
    // the job.
    const double residentBefore = statusBytes("VmRSS");
    resetPeakMemory();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const JobRun job = runJob(url, size, folder, title, listFolder.path(), connections);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    run.seconds = job.transferSeconds;
    // This is the whole process's CPU time, including every thread that ran during the job.
    run.cpuSeconds = cpuOf(after) - cpuOf(before);
    run.peakMB = statusBytes("VmHWM") / kMB;
    // The peak during the job minus what was resident before it: a 40 MB peak over 25 MB before
    // gives 15.
    run.growthMB = (statusBytes("VmHWM") - residentBefore) / kMB;
    // The program makes the title a safe file name; the caller wants its own.
    const QString file = folder + QLatin1Char('/') + title + QStringLiteral(".flv");
    // The file is renamed only when the job reported a name that differs from title.flv. An
    // existing title.flv is removed first because QFile::rename does not overwrite.
    if (!job.job.filename.isEmpty() && folder + QLatin1Char('/') + job.job.filename != file) {
        QFile::remove(file);
        QFile::rename(folder + QLatin1Char('/') + job.job.filename, file);
    }
    // A zero transfer time also fails the run, since runJob leaves it at 0 when the stream was
    // never marked downloaded.
    run.ok = job.job.status == kStatusFinished && QFileInfo(file).size() == size && run.seconds > 0;
    if (!run.ok)
        std::fprintf(stderr, "    our engine: status %d, \"%s\", file %s (%lld bytes), %.2f s: %s\n", job.job.status,
                     qPrintable(job.job.progressText), qPrintable(job.job.filename), QFileInfo(file).size(),
                     run.seconds, qPrintable(job.job.rowNote));
    return run;
}

Run measureTool(const QList<QByteArray>& arguments)
{
    // posix_spawnp needs char pointers into live buffers, and this copy owns them until the spawn
    // returns.
    QList<QByteArray> owned = arguments;
    std::vector<char*> argv;
    for (QByteArray& argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    Run run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    // The first argument is both the program, looked up in PATH, and argv[0]. If the spawn or the
    // wait fails, the run comes back with ok false.
    if (posix_spawnp(&pid, argv.front(), nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.cpuSeconds = cpuOf(usage);
    // ru_maxrss is in KiB on Linux, hence the 1024 before dividing into MB.
    run.peakMB = double(usage.ru_maxrss) * 1024 / kMB;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

bool holdsTheStream(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    // The comparison reads eight pieces at a time, so neither side is held whole. A 20 MiB file
    // reads 8, 8 and then 4 MiB.
    constexpr qint64 kChunk = 8 * StreamServer::kPieceBytes;
    for (qint64 at = 0; at < size; at += kChunk) {
        const qint64 count = std::min(kChunk, size - at);
        if (file.read(count) != StreamServer::bodyBytes(at, count))
            return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: {1, 3, 4, 9} gives 3.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double best(const std::vector<double>& values)
{
    // An empty list gives 0 rather than failing, here and in least.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double least(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first field of /proc/loadavg is used, or -1 when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').first().toDouble() : -1;
}

}  // namespace lumetta::bench
