#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace lumetta {

// Follows the converter's standard error as it arrives in chunks: the input's
// "Duration:" and the "time=" of its progress lines, which end in '\r'.
// Chunks are cut wherever the pipe cuts them, so a line is read once it is
// whole; an unfinished one waits for the next chunk.
class ConverterProgress {
public:
    // Reads one chunk. Returns the percentage the Progress cell shows after it
    // (position * 100 / duration, not capped at 100), or nothing while the
    // duration or the position is 0, when the cell keeps its last text.
    std::optional<int64_t> feed(QByteArrayView chunk);

    // Reads what is left once the converter has closed its error output: a
    // last line without an end.
    std::optional<int64_t> finish();

    uint32_t duration() const { return duration_; }
    uint32_t position() const { return position_; }

private:
    void readLine(QByteArrayView line);
    std::optional<int64_t> percentage() const;

    QByteArray pending_;  // the unfinished last line
    uint32_t duration_ = 0;
    uint32_t position_ = 0;
};

}  // namespace lumetta
