#include "http/http_client.h"

#include "http/curl_request.h"
#include "http/http_text.h"

namespace lumetta::http {

namespace {

// What the curl command line uses too.
constexpr long kDownloadBufferBytes = 100 * 1024;

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 4);
}

}  // namespace

QString getText(const QString& url, const HttpOptions& options)
{
    CurlRequest request(url, options);
    QByteArray body;
    request.onBody = [&body, &options](const char* data, size_t size) {
        if (body.size() + qint64(size) > options.maxPageBytes) {
            throw HttpError(HttpError::Kind::TooLarge,
                            QStringLiteral("The page is larger than %1 MB").arg(megabytes(options.maxPageBytes)));
        }
        body.append(data, qsizetype(size));
    };
    request.perform();
    return decodeBody(body, request.contentType());
}

qint64 probeSize(const QString& url, const HttpOptions& options)
{
    CurlRequest request(url, options);
    qint64 size = -1;
    request.onFinalHeaders = [&size](qint64 announced) {
        size = announced;
        return false;
    };
    request.perform();
    return size;
}

DownloadResult download(const QString& url, const HttpOptions& options, DownloadSink& sink,
                        const DownloadProgress& progress)
{
    CurlRequest request(url, options);
    // Larger reads than libcurl's 16 KiB: fewer calls into the kernel and
    // into the sink for a body that may run to gigabytes.
    request.setReceiveBuffer(kDownloadBufferBytes);
    DownloadResult result;
    request.onFinalHeaders = [&result, &progress](qint64 announced) {
        result.announced = announced;
        if (progress.workBegin)
            progress.workBegin(announced);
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
