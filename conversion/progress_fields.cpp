/*
 * Turns the two text fields of a converter progress line into whole seconds: the duration through
 * explode and C-locale numbers, the position through TimeToSec. Both are rounded by
 * roundedSeconds, which also maps an unreadable or out-of-range value to 0.
 */
#include "conversion/progress_fields.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

#include "conversion/explode.h"
#include "conversion/time_text.h"

namespace lumetta {

namespace {

constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
const QString kFieldSeparator = QStringLiteral(":");

// The converter writes "." as its decimal separator whatever the user's locale.
std::optional<double> readNumber(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

uint32_t roundedSeconds(double seconds)
{
    const double rounded = std::nearbyint(seconds);  // the default mode rounds ties to even
    // The negated test also catches NaN; a negative sum or one past the uint32_t range gives 0,
    // and 2.5 rounds to 2.
    if (!(rounded >= 0 && rounded <= std::numeric_limits<uint32_t>::max()))
        return 0;
    return static_cast<uint32_t>(rounded);
}

}  // namespace

uint32_t durationSeconds(const QString& field)
{
    const QStringList pieces = explode(kFieldSeparator, field, 0);
    if (pieces.size() < 3)
        return 0;
    const std::optional<double> hours = readNumber(pieces[0]);
    const std::optional<double> minutes = readNumber(pieces[1]);
    const std::optional<double> seconds = readNumber(pieces[2]);
    if (!hours || !minutes || !seconds)
        return 0;
    // For "00:03:25.12": 0 * 3600 + 3 * 60 + 25.12 = 205.12, rounded to 205; any pieces after the
    // third are ignored.
    return roundedSeconds(*hours * kSecondsPerHour + *minutes * kSecondsPerMinute + *seconds);
}

uint32_t positionSeconds(const QString& clock)
{
    try {
        return roundedSeconds(TimeToSec(clock));
    } catch (const TimeConversionError&) {
        return 0;
    }
}

}  // namespace lumetta
