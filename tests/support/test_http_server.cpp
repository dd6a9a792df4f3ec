/*
 * A scripted HTTP/HTTPS server for tests. Each accepted connection is read for one request head,
 * matched to a route by path, and answered according to a TestResponse. The routes, the per-path
 * answer counters, the request log and the per-path sent-byte totals sit behind mutex_, because
 * each connection runs on its own thread. answer builds the status line and headers and uses
 * partFor to pick the whole body or a range. It then sends the body in pieces, applying pacing,
 * stalls, resets and the chosen framing. Generated bodies come from patternBytes, so any offset
 * can be produced on its own.
 */
#include "support/test_http_server.h"

#include <optional>
#include <sys/socket.h>

#include "support/test_certificates.h"

namespace lumetta::test {

namespace {

// Sending in pieces lets the loop check the stall and reset marks and the pacing between writes.
constexpr qint64 kPiece = 64 * 1024;
// Smaller pieces for a connection held to a rate, so that it flows evenly.
constexpr qint64 kPacedPiece = 16 * 1024;

// Codes outside this list get the placeholder phrase "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

}  // namespace

// Trimming also removes the \r of each CRLF. The request line is split on single spaces into
// method and target. Every later non-empty line is kept as given, so header() can search it.
ReceivedRequest parseRequestHead(const QByteArray& head)
{
    ReceivedRequest request;
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    const QList<QByteArray> first = lines.value(0).split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            request.headerLines.append(lines.at(i));
    }
    return request;
}

// Accepts only "bytes=first-" and "bytes=first-last". For example, "bytes=100-" gives {100, -1}
// and "bytes=100-199" gives {100, 199}. The result is nullopt for a list such as "0-1,5-6" (three
// parts), for the suffix form "bytes=-500" (its empty first part fails toLongLong), and for a last
// below the first.
std::optional<AskedRange> askedRange(const ReceivedRequest& request)
{
    const QByteArray range = request.header("Range");
    if (!range.startsWith("bytes="))
        return std::nullopt;
    const QList<QByteArray> ends = range.mid(6).split('-');
    bool firstOk = false;
    // Starts true because an open end never calls toLongLong.
    bool lastOk = true;
    const AskedRange asked{ends.value(0).toLongLong(&firstOk), ends.value(1).isEmpty() ? -1 : ends.value(1).toLongLong(&lastOk)};
    if (ends.size() != 2 || !firstOk || !lastOk || (asked.last >= 0 && asked.last < asked.first))
        return std::nullopt;
    return asked;
}

namespace {

// What of the body one request gets: all of it, a part from `offset`, or
// nothing (416).
struct Part {
    int status = 200;
    qint64 offset = 0;
    qint64 length = 0;
    QByteArray contentRange;
};

// Only a 200 response that supports ranges and has a parsable Range header is cut. Anything else
// sends the whole body with the response's own status.
Part partFor(const ReceivedRequest& request, const TestResponse& response)
{
    const qint64 size = response.bodySize();
    const Part whole{response.status, 0, size, {}};
    const std::optional<AskedRange> asked = askedRange(request);
    if (response.status != 200 || response.ranges == TestResponse::Ranges::Ignored || !asked)
        return whole;
    const QByteArray ifRange = request.header("If-Range");
    // An absent If-Range counts as a match. A present one must equal the set ETag or Last-Modified
    // byte for byte. Otherwise the whole body goes out, unless the mode is IfRangeIgnored.
    const bool sameVersion = ifRange.isEmpty() || (!response.etag.isEmpty() && ifRange == response.etag)
        || (!response.lastModified.isEmpty() && ifRange == response.lastModified);
    if (!sameVersion && response.ranges != TestResponse::Ranges::IfRangeIgnored)
        return whole;
    if (asked->first >= size)
        return {416, 0, 0, "bytes */" + QByteArray::number(size)};
    // Misplaced starts at half the asked offset but labels the part truthfully. Asking for "600-"
    // of 1000 bytes gives offset 300, length 700 and "bytes 300-999/1000".
    const qint64 start = response.ranges == TestResponse::Ranges::Misplaced ? asked->first / 2 : asked->first;
    // The last byte is clamped to the body, so "bytes=100-5000" of 1000 bytes ends at 999.
    const qint64 last = asked->last < 0 ? size - 1 : std::min(asked->last, size - 1);
    return {206, start, last - start + 1,
            "bytes " + QByteArray::number(start) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size)};
}

