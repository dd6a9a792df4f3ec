// The download engine against the curl command line: the same body from a
// loopback server (in a process of its own), written into a file in the same
// folder, runs alternating so that both see the same machine load. The
// engine runs as the program runs it, with its default of Auto connections:
// Start on a job of the jobs controller, its downloading thread reporting to
// an event loop on this (the "UI") thread, which is counted with it, and its
// progress kept in a list file. Prints for each run
// the throughput, the CPU time per GiB and the peak memory, then the medians
// and the engine's ratios to curl.
//
//   download_throughput_bench [runs] [https|http] [MiB] [folder]
//                                 (defaults: 3, https, 1024, the temp folder)
//
// HTTPS uses a test CA made at start; curl gets it with --cacert, the engine
// through SSL_CERT_FILE.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/measure.h"
#include "bench/stream_server.h"
#include "settings/transfer_settings.h"
#include "http/http_global.h"
#include "support/test_certificates.h"

namespace {

using namespace lumetta;
using namespace lumetta::bench;
using namespace Qt::Literals::StringLiterals;

constexpr double kTargetThroughputRatio = 0.95;

Run runEngine(const QString& url, qint64 size, const QString& folder)
{
    Run run = measureEngine(url, size, folder, u"engine"_s, TransferSettings::kAutoConnections);
    const QString file = folder + u"/engine.flv"_s;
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
    Run run = measureTool(arguments);
    run.ok = run.ok && QFileInfo(file).size() == size;
    QFile::remove(file);
    return run;
}

struct Summary {
    double mibPerSecond, cpuPerGiB, bestMibPerSecond, leastCpuPerGiB, peakMB, growthMB;
};

Summary summarise(const std::vector<Run>& runs, qint64 size)
{
    std::vector<double> speeds, cpu, peaks, growths;
    for (const Run& run : runs) {
        speeds.push_back(double(size) / kMiB / run.seconds);
        cpu.push_back(run.cpuSeconds / (double(size) / kGiB));
        peaks.push_back(run.peakMB);
        growths.push_back(run.growthMB);
    }
    return {median(speeds), median(cpu), best(speeds), least(cpu), best(peaks), best(growths)};
}

void printRun(const char* who, int index, const Run& run, qint64 size)
{
    std::printf("  %-6s run %d: %6.2f s  %8.1f MiB/s  %5.2f CPU s/GiB  peak %6.1f MB", who, index, run.seconds,
                double(size) / kMiB / run.seconds, run.cpuSeconds / (double(size) / kGiB), run.peakMB);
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
    StreamServer server(tls, size);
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
                kMostGrowthMB, e.growthMB < kMostGrowthMB ? "met" : "MISSED");
    return 0;
}
