/*
 * Splits the converter's error output into lines at '\r' or '\n', carrying an unfinished tail in
 * pending_ from one feed call to the next, and takes the duration and the latest position from
 * each whole line. Both feed and finish end with the percentage of those two fields; finish must
 * come last so that a tail without a line end is still read.
 */
#include "conversion/converter_progress.h"

#include <QString>
#include <algorithm>

#include "conversion/progress_fields.h"

namespace lumetta {

namespace {

constexpr QByteArrayView kDurationToken = "Duration:";
constexpr QByteArrayView kTimeToken = "time=";
// The duration's field starts after "Duration: ".
constexpr qsizetype kDurationFieldOffset = 10;
// Eight characters hold hh:mm:ss, so "00:01:07.25" is read as "00:01:07" and the fraction is
// dropped.
constexpr qsizetype kClockLength = 8;
// ffmpeg's lines are far shorter; a converter that never ends its line must
// not make the buffer grow without bound.
constexpr qsizetype kMaxPendingBytes = 4096;

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The field runs from fieldStart up to the next ","; without one it cannot be read.
uint32_t durationInLine(QByteArrayView line, qsizetype fieldStart)
{
    if (fieldStart > line.size())
        return 0;
    const qsizetype comma = line.indexOf(',', fieldStart);
    if (comma < 0)
        return 0;
    return durationSeconds(QString::fromLatin1(line.sliced(fieldStart, comma - fieldStart)));
}

}  // namespace

std::optional<int64_t> ConverterProgress::feed(QByteArrayView chunk)
{
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (!isLineEnd(chunk[i]))
            continue;
        // A "\r\n" pair yields an empty piece between its two ends, in which readLine finds
        // nothing.
        const QByteArrayView piece = chunk.sliced(lineStart, i - lineStart);
        // With nothing carried over, the piece is read in place without being copied.
        if (pending_.isEmpty()) {
            readLine(piece);
        } else {
            pending_.append(piece);
            readLine(pending_);
            pending_.clear();
        }
        lineStart = i + 1;
    }
    pending_.append(chunk.sliced(lineStart));
    // The cleared part's fields are lost, and the rest of that line is later read as a line of its
    // own.
    if (pending_.size() > kMaxPendingBytes)
        pending_.clear();
    return percentage();
}

std::optional<int64_t> ConverterProgress::finish()
{
    if (!pending_.isEmpty()) {
        readLine(pending_);
        pending_.clear();
    }
    return percentage();
}

void ConverterProgress::readLine(QByteArrayView line)
{
    const qsizetype durationAt = line.indexOf(kDurationToken);
    if (durationAt >= 0)
        duration_ = durationInLine(line, durationAt + kDurationFieldOffset);
    const qsizetype timeAt = line.indexOf(kTimeToken);
    if (timeAt >= 0) {
        const QByteArrayView clock = line.sliced(timeAt + kTimeToken.size());
        position_ = positionSeconds(QString::fromLatin1(clock.first(std::min(kClockLength, clock.size()))));
    }
}

std::optional<int64_t> ConverterProgress::percentage() const
{
    if (duration_ == 0 || position_ == 0)
        return std::nullopt;
    // The 64-bit product keeps position * 100 from wrapping; position 67 of duration 205 gives
    // 6700 / 205 = 32.
    return int64_t{position_} * 100 / duration_;
}

}  // namespace lumetta
