#pragma once

#include <QString>

#include "http/http_client.h"

// How a download that has part of a stream in its file treats what the
// server sends: the rules that keep the finished file identical to the
// stream, whatever path the download took.
namespace lumetta {

enum class BodyUse {
    Append,   // the rest of the stream, from where the file ends
    Restart,  // the whole stream (again): the file is emptied first
    Refuse,   // not a part that fits the file: never appended
};

// What to do with the body that `head` announces, for a file that holds the
// stream's first `from` bytes. `knownTotal` is the stream's whole length as
// learnt so far (-1 unknown); `validator` is the version those bytes are of
// (empty unknown).
BodyUse useOfBody(const http::ResponseHead& head, qint64 from, qint64 knownTotal, const QString& validator);

// What a request for the stream's bytes `first` to `last` (a range of a
// download that fetches several at once) gets in `head`.
enum class PartUse {
    Take,      // exactly those bytes, of the stream of `total` bytes and `validator`
    NoRanges,  // the whole stream instead (a 2xx other than 206)
    Refuse,    // a part that is not the one asked for, or of another stream
};
PartUse useOfPart(const http::ResponseHead& head, qint64 first, qint64 last, qint64 total, const QString& validator);

// Whether a file of `fileSize` bytes holds the whole stream, so that only
// the finishing step is left: the job says the stream was downloaded, or the
// bytes it counted and the file both come to the known length.
bool holdsWholeStream(qint64 fileSize, qint64 knownTotal, qint64 bytesDone, bool downloaded);

// After a 416 ("range not satisfiable") for a file of `fileSize` bytes:
// whether the file is the whole stream. The length the answer names
// ("Content-Range: bytes */N") counts, else the one known before.
bool completeAfterUnsatisfiableRange(qint64 fileSize, qint64 knownTotal, const HttpError& error);

// Whether `name` from an earlier run can name the temporary file again: a
// plain name in the save folder, nothing that leads out of it.
bool isPlainFileName(const QString& name);

}  // namespace lumetta
