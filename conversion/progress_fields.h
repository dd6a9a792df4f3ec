#pragma once

#include <QString>
#include <cstdint>

namespace lumetta {

// The two fields of the converter's progress lines, each read into whole
// seconds (nearest, ties to even). They are kept apart from the line follower
// so that they can rest on the shared time and split helpers.

// The text after "Duration: " up to the next ",", such as 00:03:25.12: split
// at ":" into hours, minutes and seconds. 0 when it cannot be read (N/A, fewer
// than three pieces, a piece that is no number).
uint32_t durationSeconds(const QString& field);

// The 8 characters after "time=", such as 00:01:07: a time of day. 0 when it
// cannot be read (N/A, a negative time, 24 hours or more).
uint32_t positionSeconds(const QString& clock);

}  // namespace lumetta
