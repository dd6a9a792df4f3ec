/*
 * Reads raw "Name: value" header lines and turns them into what a resumed download checks: the
 * range a 206 answer carries, the validator to send back in If-Range, and dates. responseHead ties
 * these together for one final response. It calls headerValue for each header it needs, and
 * parseContentRange only on status 206.
 */
#include "http/http_headers.h"

#include <curl/curl.h>

namespace lumetta::http {

namespace {

// A run of decimal digits only, as a byte count; nothing for anything else.
std::optional<qint64> byteCount(const QByteArray& text)
{
    // Eighteen digits at most, so the count always fits in a qint64, whose limit is about 9.2 ×
    // 10^18. A sign, a blank or any other character is refused below.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

}  // namespace

QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name)
{
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // The colon must sit right after the name, so "ETag" matches "etag: x" but neither
        // "ETag-X: x" nor "ETag : x".
        if (colon == name.size() && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

std::optional<ContentRange> parseContentRange(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    const QByteArray unit = "bytes ";
    if (!text.startsWith(unit))
        return std::nullopt;
    const QByteArray spec = text.mid(unit.size()).trimmed();
    const qsizetype slash = spec.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArray part = spec.left(slash);
    const QByteArray whole = spec.mid(slash + 1);

    ContentRange range;
    if (whole != "*") {
        const std::optional<qint64> total = byteCount(whole);
        if (!total)
            return std::nullopt;
        range.total = *total;
    }
    if (part == "*")
        return range.total >= 0 ? std::optional(range) : std::nullopt;
    const qsizetype dash = part.indexOf('-');
    const std::optional<qint64> first = byteCount(part.left(dash));
    // Without a dash, last stays empty, so "bytes 100/1000" is refused.
    const std::optional<qint64> last = dash < 0 ? std::nullopt : byteCount(part.mid(dash + 1));
    // For "bytes 100-199/1000", first is 100 and last is 199, which is below the total of 1000, so
    // it passes. "bytes 100-1000/1000" fails because last reaches the total, and "bytes
    // 200-100/1000" fails because it ends before it starts.
    if (!first || !last || *last < *first || (range.total >= 0 && *last >= range.total))
        return std::nullopt;
    range.first = *first;
    range.last = *last;
    return range;
}

QString streamValidator(const QByteArray& etag, const QByteArray& lastModified)
{
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return QString::fromLatin1(etag);
    return QString::fromLatin1(lastModified);
}

ResponseHead responseHead(long status, qint64 announced, const QList<QByteArray>& headerLines)
{
    ResponseHead head;
    head.status = status;
    head.announced = announced;
    if (status == 206)
        head.range = parseContentRange(headerValue(headerLines, "Content-Range"));
    head.validator = streamValidator(headerValue(headerLines, "ETag"), headerValue(headerLines, "Last-Modified"));
    return head;
}

std::optional<QDateTime> parseHttpDate(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const time_t seconds = curl_getdate(trimmed.constData(), nullptr);
    if (seconds < 0)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

}  // namespace lumetta::http
