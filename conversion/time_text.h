#pragma once

#include <QString>
#include <stdexcept>

namespace lumetta {

// Raised by TimeToSec on a text that is no time of day.
class TimeConversionError : public std::runtime_error {
public:
    explicit TimeConversionError(const QString& text);
};

// Seconds since midnight of a time of day as the converter prints it
// ("00:01:07.25"). "." is read as ",", blanks and control characters around
// the text are ignored, and an empty text gives 0.
//
// Accepted: hours ":" minutes, optionally ":" seconds, optionally "," and a
// fraction of a second (any number of digits; milliseconds are kept, the
// rest is cut off). Hours, minutes and seconds have one or two digits;
// hours run 0-23, minutes and seconds 0-59. So "0:01:07", "00:01", and
// "00:01:07,250" read, while "7", "24:00:00", "00:60:00", "-00:00:01",
// "N/A", AM/PM forms and dates raise TimeConversionError.
double TimeToSec(const QString& tempo);

}  // namespace lumetta
