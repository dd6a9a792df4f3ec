#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace lumetta {

struct TItem;

// A speed as the list shows it, in the units of the "Size" column: "625 Kb/s",
// "2.10 Mb/s"; "?/s" while it is not known.
QString speedText(std::optional<double> bytesPerSecond);

// The time left as a clock reads: "0:42", "12:05", "1:02:03"; "?" while it is
// not known, and from 100 hours on, where no estimate means anything.
QString timeLeftText(std::optional<int64_t> seconds);

// The share of a progress text that is a plain percentage ("37%"), for the
// cell's bar; nothing for any other text ("Failed", "100% (not converted)").
std::optional<int> plainPercent(const QString& progressText);

// The text of a job's "Progress" cell: its progress text, except while a
// download without a known length runs: then what has come in so far, as
// its share cannot be known.
QString progressShown(const TItem& job);

// What a running download's "Progress" cell draws: that text, then the time
// left: "37% · 0:42", "1.23 Mb · ?".
QString progressFigures(const TItem& job);

// The same figures in words, for screen readers: "1.00 Mb of 4.19 Mb,
// 625 Kb/s, 0:05 left".
QString figuresDescription(const TItem& job);

}  // namespace lumetta
