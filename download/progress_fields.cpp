#include "download/progress_fields.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

namespace lumetta {

namespace {

constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;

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
    if (!(rounded >= 0 && rounded <= std::numeric_limits<uint32_t>::max()))
        return 0;
    return static_cast<uint32_t>(rounded);
}

// hh:mm or hh:mm:ss with an optional fraction of a second, within one day.
std::optional<double> timeOfDaySeconds(const QString& text)
{
    // Not static: download threads read progress at the same time.
    const QRegularExpression clock(QStringLiteral("^([0-9]+):([0-9]+)(?::([0-9]+(?:\\.[0-9]*)?))?$"));
    const QRegularExpressionMatch match = clock.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double hours = match.captured(1).toDouble();
    const double minutes = match.captured(2).toDouble();
    const double seconds = match.hasCaptured(3) ? QLocale::c().toDouble(match.captured(3)) : 0.0;
    if (hours >= 24 || minutes >= 60 || seconds >= 60)
        return std::nullopt;
    return hours * kSecondsPerHour + minutes * kSecondsPerMinute + seconds;
}

}  // namespace

uint32_t durationSeconds(const QString& field)
{
    const QStringList pieces = field.split(u':');
    if (pieces.size() < 3)
        return 0;
    const std::optional<double> hours = readNumber(pieces[0]);
    const std::optional<double> minutes = readNumber(pieces[1]);
    const std::optional<double> seconds = readNumber(pieces[2]);
    if (!hours || !minutes || !seconds)
        return 0;
    return roundedSeconds(*hours * kSecondsPerHour + *minutes * kSecondsPerMinute + *seconds);
}

uint32_t positionSeconds(const QString& clock)
{
    const QString text = clock.trimmed();
    if (text.isEmpty())
        return 0;
    const std::optional<double> seconds = timeOfDaySeconds(text);
    return seconds ? roundedSeconds(*seconds) : 0;
}

}  // namespace lumetta
