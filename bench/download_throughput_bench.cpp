// The download engine against the curl command line: the same body from a
// loopback server (in a process of its own), written into a file in the same
// folder, runs alternating so that both see the same machine load. The
// engine runs as Start runs it: a TDownloadThread reporting to an event loop
// on this (the "UI") thread, which is counted with it. Prints for each run
// the throughput, the CPU time per GiB and the peak memory, then the medians
// and the engine's ratios to curl.
//
//   download_throughput_bench [runs] [https|http] [MiB] [folder]
//                                 (defaults: 3, https, 1024, the temp folder)
//
// HTTPS uses a test CA made at start; curl gets it with --cacert, the engine
// through SSL_CERT_FILE.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "bench/engine_run.h"
#include "bench/stream_server.h"
#include "http/http_global.h"
#include "support/test_certificates.h"

extern char** environ;

namespace {

using namespace lumetta;
using namespace Qt::Literals::StringLiterals;

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr double kMB = 1e6;
constexpr double kTargetThroughputRatio = 0.95;
constexpr double kTargetGrowthMB = 20.0;

struct Run {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMB = 0;    // the highest resident memory during the run
    double growthMB = 0;  // engine only: above what was resident before it
};

double cpuOf(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
double statusBytes(const char* field)
{
    QFile status(u"/proc/self/status"_s);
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
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// The engine as the program runs it: Start on a job of the jobs controller,
// with its progress kept in the list file as the program keeps it.
Run runEngine(const QString& url, qint64 size, const QString& folder)
{
    QTemporaryDir listFolder;
    Run run;
    const double residentBefore = statusBytes("VmRSS");
    resetPeakMemory();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const bench::JobRun job = bench::runJob(url, size, folder, u"engine"_s, listFolder.path());
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    run.seconds = job.transferSeconds;
    run.cpuSeconds = cpuOf(after) - cpuOf(before);
    run.peakMB = statusBytes("VmHWM") / kMB;
    run.growthMB = (statusBytes("VmHWM") - residentBefore) / kMB;
    const QString file = folder + u"/engine.flv"_s;
    run.ok = job.job.status == kStatusFinished && QFileInfo(file).size() == size && run.seconds > 0;
    if (!run.ok)
        std::fprintf(stderr, "engine: %s\n", qPrintable(job.job.rowNote));
    QFile::remove(file);
    return run;
}

Run runCurl(const QString& url, qint64 size, const QString& folder, const QString& caFile)
{
    const QString file = folder + u"/curl.flv"_s;
    QList<QByteArray> arguments{"curl", "-s", "-o", QFile::encodeName(file)};
    if (!caFile.isEmpty())
        arguments << "--cacert" << QFile::encodeName(caFile);
    arguments << url.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    Run run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpuSeconds = cpuOf(usage);
    run.peakMB = double(usage.ru_maxrss) * 1024 / kMB;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && QFileInfo(file).size() == size;
    QFile::remove(file);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Medians, and the best run: load from elsewhere only ever slows a run down,
// so on a shared machine the best runs are the fairer comparison.
struct Summary {
    double mibPerSecond, cpuPerGiB, bestMibPerSecond, leastCpuPerGiB, peakMB, growthMB;
};

Summary summarise(const std::vector<Run>& runs, qint64 size)
{
    std::vector<double> speeds, cpu, peaks, growths;
    for (const Run& run : runs) {
        speeds.push_back(double(size) / (1024.0 * 1024.0) / run.seconds);
        cpu.push_back(run.cpuSeconds / (double(size) / kGiB));
        peaks.push_back(run.peakMB);
        growths.push_back(run.growthMB);
    }
    return {median(speeds),
            median(cpu),
            *std::max_element(speeds.begin(), speeds.end()),
            *std::min_element(cpu.begin(), cpu.end()),
            *std::max_element(peaks.begin(), peaks.end()),
            *std::max_element(growths.begin(), growths.end())};
}

void printRun(const char* who, int index, const Run& run, qint64 size)
{
    std::printf("  %-6s run %d: %6.2f s  %8.1f MiB/s  %5.2f CPU s/GiB  peak %6.1f MB", who, index, run.seconds,
                double(size) / (1024.0 * 1024.0) / run.seconds, run.cpuSeconds / (double(size) / kGiB),
                run.peakMB);
    if (run.growthMB > 0)
        std::printf("  (grew %.1f MB)", run.growthMB);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool tls = argc > 2 ? QByteArray(argv[2]) != "http" : true;
    const qint64 size = (argc > 3 ? std::max(1, std::atoi(argv[3])) : 1024) * qint64(1024 * 1024);

    // The server forks before this process has any thread.
    bench::StreamServer server(tls, size);
    if (!server.running()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    HttpGlobal http;
    QCoreApplication application(argc, argv);
    QString caFile;
    if (tls) {
        test::trustTestCertificates();
        caFile = test::testCertificates().caFile;
    }
    QTemporaryDir temporary;
    const QString folder = argc > 4 ? QString::fromLocal8Bit(argv[4]) : temporary.path();
    const QString url = u"%1://127.0.0.1:%2/video.flv"_s.arg(tls ? u"https"_s : u"http"_s).arg(server.port());

    std::printf("%s, %lld MiB from 127.0.0.1 into %s, %d runs each, alternating\n", tls ? "HTTPS" : "plain HTTP",
                size / (1024 * 1024), qPrintable(folder), runs);
    std::vector<Run> engine, curl;
    for (int i = 0; i < runs; ++i) {
        const Run ours = runEngine(url, size, folder);
        const Run theirs = runCurl(url, size, folder, caFile);
        if (!ours.ok || !theirs.ok) {
            std::fprintf(stderr, "run %d failed (engine %s, curl %s)\n", i + 1, ours.ok ? "ok" : "failed",
                         theirs.ok ? "ok" : "failed");
            return 1;
        }
        printRun("engine", i + 1, ours, size);
        printRun("curl", i + 1, theirs, size);
        engine.push_back(ours);
        curl.push_back(theirs);
    }

    const Summary e = summarise(engine, size);
    const Summary c = summarise(curl, size);
    std::printf("\n            median MiB/s  median CPU s/GiB   best MiB/s  least CPU s/GiB   peak MB\n");
    std::printf("  engine    %12.1f  %16.2f  %11.1f  %15.2f  %8.1f  (grew at most %.1f MB during a run)\n",
                e.mibPerSecond, e.cpuPerGiB, e.bestMibPerSecond, e.leastCpuPerGiB, e.peakMB, e.growthMB);
    std::printf("  curl      %12.1f  %16.2f  %11.1f  %15.2f  %8.1f\n", c.mibPerSecond, c.cpuPerGiB,
                c.bestMibPerSecond, c.leastCpuPerGiB, c.peakMB);
    const double speedRatio = e.mibPerSecond / c.mibPerSecond;
    std::printf("engine / curl: throughput %.3f (best runs %.3f; target >= %.2f: %s), CPU %.3f (least %.3f)\n",
                speedRatio, e.bestMibPerSecond / c.bestMibPerSecond, kTargetThroughputRatio,
                speedRatio >= kTargetThroughputRatio ? "met" : "MISSED", e.cpuPerGiB / c.cpuPerGiB,
                e.leastCpuPerGiB / c.leastCpuPerGiB);
    std::printf("engine memory growth for the download: %.1f MB (target < %.0f MB: %s)\n", e.growthMB,
                kTargetGrowthMB, e.growthMB < kTargetGrowthMB ? "met" : "MISSED");
    return 0;
}