// The first stall or reset mark at or after `from`, or the end of the body.
qint64 nextStop(const TestResponse& response, qint64 size, qint64 sent)
{
    // The caller passes sent + 1, so a mark equal to the current position, which the loop has
    // already handled, is skipped. An unset mark of -1 is never at or after a value of at least 1.
    qint64 stop = size;
    for (qint64 mark : {response.stallAfter, response.resetAfter}) {
        if (mark >= sent && mark < stop)
            stop = mark;
    }
    return stop;
}

}  // namespace

// Each byte depends only on its absolute offset. A part written from offset 300 therefore equals
// bytes 300 onward of the whole body. quint64 keeps the shifts well defined.
QByteArray patternBytes(qint64 offset, qint64 count)
{
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i) {
        const quint64 at = quint64(offset + i);
        bytes[qsizetype(i)] = char((at * 131 + (at >> 8) * 7 + (at >> 20)) & 0xff);
    }
    return bytes;
}

TestResponse TestResponse::text(const QByteArray& body, const QByteArray& contentType)
{
    TestResponse response;
    response.headers.append("Content-Type: " + contentType);
    response.body = body;
    return response;
}

TestResponse TestResponse::redirect(const QByteArray& location, int status)
{
    TestResponse response;
    response.status = status;
    response.headers.append("Location: " + location);
    response.body = "moved";
    return response;
}

// The body is generated, with no Content-Type set, and the stall falls after pauseAfter body
// bytes.
TestResponse TestResponse::pausing(qint64 size, qint64 pauseAfter, std::chrono::milliseconds pause)
{
    TestResponse response;
    response.generatedSize = size;
    response.stallAfter = pauseAfter;
    response.stallFor = pause;
    return response;
}

