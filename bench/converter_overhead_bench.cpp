// What the converter costs on top of ffmpeg: the same AVI conversion of a
// generated input, run through the built mediaforge and by ffmpeg directly
// with the arguments mediaforge would give it, reading standard error as it
// comes in both cases. Runs alternate so that both see the same machine load.
// On a busy machine the conversions vary by more than the converter costs, so
// the fixed cost (finding ffmpeg and starting it) is measured apart as well,
// with "-version", which does no conversion.
//
//   converter_overhead_bench [runs] [input seconds]     (defaults: 5 and 60)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/file_naming.h"
#include "conversion/output_formats.h"
#include "tools/mediaforge/ffmpeg_arguments.h"
#include "tools/mediaforge/ffmpeg_search.h"

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr double kTargetOverhead = 0.03;
constexpr int kStartRuns = 20;

// Wall time of one run in milliseconds, or a negative number when it failed.
double timedRun(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted())
        return -1;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(-1);
        process.readAllStandardError();
    }
    const double elapsed = timer.nsecsElapsed() / 1e6;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? elapsed : -1;
}

bool makeInput(const QString& path, int seconds)
{
    const QString duration = QString::number(seconds);
    return timedRun(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-nostdin"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                  u"testsrc=duration=%1:size=640x360:rate=25"_s.arg(duration), u"-f"_s,
                                  u"lavfi"_s, u"-i"_s, u"sine=duration=%1"_s.arg(duration), u"-c:v"_s, u"flv"_s,
                                  u"-c:a"_s, u"libmp3lame"_s, u"-f"_s, u"flv"_s, u"-y"_s, path})
        >= 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QStringList directArguments(const QStringList& converterArguments)
{
    std::vector<std::string> forwarded;
    for (const QString& argument : converterArguments)
        forwarded.push_back(argument.toStdString());
    QStringList result;
    for (const std::string& argument : lumetta::forge::ffmpegArguments(forwarded))
        result.append(QString::fromStdString(argument));
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;

    const std::optional<std::string> ffmpeg
        = lumetta::forge::findFfmpeg(lumetta::forge::placesOfThisProcess(), lumetta::forge::isExecutableFile);
    if (!ffmpeg) {
        std::fprintf(stderr, "ffmpeg was not found\n");
        return 1;
    }
    QTemporaryDir folder;
    const QString input = lumetta::pathInFolder(folder.path(), u"abcdefgh.flv"_s);
    const QString output = lumetta::pathInFolder(folder.path(), lumetta::converterOutputName(u"abcdefgh.flv"_s));
    std::printf("making a %d s input...\n", seconds);
    if (!makeInput(input, seconds)) {
        std::fprintf(stderr, "could not make the input\n");
        return 1;
    }

    const QStringList arguments = lumetta::converterArguments(lumetta::kFormatAvi, 9, input, output);
    const QString converter = lumetta::converterPath(QStringLiteral(LUMETTA_PROGRAM_FOLDER));
    const QString direct = QString::fromStdString(*ffmpeg);
    std::printf("AVI conversion of %d s, %d runs each\n  via %s\n  direct %s\n", seconds, runs,
                qPrintable(converter), qPrintable(direct));

    std::vector<double> viaConverter;
    std::vector<double> viaFfmpeg;
    for (int run = 0; run < runs; ++run) {
        const double forged = timedRun(converter, arguments);
        const double plain = timedRun(direct, directArguments(arguments));
        if (forged < 0 || plain < 0) {
            std::fprintf(stderr, "a conversion failed\n");
            return 1;
        }
        viaConverter.push_back(forged);
        viaFfmpeg.push_back(plain);
        std::printf("  run %d: mediaforge %8.1f ms   ffmpeg %8.1f ms\n", run + 1, forged, plain);
    }
    const double forged = median(viaConverter);
    const double plain = median(viaFfmpeg);
    const double overhead = forged / plain - 1;

    std::printf("median: mediaforge %.1f ms, ffmpeg %.1f ms, overhead %+.2f%% (target under %.0f%%): %s\n", forged,
                plain, overhead * 100, kTargetOverhead * 100, overhead < kTargetOverhead ? "met" : "MISSED");

    std::vector<double> startConverter;
    std::vector<double> startFfmpeg;
    for (int run = 0; run < kStartRuns; ++run) {
        startConverter.push_back(timedRun(converter, {u"-version"_s}));
        startFfmpeg.push_back(timedRun(direct, {u"-version"_s}));
    }
    std::printf("fixed cost (-version, median of %d): mediaforge %.2f ms, ffmpeg %.2f ms, difference %.2f ms\n",
                kStartRuns, median(startConverter), median(startFfmpeg),
                median(startConverter) - median(startFfmpeg));
    return 0;
}
