#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Reading the response headers that a resumed download depends on.
namespace lumetta::http {

// The value of the first of `lines` ("Name: value") named `name`, compared
// without case, with blanks around it trimmed; null when there is none.
QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name);

// A Content-Range value. "bytes 100-199/1000" is the part from 100 to 199 of
// 1000 bytes; the whole is -1 for "bytes 100-199/*". The form a 416 answer
// sends, "bytes */1000", has first and last -1.
struct ContentRange {
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1;
    bool operator==(const ContentRange&) const = default;
};
// Nothing for any other unit than bytes, a malformed value, or a part that
// ends before it starts or beyond the whole.
std::optional<ContentRange> parseContentRange(const QByteArray& value);

// What tells one version of a stream from the next: its ETag, unless that
// is weak (a weak one may not be sent in If-Range), else its Last-Modified;
// empty when it has neither. Sent back as written, it is an If-Range value.
QString streamValidator(const QByteArray& etag, const QByteArray& lastModified);

// The head of the final response of a download, before any of its body.
struct ResponseHead {
    long status = 0;
    // This body's length: -1 when none is announced (e.g. a chunked body), 0
    // for a response without a body.
    qint64 announced = -1;
    std::optional<ContentRange> range;  // what part of the stream a 206 sends
    QString validator;                  // streamValidator of the response
};
// The head made of a final response's status, announced length and header lines.
ResponseHead responseHead(long status, qint64 announced, const QList<QByteArray>& headerLines);

// An HTTP date in any of the three forms HTTP allows
// ("Sun, 06 Nov 1994 08:49:37 GMT" and the two obsolete ones).
std::optional<QDateTime> parseHttpDate(const QByteArray& text);

}  // namespace lumetta::http
