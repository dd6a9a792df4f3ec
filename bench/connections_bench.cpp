// Our engine against curl and aria2c on a loopback server in a process of its
// own, in two settings:
//   (a) a server that holds each connection to a fixed rate, as video
//       servers commonly do;
//   (b) a server that gives one connection all it can.
// Each over HTTPS and plain HTTP. In each round the runs alternate, so that
// all see the same machine load: our engine in Auto, aria2c -x16 -s16 -k1M,
// our engine with one connection, aria2c -x4 -s4 -k1M, curl. In (a) our
// one-connection run and curl go in the first round only (they are slow).
// Every file is checked byte for byte against the stream. Prints each run
// (time, throughput, CPU time per GiB, peak memory, the most connections the
// server saw at once), then medians, best runs and the targets:
//   (a) Auto at least 0.9 times the faster of aria2c -x4 and -x16, and at
//       least 3.5 times curl;
//   (b) Auto at least 0.95 times curl, at most 1.1 times its CPU time per
//       GiB, at most 2 connections at once;
//   our engine's memory growing by less than 20 MB in every run.
//
//   connections_bench [a|b|ab] [https|http|both] [rounds] [(a) MiB] [(a) MiB/s a connection] [(b) MiB] [folder]
//                     (defaults: ab both 3 1280 8 1024, the temp folder)
//
// With the defaults, aria2c -x16 takes about ten seconds in (a), the least
// the figures ask for; our engine with one connection and curl take close
// to three minutes each there. The whole run takes about twenty minutes.
//
// HTTPS uses a test CA made at start: curl gets it with --cacert, aria2c with
// --ca-certificate, our engine through SSL_CERT_FILE.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bench/measure.h"
#include "bench/stream_server.h"
#include "http/http_global.h"
#include "support/test_certificates.h"

