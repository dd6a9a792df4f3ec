#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>

#include "support/test_socket.h"

namespace lumetta::test {

// The bytes of a generated body, offset by offset; any range can be made
// without the ones before it, so a test can check a large download.
QByteArray patternBytes(qint64 offset, qint64 count);

// What the server answers on one path.
struct TestResponse {
    enum class Framing {
        ContentLength,   // "Content-Length: announcedLength or the real length"
        Chunked,         // "Transfer-Encoding: chunked"
        CloseDelimited,  // no length: the body ends when the connection does
    };

    int status = 200;
    // Extra header lines as sent, e.g. "Content-Type: text/html; charset=utf-8".
    QList<QByteArray> headers;
    QByteArray body;
    // >= 0: instead of `body`, this many patternBytes, made while sending.
    qint64 generatedSize = -1;
    Framing framing = Framing::ContentLength;
    // >= 0: the Content-Length sent, whatever the body's real length.
    qint64 announcedLength = -1;
    // Wait this long (or until the client leaves) before the status line.
    std::chrono::milliseconds delayHeaders{0};
    // >= 0: after this many body bytes, send nothing for stallFor, or until
    // the client leaves (then send nothing more).
    qint64 stallAfter = -1;
    std::chrono::milliseconds stallFor{0};
    // >= 0: after this many body bytes, reset the connection.
    qint64 resetAfter = -1;

    // Validators, sent when set (e.g. "\"v1\"" and "Sun, 06 Nov 1994 08:49:37 GMT").
    QByteArray etag;
    QByteArray lastModified;
    // How a 200 answers "Range: bytes=N-". Honoured: 206 with the bytes from
    // N (416 when N is at or past the end), unless an If-Range names neither
    // validator (then the whole body with 200).
    enum class Ranges {
        Honoured,
        Ignored,         // always the whole body with 200
        IfRangeIgnored,  // the range is honoured whatever If-Range says
        Misplaced,       // a 206 from N / 2, honestly labelled, instead of from N
    };
    Ranges ranges = Ranges::Honoured;

    static TestResponse text(const QByteArray& body, const QByteArray& contentType = "text/html");
    static TestResponse redirect(const QByteArray& location, int status = 302);
    qint64 bodySize() const { return generatedSize >= 0 ? generatedSize : body.size(); }
};

// A request as the server read it.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target;
    QList<QByteArray> headerLines;
    // The value of the first header of that name (case-insensitive), or null.
    QByteArray header(const QByteArray& name) const;
};

// An HTTP/1.1 server on 127.0.0.1 inside the test process, one thread per
// connection, one request per connection. HTTPS by default with the test
// CA's certificate; an unknown path gets 404.
class TestHttpServer {
public:
    enum class Mode { Https, HttpsUntrusted, Http };

    // `port` 0: one the system chooses.
    explicit TestHttpServer(Mode mode = Mode::Https, int port = 0);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Call before requests are made on it.
    void route(const QByteArray& path, const TestResponse& response);
    // The k-th request for `path` gets the k-th response; the last one
    // answers every request after it.
    void route(const QByteArray& path, const QList<TestResponse>& inTurn);

    int port() const { return acceptor_.port(); }
    // "https://127.0.0.1:<port><path>" (http:// in Mode::Http).
    QString url(const QByteArray& path) const;
    // For a URL on www.lumetta.com:443 (HttpOptions::connectTo).
    QString connectToEntry() const;

    QList<ReceivedRequest> requests() const;
    // The requests for `path` (its query left out).
    QList<ReceivedRequest> requestsFor(const QByteArray& path) const;
    // Body bytes handed to the connection for a path, over all its requests
    // (parts and whole bodies alike).
    qint64 bodyBytesSent(const QByteArray& path) const;
    int connectionCount() const { return acceptor_.connectionCount(); }
    // Waits until every connection so far has been answered and closed.
    void waitUntilIdle() const { acceptor_.waitUntilIdle(); }

private:
    void serve(ServerConnection& connection);
    void answer(ServerConnection& connection, const QByteArray& path, const ReceivedRequest& request,
                const TestResponse& response);
    void countSent(const QByteArray& path, qint64 bytes);

    Mode mode_;
    SSL_CTX* tls_ = nullptr;
    mutable std::mutex mutex_;
    QMap<QByteArray, QList<TestResponse>> routes_;
    QMap<QByteArray, int> answered_;
    QList<ReceivedRequest> requests_;
    QMap<QByteArray, qint64> sent_;
    LoopbackAcceptor acceptor_;
};

}  // namespace lumetta::test
