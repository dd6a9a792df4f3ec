#include "download/resume_rules.h"

#include "http/http_headers.h"

namespace lumetta {

namespace {

// A 206 that carries the stream from `from` to its end, no more, no less,
// and says nothing that makes it another stream than the file's.
bool fitsTheFile(const http::ResponseHead& head, qint64 from, qint64 knownTotal, const QString& validator)
{
    if (!head.range)
        return false;
    const http::ContentRange& range = *head.range;
    const qint64 partLength = range.last - range.first + 1;
    return range.first == from
        && (range.total < 0 || range.last == range.total - 1)
        && (range.total < 0 || knownTotal < 0 || range.total == knownTotal)
        && (head.announced < 0 || head.announced == partLength)
        && (validator.isEmpty() || head.validator.isEmpty() || head.validator == validator);
}

}  // namespace

BodyUse useOfBody(const http::ResponseHead& head, qint64 from, qint64 knownTotal, const QString& validator)
{
    if (head.status != 206)
        return BodyUse::Restart;
    // Asked for the whole stream, a part from its first byte to its end is
    // the whole, whatever length and version were known before.
    if (from == 0)
        return fitsTheFile(head, 0, -1, {}) ? BodyUse::Append : BodyUse::Refuse;
    return fitsTheFile(head, from, knownTotal, validator) ? BodyUse::Append : BodyUse::Refuse;
}

PartUse useOfPart(const http::ResponseHead& head, qint64 first, qint64 last, qint64 total, const QString& validator)
{
    if (head.status != 206)
        return PartUse::NoRanges;
    if (!head.range)
        return PartUse::Refuse;
    const http::ContentRange& range = *head.range;
    const bool fits = range.first == first && range.last == last && range.total == total
        && (head.announced < 0 || head.announced == last - first + 1)
        && (validator.isEmpty() || head.validator.isEmpty() || head.validator == validator);
    return fits ? PartUse::Take : PartUse::Refuse;
}

bool holdsWholeStream(qint64 fileSize, qint64 knownTotal, qint64 bytesDone, bool downloaded)
{
    if (knownTotal > 0)
        return fileSize == knownTotal && (downloaded || bytesDone == knownTotal);
    return downloaded;
}

bool completeAfterUnsatisfiableRange(qint64 fileSize, qint64 knownTotal, const HttpError& error)
{
    const std::optional<http::ContentRange> range =
        http::parseContentRange(http::headerValue(error.responseHeaders(), "Content-Range"));
    const qint64 total = range && range->total >= 0 ? range->total : knownTotal;
    return fileSize > 0 && fileSize == total;
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace lumetta