namespace {

using namespace lumetta;
using namespace lumetta::bench;
using namespace Qt::Literals::StringLiterals;

struct Setting {
    char name;  // 'a' or 'b'
    bool tls;
    qint64 size;
    qint64 bytesPerSecond;  // each connection's limit; 0 none
    std::unique_ptr<StreamServer> server;
};

// One way to download: what it is called and how it runs into `file`.
struct Tool {
    const char* name;
    bool slow;  // run in the first round only where connections are limited
    std::function<Run(const QString& url, const QString& file)> run;
};

struct Measured {
    Run run;
    int mostAtOnce = 0;
    int requests = 0;
};

QString caFile()
{
    return test::testCertificates().caFile;
}

Run ours(int connections, const QString& url, const QString& file, qint64 size)
{
    const int slash = int(file.lastIndexOf(u'/'));
    // The title, without ".flv", names the file the job finishes with.
    return measureEngine(url, size, file.left(slash), file.mid(slash + 1).chopped(4), connections);
}

Run curl(const QString& url, const QString& file)
{
    QList<QByteArray> arguments{"curl", "-s", "-o", QFile::encodeName(file)};
    if (url.startsWith(u"https"_s))
        arguments << "--cacert" << QFile::encodeName(caFile());
    return measureTool(arguments << url.toUtf8());
}

Run aria2(int connections, const QString& url, const QString& file)
{
    const QByteArray n = QByteArray::number(connections);
    const int slash = int(file.lastIndexOf(u'/'));
    QList<QByteArray> arguments{"aria2c", "-x" + n, "-s" + n, "-k1M", "-q", "--allow-overwrite=true",
                                "--auto-file-renaming=false", "-d", QFile::encodeName(file.left(slash)),
                                "-o", QFile::encodeName(file.mid(slash + 1))};
    if (url.startsWith(u"https"_s))
        arguments << "--ca-certificate=" + QFile::encodeName(caFile());
    return measureTool(arguments << url.toUtf8());
}

std::vector<Tool> tools(qint64 size)
{
    return {
        {"auto", false, [size](const QString& url, const QString& file) { return ours(0, url, file, size); }},
        {"aria2 x16", false, [](const QString& url, const QString& file) { return aria2(16, url, file); }},
        {"one", true, [size](const QString& url, const QString& file) { return ours(1, url, file, size); }},
        {"aria2 x4", false, [](const QString& url, const QString& file) { return aria2(4, url, file); }},
        {"curl", true, [](const QString& url, const QString& file) { return curl(url, file); }},
    };
}

double mibPerSecond(const Run& run, qint64 size)
{
    return double(size) / kMiB / run.seconds;
}
double cpuPerGiB(const Run& run, qint64 size)
{
    return run.cpuSeconds / (double(size) / kGiB);
}

struct Summary {
    double speed = 0, bestSpeed = 0, cpu = 0, leastCpu = 0, growth = 0;
    int mostAtOnce = 0;
};

Summary summarise(const std::vector<Measured>& runs, qint64 size)
{
    std::vector<double> speeds, cpu, growth;
    Summary summary;
    for (const Measured& m : runs) {
        speeds.push_back(mibPerSecond(m.run, size));
        cpu.push_back(cpuPerGiB(m.run, size));
        growth.push_back(m.run.growthMB);
        summary.mostAtOnce = std::max(summary.mostAtOnce, m.mostAtOnce);
    }
    summary.speed = median(speeds);
    summary.bestSpeed = best(speeds);
    summary.cpu = median(cpu);
    summary.leastCpu = least(cpu);
    summary.growth = best(growth);
    return summary;
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Runs every tool `rounds` times on one setting; false when a run failed or
// a file was not the stream.
bool runSetting(Setting& setting, int rounds, const QString& folder, bool& allMet)
{
    StreamServer& server = *setting.server;
    const QString url = u"%1://127.0.0.1:%2/video.flv"_s.arg(setting.tls ? u"https"_s : u"http"_s).arg(server.port());
    const bool limited = setting.bytesPerSecond > 0;
    std::printf("\n(%c) %s, %.0f MiB, %s, from 127.0.0.1 into %s\n", setting.name, setting.tls ? "HTTPS" : "plain HTTP",
                double(setting.size) / kMiB,
                limited ? qPrintable(u"each connection held to %1 MiB/s"_s.arg(double(setting.bytesPerSecond) / kMiB))
                        : "no limit",
                qPrintable(folder));
    const std::vector<Tool> all = tools(setting.size);
    std::map<std::string, std::vector<Measured>> results;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("  round %d (load average %.2f)\n", round, loadAverage());
        for (const Tool& tool : all) {
            if (limited && tool.slow && round > 1)
                continue;
            const QString file = folder + u"/bench-"_s + QString::fromLatin1(tool.name).replace(u' ', u'-') + u".flv"_s;
            QFile::remove(file);
            server.resetCounts();
            Measured m;
            m.run = tool.run(url, file);
            m.mostAtOnce = server.mostAtOnce();
            m.requests = server.requests();
            const bool identical = m.run.ok && holdsTheStream(file, setting.size);
            QFile::remove(file);
            std::printf("    %-9s %7.2f s %7.1f MiB/s %6.2f CPU s/GiB  peak %6.1f MB", tool.name, m.run.seconds,
                        mibPerSecond(m.run, setting.size), cpuPerGiB(m.run, setting.size), m.run.peakMB);
            if (m.run.growthMB > 0)
                std::printf(" (grew %4.1f MB)", m.run.growthMB);
            std::printf("  %2d at once, %3d requests  %s\n", m.mostAtOnce, m.requests,
                        identical ? "identical" : "NOT THE STREAM");
            std::fflush(stdout);
            if (!identical)
                return false;
            results[tool.name].push_back(m);
        }
    }

    std::printf("  %-9s %13s %11s %17s %16s %14s %8s\n", "", "median MiB/s", "best MiB/s", "median CPU s/GiB",
                "least CPU s/GiB", "most at once", "grew MB");
    std::map<std::string, Summary> summaries;
    for (const Tool& tool : all) {
        const Summary s = summarise(results[tool.name], setting.size);
        summaries[tool.name] = s;
        std::printf("  %-9s %13.1f %11.1f %17.2f %16.2f %14d", tool.name, s.speed, s.bestSpeed, s.cpu, s.leastCpu,
                    s.mostAtOnce);
        if (s.growth > 0)
            std::printf(" %8.1f", s.growth);
        std::printf("\n");
    }
    const Summary& automatic = summaries["auto"];
    const Summary& curlRuns = summaries["curl"];
    bool met = automatic.growth < kMostGrowthMB && summaries["one"].growth < kMostGrowthMB;
    std::printf("  our memory growth: Auto %.1f MB, one connection %.1f MB (target < %.0f MB: %s)\n", automatic.growth,
                summaries["one"].growth, kMostGrowthMB, verdict(met));
    if (limited) {
        const Summary& x4 = summaries["aria2 x4"];
        const Summary& x16 = summaries["aria2 x16"];
        const double peer = std::max(x4.speed, x16.speed);
        const double bestPeer = std::max(x4.bestSpeed, x16.bestSpeed);
        const bool fast = automatic.speed >= 0.9 * peer;
        const bool farBeyondCurl = automatic.speed >= 3.5 * curlRuns.speed;
        std::printf("  Auto / faster aria2c: %.3f (best runs %.3f; target >= 0.9: %s)\n", automatic.speed / peer,
                    automatic.bestSpeed / bestPeer, verdict(fast));
        std::printf("  Auto / curl: %.2f (target >= 3.5: %s)\n", automatic.speed / curlRuns.speed, verdict(farBeyondCurl));
        std::printf("  the most connections Auto opened at once: %d\n", automatic.mostAtOnce);
        met = met && fast && farBeyondCurl;
    } else {
        const bool fast = automatic.speed >= 0.95 * curlRuns.speed;
        const bool frugal = automatic.cpu <= 1.1 * curlRuns.cpu;
        const bool few = automatic.mostAtOnce <= 2;
        std::printf("  Auto / curl: throughput %.3f (best runs %.3f; target >= 0.95: %s), CPU %.3f (least %.3f; target <= 1.1: %s)\n",
                    automatic.speed / curlRuns.speed, automatic.bestSpeed / curlRuns.bestSpeed, verdict(fast),
                    automatic.cpu / curlRuns.cpu, automatic.leastCpu / curlRuns.leastCpu, verdict(frugal));
        std::printf("  the most connections Auto opened at once: %d (target <= 2: %s)\n", automatic.mostAtOnce,
                    verdict(few));
        met = met && fast && frugal && few;
    }
    allMet = allMet && met;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray cases = argc > 1 ? QByteArray(argv[1]) : "ab";
    const QByteArray schemes = argc > 2 ? QByteArray(argv[2]) : "both";
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const qint64 limitedSize = (argc > 4 ? std::max(1, std::atoi(argv[4])) : 1280) * qint64(1024 * 1024);
    const double rate = argc > 5 ? std::atof(argv[5]) : 8;
    const qint64 openSize = (argc > 6 ? std::max(1, std::atoi(argv[6])) : 1024) * qint64(1024 * 1024);

    // The servers fork before this process has any thread.
    std::vector<Setting> settings;
    for (const char name : cases) {
        for (const bool tls : {true, false}) {
            if ((tls && schemes == "http") || (!tls && schemes == "https"))
                continue;
            const bool limited = name == 'a';
            const qint64 size = limited ? limitedSize : openSize;
            const qint64 perConnection = limited ? qint64(rate * kMiB) : 0;
            settings.push_back({name, tls, size, perConnection, std::make_unique<StreamServer>(tls, size, perConnection)});
            if (!settings.back().server->running()) {
                std::fprintf(stderr, "a loopback server did not start\n");
                return 1;
            }
        }
    }
    HttpGlobal http;
    QCoreApplication application(argc, argv);
    test::trustTestCertificates();
    QTemporaryDir temporary;
    const QString folder = argc > 7 ? QString::fromLocal8Bit(argv[7]) : temporary.path();

    bool allMet = true;
    for (Setting& setting : settings) {
        if (!runSetting(setting, rounds, folder, allMet))
            return 1;
    }
    std::printf("\nall targets: %s\n", verdict(allMet));
    return allMet ? 0 : 2;
}
