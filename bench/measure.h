#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

#include "bench/engine_run.h"

namespace lumetta::bench {

// One timed run of a download, ours or a tool's.
struct Run {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMB = 0;    // the highest resident memory during the run
    double growthMB = 0;  // ours only: above what was resident before it
};

// Our engine as the program runs it (runJob, with `connections` per
// download, 0 Auto), in this process: its CPU time and memory are this
// process's during the run, its time the transfer's. ok: the job finished
// with `size` bytes in `folder`/`title`.flv, which is left there; otherwise
// why not is printed.
Run measureEngine(const QString& url, qint64 size, const QString& folder, const QString& title, int connections);
// A command-line tool run to its end; its CPU time and peak memory as the
// kernel counts them. ok: it exited with 0.
Run measureTool(const QList<QByteArray>& arguments);

// The file against the stream the bench servers send, a piece at a time.
bool holdsTheStream(const QString& path, qint64 size);

double median(std::vector<double> values);
// Load from elsewhere only ever slows a run down: on a shared machine the
// best run is the fairer comparison, beside the median.
double best(const std::vector<double>& values);
double least(const std::vector<double>& values);

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGiB = 1024.0 * kMiB;
constexpr double kMB = 1e6;
// Our engine's memory may grow by less than this for a 1 GiB download.
constexpr double kMostGrowthMB = 20.0;

// The machine's load average over the last minute.
double loadAverage();

}  // namespace lumetta::bench