// Matches the lower-cased name plus a colon as a prefix, so "Range" does not match a "Range-X:"
// line. Returns the trimmed value of the first match, or a default QByteArray when none matches.
QByteArray ReceivedRequest::header(const QByteArray& name) const
{
    const QByteArray prefix = name.toLower() + ':';
    for (const QByteArray& line : headerLines) {
        if (line.toLower().startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

// In Http mode tls_ stays null, and connections then run without TLS. The acceptor starts last
// because connections can arrive as soon as it runs, and by then tls_ must be set.
TestHttpServer::TestHttpServer(Mode mode, int port) : mode_(mode), acceptor_(port)
{
    const TestCertificates& certificates = testCertificates();
    if (mode_ == Mode::Https)
        tls_ = newServerTls(certificates.server.certificate, certificates.server.key);
    else if (mode_ == Mode::HttpsUntrusted)
        tls_ = newServerTls(certificates.untrusted.certificate, certificates.untrusted.key);
    acceptor_.start(tls_, [this](ServerConnection& connection) { serve(connection); });
}

// stop() joins every worker, so the SSL context is freed only after no connection uses it.
TestHttpServer::~TestHttpServer()
{
    acceptor_.stop();
    SSL_CTX_free(tls_);
}

void TestHttpServer::route(const QByteArray& path, const TestResponse& response)
{
    route(path, QList<TestResponse>{response});
}

// Replacing a route resets its counter, so the next request for the path gets inTurn[0].
void TestHttpServer::route(const QByteArray& path, const QList<TestResponse>& inTurn)
{
    std::lock_guard lock(mutex_);
    routes_.insert(path, inTurn);
    answered_.remove(path);
}

QString TestHttpServer::url(const QByteArray& path) const
{
    const QString scheme = mode_ == Mode::Http ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(QString::fromUtf8(path));
}

// The entry gives the host and port first, then the address and port to reach in their place.
QString TestHttpServer::connectToEntry() const
{
    return QStringLiteral("www.lumetta.com:443:127.0.0.1:%1").arg(port());
}

QList<ReceivedRequest> TestHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Compares the target up to any '?', so "/file?x=1" counts for "/file". It works on a copy taken
// under the lock.
QList<ReceivedRequest> TestHttpServer::requestsFor(const QByteArray& path) const
{
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : requests()) {
        if (request.target.split('?').first() == path)
            found.append(request);
    }
    return found;
}

qint64 TestHttpServer::bodyBytesSent(const QByteArray& path) const
{
    std::lock_guard lock(mutex_);
    return sent_.value(path, 0);
}

void TestHttpServer::serve(ServerConnection& connection)
{
    // A failed TLS handshake or an empty head ends the connection before anything is logged.
    if (!connection.handshake())
        return;
    const QByteArray head = connection.readHead();
    if (head.isEmpty())
        return;
    const ReceivedRequest request = parseRequestHead(head);
    const QByteArray path = request.target.split('?').first();
    TestResponse response = TestResponse::text("no such page");
    response.status = 404;
    {
        std::lock_guard lock(mutex_);
        requests_.append(request);
        if (routes_.contains(path)) {
            const QList<TestResponse>& inTurn = routes_[path];
            // answered_[path]++ gives this request's index for the path. min clamps it to the last
            // response, so with two responses the third and later requests get the second.
            response = inTurn.at(std::min<qsizetype>(answered_[path]++, inTurn.size() - 1));
        }
    }
    // Answering runs outside the lock, since stalls, pauses and pacing can block for a long time.
    answer(connection, path, request, response);
}

void TestHttpServer::answer(ServerConnection& connection, const QByteArray& path, const ReceivedRequest& request,
                            const TestResponse& response)
{
    // The head is abandoned if, during the delay, the client sends data or hangs up, poll fails,
    // or the server stops.
    if (response.delayHeaders.count() > 0 && connection.waitForPeerToLeave(response.delayHeaders, acceptor_.wake()))
        return;
    const Part part = partFor(request, response);
    const qint64 size = part.length;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(part.status) + ' ' + reasonPhrase(part.status) + "\r\n";
    for (const QByteArray& line : response.headers)
        head += line + "\r\n";
    if (!response.etag.isEmpty())
        head += "ETag: " + response.etag + "\r\n";
    if (!response.lastModified.isEmpty())
        head += "Last-Modified: " + response.lastModified + "\r\n";
    if (!part.contentRange.isEmpty())
        head += "Content-Range: " + part.contentRange + "\r\n";
    // The announced length applies only when the status is the response's own. A 206 or 416
    // carries the real part length.
    const qint64 announced = response.announcedLength >= 0 && part.status == response.status ? response.announcedLength : size;
    if (response.framing == TestResponse::Framing::ContentLength)
        head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    else if (response.framing == TestResponse::Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    // One request per connection, and close-delimited framing relies on the close to end the body.
    head += "Connection: close\r\n\r\n";
    if (!connection.writeAll(head))
        return;

    const bool chunked = response.framing == TestResponse::Framing::Chunked;
    const ConnectionPace pace(response.bytesPerSecond);
    const qint64 pieceSize = pace.limited() ? kPacedPiece : kPiece;
    qint64 sent = 0;
    for (;;) {
        // The marks are checked at the top of each pass, before the end test. A mark equal to the
        // bytes sent so far therefore fires before the next piece, including a mark equal to the
        // body size. resetAfter 0 resets before any body byte.
        if (sent == response.resetAfter) {
            connection.reset();
            return;
        }
        // The loop goes on only if the whole stall passed with no activity from the client and no
        // stop.
        if (sent == response.stallAfter && connection.waitForPeerToLeave(response.stallFor, acceptor_.wake()))
            return;
        if (sent >= size)
            break;
        if (!pace.waitTurn(connection, sent, acceptor_.wake()))
            return;
        // Pieces end at the next mark. With stallAfter 5000 and kPiece 65536, the first piece is
        // 5000 bytes, so the stall begins exactly there.
        const qint64 count = std::min(pieceSize, nextStop(response, size, sent + 1) - sent);
        // The offset is into the whole body, so a part from 300 reads body bytes from 300 onward.
        const qint64 at = part.offset + sent;
        const QByteArray piece = response.generatedSize >= 0 ? patternBytes(at, count)
                                                             : response.body.mid(qsizetype(at), qsizetype(count));
        // The chunk size is written in hex, so a 4096-byte piece is preceded by "1000".
        const QByteArray framed = chunked ? QByteArray::number(count, 16) + "\r\n" + piece + "\r\n" : piece;
        if (!connection.writeAll(framed))
            return;
        sent += count;
        // Counted only after a complete write, so a piece whose write failed is not included.
        countSent(path, count);
        // There is no interval wait after the final piece.
        if (response.pieceInterval.count() > 0 && sent < size
            && connection.waitForPeerToLeave(response.pieceInterval, acceptor_.wake()))
            return;
    }
    // The terminating zero chunk is not sent when the loop returned early.
    if (chunked)
        connection.writeAll("0\r\n\r\n");
}

void TestHttpServer::countSent(const QByteArray& path, qint64 bytes)
{
    std::lock_guard lock(mutex_);
    sent_[path] += bytes;
}

}  // namespace lumetta::test
