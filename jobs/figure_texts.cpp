/*
 * Formats a job's live transfer figures into its Progress cell text, the cell bar's percentage and
 * a spoken description. progressShown picks the cell's base text, progressFigures appends the time
 * left, and figuresDescription spells out amount done, speed and time left. A size of zero or less
 * counts as an unknown length.
 */
#include "jobs/figure_texts.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "jobs/fmt_file_size.h"
#include "jobs/job_texts.h"
#include "jobs/titem.h"

namespace lumetta {

namespace {

// 360000 seconds, i.e. 100 hours; from here on timeLeftText shows "?".
constexpr int64_t kSecondsShownBelow = 100 * 3600;
const QString kUnknown = QStringLiteral("?");
const QString kJoin = QStringLiteral(" · ");

QString twoDigits(int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool lengthKnown(const TItem& job)
{
    return job.size > 0;
}

}  // namespace

QString speedText(std::optional<double> bytesPerSecond)
{
    if (!bytesPerSecond)
        return kUnknown + QStringLiteral("/s");
    return FmtFileSize(std::llround(*bytesPerSecond)) + QStringLiteral("/s");
}

QString timeLeftText(std::optional<int64_t> seconds)
{
    if (!seconds || *seconds < 0 || *seconds >= kSecondsShownBelow)
        return kUnknown;
    const int64_t hours = *seconds / 3600;
    // Minutes within the hour: 3723 s gives 1 hour, 2 minutes, 3 seconds, shown "1:02:03"; 42 s
    // has no hours and shows "0:42".
    const int64_t minutes = *seconds / 60 % 60;
    const QString rest = twoDigits(*seconds % 60);
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(twoDigits(minutes), rest);
    return QStringLiteral("%1:%2").arg(minutes).arg(rest);
}

std::optional<int> plainPercent(const QString& progressText)
{
    const QString number = progressText.endsWith(QLatin1Char('%')) ? progressText.chopped(1) : QString();
    // One to three digits before a trailing '%': "37%" gives 37; "100% (not converted)" does not
    // end in '%'; "250%" passes here but is over 100, so gives nothing.
    if (number.isEmpty() || number.size() > 3
        || !std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int percent = number.toInt();
    return percent <= 100 ? std::optional<int>(percent) : std::nullopt;
}

QString progressShown(const TItem& job)
{
    // A queued job's own progress stays as it was, to show again once it
    // leaves the queue.
    if (job.status == kStatusQueued)
        return texts::kQueued;
    // Figures present but no known size: the bytes so far, so 1290000 bytes shows "1.29 Mb".
    if (job.figures && !lengthKnown(job))
        return FmtFileSize(job.bytesDone);
    return job.progressText;
}

QString progressFigures(const TItem& job)
{
    const std::optional<int64_t> left = job.figures ? job.figures->secondsLeft : std::nullopt;
    return progressShown(job) + kJoin + timeLeftText(left);
}

QString figuresDescription(const TItem& job)
{
    const TransferFigures figures = job.figures.value_or(TransferFigures{});
    const QString done = lengthKnown(job)
        ? QStringLiteral("%1 of %2").arg(FmtFileSize(job.bytesDone), FmtFileSize(job.size))
        : QStringLiteral("%1 so far").arg(FmtFileSize(job.bytesDone));
    const QString speed = figures.bytesPerSecond ? speedText(figures.bytesPerSecond)
                                                 : QStringLiteral("speed not known yet");
    const QString shownLeft = timeLeftText(figures.secondsLeft);
    // timeLeftText's "?" becomes words, so negative or 100-hour estimates read as unknown too.
    const QString left = shownLeft == kUnknown ? QStringLiteral("time left unknown") : shownLeft + QStringLiteral(" left");
    return QStringList{done, speed, left}.join(QStringLiteral(", "));
}

}  // namespace lumetta
