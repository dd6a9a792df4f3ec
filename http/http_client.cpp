/*
 * Runs each of the three calls on a CurlRequest of its own, and the calls differ only in the
 * callbacks set before perform(). getText gathers the body in memory under a size cap, probe stops
 * at the final headers, and download streams the body into a sink. An HttpError thrown by a
 * callback comes out of perform().
 */
#include "http/http_client.h"

#include "http/curl_request.h"
#include "http/http_text.h"

namespace lumetta::http {

namespace {

QString megabytes(qint64 bytes)
{
    // Binary megabytes with four significant digits: 5242880 bytes gives 5, and 1500000 gives
    // 1.431.
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 4);
}

}  // namespace

QString getText(const QString& url, const HttpOptions& options)
{
    CurlRequest request(url, options);
    QByteArray body;
    request.onBody = [&body, &options](const char* data, size_t size) {
        // The check comes before appending, so the body never exceeds the cap, and a piece that
        // would cross it fails the whole call.
        if (body.size() + qint64(size) > options.maxPageBytes) {
            throw HttpError(HttpError::Kind::TooLarge,
                            QStringLiteral("The page is larger than %1 MB").arg(megabytes(options.maxPageBytes)));
        }
        body.append(data, qsizetype(size));
    };
    request.perform();
    return decodeBody(body, request.contentType());
}

ProbedStream probe(const QString& url, const HttpOptions& options)
{
    CurlRequest request(url, options);
    ProbedStream stream;
    stream.url = url;
    request.onFinalHeaders = [&stream, &request](qint64 announced) {
        stream.size = announced;
        stream.validator = request.head(announced).validator;
        // Returning false ends the transfer before any body byte, and perform() still returns
        // normally.
        return false;
    };
    request.perform();
    return stream;
}

DownloadResult download(const QString& url, const HttpOptions& options, DownloadSink& sink,
                        const DownloadProgress& progress, const ResumePoint& resume)
{
    HttpOptions ranged = options;
    // Without a validator only Range is sent, so the partial answer does not depend on the stream
    // being unchanged.
    if (resume.from > 0 && !resume.validator.isEmpty())
        ranged.headerLines.append(QStringLiteral("If-Range: ") + resume.validator);
    CurlRequest request(url, ranged);
    request.setReceiveBuffer(kDownloadBufferBytes);
    if (resume.from > 0)
        request.setRange(resume.from);
    DownloadResult result;
    request.onFinalHeaders = [&result, &progress, &request](qint64 announced) {
        result.announced = announced;
        if (progress.workBegin)
            progress.workBegin(request.head(announced));
        return true;
    };
    request.onBody = [&result, &sink, &progress](const char* data, size_t size) {
        if (!sink.write(data, qint64(size))) {
            throw HttpError(HttpError::Kind::LocalWrite,
                            QStringLiteral("Could not write the downloaded data: %1").arg(sink.errorString()));
        }
        result.received += qint64(size);
        if (progress.work)
            progress.work(result.received);
    };
    if (progress.tick)
        request.onTick = progress.tick;
    request.perform();
    return result;
}

}  // namespace lumetta::http
