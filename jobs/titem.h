#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace lumetta {

// The only values a job's status ever takes.
enum JobStatus : int32_t {
    kStatusGrabbing = 0,     // appended, its page is being grabbed; no row yet
    kStatusReady = 1,        // grabbed and not running, also after a stopped download
    kStatusDownloading = 2,  // downloading or converting
    kStatusQueued = 3,       // started while as many downloads ran as may; starts when a place is free
    kStatusFinished = 4,
};

// What a running transfer shows besides its share: its smoothed speed and
// the time it has left, each unknown until it can be told.
struct TransferFigures {
    std::optional<double> bytesPerSecond;
    std::optional<int64_t> secondsLeft;

    bool operator==(const TransferFigures&) const = default;
};

// Running, or waiting in the queue to run: Stop applies to it, Remove and
// Start do not.
inline bool isStarted(int32_t status)
{
    return status == kStatusDownloading || status == kStatusQueued;
}

// One download job. Fields this program never reads or writes are left out.
struct TItem {
    int32_t enabled = 0;
    int32_t id = 0;          // always equal to the job's index in the list
    uint32_t thread_id = 0;  // key of the worker working on the job; 0 when none
    QString link;
    QString url;
    QString filename;
    int32_t server = 0;
    QString title;
    QString Length;
    QString views;
    QString favorited;
    int64_t size = 0;  // -1: the server announced no length
    int32_t format = 0;
    QString saveto;
    int32_t status = kStatusGrabbing;
    QString filenamet;

    // What a stopped download needs to go on where it stopped: the bytes
    // already in the temporary file, the validator (ETag, else
    // Last-Modified) of the response they came from, and whether the whole
    // stream is there and only the finishing step is left.
    int64_t bytesDone = 0;
    QString validator;
    bool downloaded = false;
    // A download that fetched its stream over several connections has its
    // file in parts: the parts still missing, as "<length>:<from>-<to>,..."
    // (each from the byte `from` up to, not including, `to`). Empty while
    // the file is the stream's first bytesDone bytes.
    QString ranges;

    // The job's row in the kept list; 0 while it has none.
    int64_t storeKey = 0;

    // The row's cells live with the job, so that a row moves with its job.
    bool hasRow = false;
    QString sizeText;
    QString progressText;
    QString rowNote;  // why the last run failed; shown as the row's tooltip

    // Not kept: while the stream comes in, its live figures; once it is in,
    // that the finishing step (conversion, names) runs.
    std::optional<TransferFigures> figures;
    bool finishing = false;
};

}  // namespace lumetta
