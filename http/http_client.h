#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "http/download_sink.h"
#include "http/http_error.h"
#include "http/http_headers.h"
#include "http/http_options.h"

// One GET per call, on a libcurl handle of its own that lives only as long as
// the call: the calls share no state and may run on several threads at once
// (after HttpGlobal is set up). Every request:
// - speaks HTTP and HTTPS only, also after a redirect (a redirect to another
//   scheme fails), follows up to http::kMaxRedirects redirects (a loop fails);
// - keeps cookies for the length of the call (a cookie set by a redirect is
//   sent to the next hop);
// - checks the server's certificate and name against the system's trusted
//   certificates, or only against the PEM bundle named by the SSL_CERT_FILE
//   environment variable when that is set;
// - fails when a connection is not made within options.connectTimeout or when
//   no byte arrives for options.stallTime; nothing caps a whole transfer;
// - fails with HttpError, whose message is meant for a person, for an error
//   status of the final response (4xx, 5xx, or a 3xx that cannot be followed).
// A request is never sent through a proxy unless options.proxy enables one.
namespace lumetta::http {

// The body of the final response as text, decoded by the charset of its
// Content-Type (UTF-8 when none is named or the name is unknown); bytes that
// do not decode become U+FFFD. A body beyond options.maxPageBytes fails with
// Kind::TooLarge.
QString getText(const QString& url, const HttpOptions& options);

// A stream as a probe finds it, without reading any of its body: the
// transfer ends at the end of the final response's headers.
struct ProbedStream {
    QString url;  // the address probed
    // The body length announced: -1 when none is (e.g. a chunked body); 0 for
    // a response without a body (204, 304, Content-Length: 0).
    qint64 size = -1;
    QString validator;  // streamValidator of the response; empty when none
};
ProbedStream probe(const QString& url, const HttpOptions& options);

struct DownloadProgress {
    // Once, at the end of the final response's headers, before any body
    // byte. It may throw HttpError to refuse the body: the transfer ends
    // there and download() throws it.
    std::function<void(const ResponseHead& head)> workBegin;
    // After every piece of the body the sink took: the bytes received so far.
    std::function<void(qint64 received)> work;
    // Often while data flows and about once a second while none does, so that
    // a caller that shows work events only now and then can catch up.
    std::function<void()> tick;
};

struct DownloadResult {
    qint64 announced = -1;  // as given to workBegin
    qint64 received = 0;    // bytes the sink took
};

// Where a download picks up a stream it has part of: the bytes from `from`
// on, as long as the stream still has `validator` (If-Range; none is sent
// when it is empty). A server may answer with the whole stream instead
// (200); workBegin sees which.
struct ResumePoint {
    qint64 from = 0;
    QString validator;
};

// Streams the body of the final response into the sink as it arrives.
// Callbacks run on the calling thread, inside the call; they must not throw
// (if they do, the transfer ends and the exception comes out of download).
// Failures: Kind::Stopped for options.stop, Kind::LocalWrite when the sink
// fails (its errorString in the message), Kind::Network for a body shorter
// than announced or a connection lost mid-body. A body LONGER than announced
// is not an error: exactly the announced bytes reach the sink, the surplus is
// dropped, and the call succeeds with received == announced. The sink has
// then taken the file as announced, which is what the caller keeps.
DownloadResult download(const QString& url, const HttpOptions& options, DownloadSink& sink,
                        const DownloadProgress& progress = {}, const ResumePoint& resume = {});

}  // namespace lumetta::http
