// A download stopped at about 90 % and started again, as Stop and Start do
// it: how many of the stream's bytes the loopback server (a process of its
// own) has to send a second time, and whether the file comes out whole.
//
//   resume_bench [MiB] [https|http] [stop at %] [folder]
//                   (defaults: 1024, https, 90, the temp folder)
//
// Prints the bytes sent by the server over both runs and the share of the
// stream that was sent again; the target is at most 12 %.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/engine_run.h"
#include "bench/measure.h"
#include "bench/stream_server.h"
#include "http/http_global.h"
#include "support/test_certificates.h"

namespace {

using namespace lumetta;
using namespace Qt::Literals::StringLiterals;

constexpr double kTargetSentAgain = 0.12;

TDownloadThread::Setup setupFor(const QString& url, qint64 size, const QString& folder)
{
    TDownloadThread::Setup setup;
    setup.threadId = 1;
    setup.url = url;
    setup.size = size;
    setup.saveto = folder;
    setup.filename = u"resumed"_s;
    setup.converter = folder + u"/no-converter"_s;
    setup.pauseBeforeRenamesMs = 0;
    return setup;
}

}  // namespace

int main(int argc, char** argv)
{
    const qint64 size = (argc > 1 ? std::max(1, std::atoi(argv[1])) : 1024) * qint64(1024 * 1024);
    const bool tls = argc > 2 ? QByteArray(argv[2]) != "http" : true;
    const int stopAt = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 99) : 90;

    // The server forks before this process has any thread.
    bench::StreamServer server(tls, size);
    if (!server.running()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    HttpGlobal http;
    QCoreApplication application(argc, argv);
    if (tls)
        test::trustTestCertificates();
    QTemporaryDir temporary;
    const QString folder = argc > 4 ? QString::fromLocal8Bit(argv[4]) : temporary.path();
    const QString url = u"%1://127.0.0.1:%2/video.flv"_s.arg(tls ? u"https"_s : u"http"_s).arg(server.port());
    std::printf("%s, %.0f MiB from 127.0.0.1 into %s, stopped at %d %% and started again\n",
                tls ? "HTTPS" : "plain HTTP", double(size) / bench::kMiB, qPrintable(folder), stopAt);

    bench::CountingTarget target;
    QElapsedTimer clock;
    clock.start();
    bench::runDownload(setupFor(url, size, folder), target,
                       [threshold = size / 100 * stopAt](const TItem& job) { return job.bytesDone >= threshold; });
    const double firstSeconds = clock.nsecsElapsed() / 1e9;
    const TItem stopped = target.job;
    const qint64 sentBefore = server.bytesSent();
    if (stopped.status != kStatusReady || stopped.filenamet.isEmpty()) {
        std::fprintf(stderr, "the first run did not stop: %s\n", qPrintable(stopped.rowNote));
        return 1;
    }

    TDownloadThread::Setup again = setupFor(url, size, folder);
    again.filenamet = stopped.filenamet;
    again.bytesDone = stopped.bytesDone;
    again.validator = stopped.validator;
    again.downloaded = stopped.downloaded;
    again.ranges = stopped.ranges;
    clock.restart();
    bench::runDownload(std::move(again), target);
    const double secondSeconds = clock.nsecsElapsed() / 1e9;

    const QString file = folder + u"/resumed.flv"_s;
    const bool whole = target.job.status == kStatusFinished && bench::holdsTheStream(file, size);
    QFile::remove(file);
    const qint64 sent = server.bytesSent();
    const double sentAgain = double(sent - size) / double(size);
    std::printf("  first run:  %6.2f s, stopped with %.1f MiB (%.1f %%) in the file; server sent %.1f MiB\n",
                firstSeconds, double(stopped.bytesDone) / bench::kMiB, 100.0 * double(stopped.bytesDone) / double(size),
                double(sentBefore) / bench::kMiB);
    std::printf("  second run: %6.2f s, server sent %.1f MiB more; row shows %s\n", secondSeconds,
                double(sent - sentBefore) / bench::kMiB, qPrintable(target.job.progressText));
    std::printf("file identical to the stream: %s\n", whole ? "yes" : "NO");
    std::printf("bytes sent again: %.1f MiB, %.2f %% of the stream (target <= %.0f %%: %s)\n",
                double(sent - size) / bench::kMiB, 100.0 * sentAgain, 100.0 * kTargetSentAgain,
                whole && sentAgain <= kTargetSentAgain ? "met" : "MISSED");
    return whole ? 0 : 1;
}
