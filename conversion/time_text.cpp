/*
 * Parses a time of day by hand, field by field, with a position index that each reader advances,
 * and returns seconds since midnight or throws TimeConversionError. TimeToSec normalises the text
 * first, parseTimeOfDay checks the layout and the ranges, and the readers check only digit counts.
 */
#include "conversion/time_text.h"

#include <optional>

#include "intake/ascii_text.h"

namespace lumetta {

TimeConversionError::TimeConversionError(const QString& text)
    : std::runtime_error(QStringLiteral("\"%1\" is not a valid time").arg(text).toStdString())
{
}

namespace {

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
};

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads a field of one or two digits at `pos` and moves past it.
std::optional<int> readField(const QString& text, qsizetype& pos)
{
    int value = 0;
    qsizetype digits = 0;
    // The two-digit stop plus the check below reject a third digit, so "123:00" fails instead of
    // reading 12.
    while (pos < text.size() && isAsciiDigit(text.at(pos)) && digits < 2) {
        value = value * 10 + (text.at(pos).unicode() - u'0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || (pos < text.size() && isAsciiDigit(text.at(pos))))
        return std::nullopt;
    return value;
}

// Reads the digits of a fraction of a second as milliseconds, cutting off
// what lies below a millisecond.
std::optional<int> readMilliseconds(const QString& text, qsizetype& pos)
{
    int milliseconds = 0;
    qsizetype digits = 0;
    while (pos < text.size() && isAsciiDigit(text.at(pos))) {
        if (digits < 3)
            milliseconds = milliseconds * 10 + (text.at(pos).unicode() - u'0');
        ++pos;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    // Fewer than three digits are scaled up, so "25" gives 250, while "1234" keeps only 123.
    for (qsizetype i = digits; i < 3; ++i)
        milliseconds *= 10;
    return milliseconds;
}

bool skip(const QString& text, qsizetype& pos, QChar separator)
{
    if (pos < text.size() && text.at(pos) == separator) {
        ++pos;
        return true;
    }
    return false;
}

std::optional<TimeOfDay> parseTimeOfDay(const QString& text)
{
    qsizetype pos = 0;
    TimeOfDay time;
    const auto hours = readField(text, pos);
    if (!hours || !skip(text, pos, u':'))
        return std::nullopt;
    const auto minutes = readField(text, pos);
    if (!minutes)
        return std::nullopt;
    time.hours = *hours;
    time.minutes = *minutes;
    // Seconds are optional and a fraction is read only after seconds, so in "00:01,5" the ","
    // stays unread and the end check fails.
    if (skip(text, pos, u':')) {
        const auto seconds = readField(text, pos);
        if (!seconds)
            return std::nullopt;
        time.seconds = *seconds;
        if (skip(text, pos, u',')) {
            const auto milliseconds = readMilliseconds(text, pos);
            if (!milliseconds)
                return std::nullopt;
            time.milliseconds = *milliseconds;
        }
    }
    // Any trailing text fails here, which is how "00:01:07 AM" is refused.
    if (pos != text.size() || time.hours > 23 || time.minutes > 59 || time.seconds > 59)
        return std::nullopt;
    return time;
}

}  // namespace

double TimeToSec(const QString& tempo)
{
    QString text = tempo;
    // With "." turned into ",", "00:01:07.25" reads as 67.25 seconds.
    text.replace(u'.', u',');
    text = trimBlanksAndControls(text);
    // A text of only blanks or control characters gives 0 rather than an error.
    if (text.isEmpty())
        return 0;
    const auto time = parseTimeOfDay(text);
    if (!time)
        throw TimeConversionError(tempo);
    return time->hours * 3600.0 + time->minutes * 60.0 + time->seconds + time->milliseconds / 1000.0;
}

}  // namespace lumetta
