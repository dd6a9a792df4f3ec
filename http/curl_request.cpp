#include "http/curl_request.h"

#include <algorithm>
#include <sys/socket.h>

#include "http/http_error.h"

namespace lumetta::http {

namespace {

constexpr char kWebProtocols[] = "http,https";
// "No byte for stallTime" in libcurl's terms: below 1 byte a second, averaged
// over that many seconds.
constexpr long kStallBytesPerSecond = 1;

// Opened close-on-exec in the same call, so that a converter started on
// another thread can never inherit a download's connection.
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address)
{
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

bool isBlankLine(const char* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\r' && data[i] != '\n')
            return false;
    }
    return true;
}

bool isTlsFailure(CURLcode result)
{
    switch (result) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return true;
    default:
        return false;
    }
}

curl_slist* toList(const QStringList& lines)
{
    curl_slist* list = nullptr;
    for (const QString& line : lines) {
        curl_slist* grown = curl_slist_append(list, line.toUtf8().constData());
        if (grown == nullptr) {
            curl_slist_free_all(list);
            throw HttpError(HttpError::Kind::Network, QStringLiteral("Out of memory"));
        }
        list = grown;
    }
    return list;
}

}  // namespace

CurlRequest::CurlRequest(const QString& url, const HttpOptions& options) : options_(options)
{
    handle_ = curl_easy_init();
    if (handle_ == nullptr)
        throw HttpError(HttpError::Kind::Network, QStringLiteral("Could not set up an HTTP request"));
    try {
        configure(url);
    } catch (...) {
        curl_slist_free_all(headerLines_);
        curl_slist_free_all(connectTo_);
        curl_easy_cleanup(handle_);
        throw;
    }
}

CurlRequest::~CurlRequest()
{
    curl_easy_cleanup(handle_);
    curl_slist_free_all(headerLines_);
    curl_slist_free_all(connectTo_);
}

template <typename Value>
void CurlRequest::set(CURLoption option, Value value)
{
    const CURLcode result = curl_easy_setopt(handle_, option, value);
    if (result != CURLE_OK) {
        throw HttpError(HttpError::Kind::Network,
                        QStringLiteral("Could not set up an HTTP request: %1")
                            .arg(QString::fromUtf8(curl_easy_strerror(result))),
                        result);
    }
}

void CurlRequest::configure(const QString& url)
{
    set(CURLOPT_ERRORBUFFER, errorBuffer_);
    set(CURLOPT_PRIVATE, this);  // how a TransferGroup finds the request of a handle
    set(CURLOPT_URL, url.toUtf8().constData());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, kWebProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_COOKIEFILE, "");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    applyTrustStore();
    set(CURLOPT_CONNECTTIMEOUT_MS, long(options_.connectTimeout.count()));
    set(CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
    // 0 would switch the check off, and a stalled server would hang the call.
    set(CURLOPT_LOW_SPEED_TIME, std::max(1L, long(options_.stallTime.count())));
    set(CURLOPT_OPENSOCKETFUNCTION, openSocket);
    set(CURLOPT_HEADERFUNCTION, headerCallback);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, writeCallback);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, progressCallback);
    set(CURLOPT_XFERINFODATA, this);
    if (!options_.userAgent.isEmpty())
        set(CURLOPT_USERAGENT, options_.userAgent.toUtf8().constData());
    if (!options_.headerLines.isEmpty()) {
        headerLines_ = toList(options_.headerLines);
        set(CURLOPT_HTTPHEADER, headerLines_);
    }
    if (!options_.connectTo.isEmpty()) {
        connectTo_ = toList(options_.connectTo);
        set(CURLOPT_CONNECT_TO, connectTo_);
    }
    applyProxy();
}

void CurlRequest::applyTrustStore()
{
    // The variable OpenSSL itself honours; here it replaces the system's
    // store rather than adding to it, so a test CA is all that is trusted.
    const QByteArray bundle = qgetenv("SSL_CERT_FILE");
    if (bundle.isEmpty())
        return;
    set(CURLOPT_CAINFO, bundle.constData());
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
}

void CurlRequest::applyProxy()
{
    const ProxySettings& proxy = options_.proxy;
    if (!proxy.enabled) {
        // Not even the environment's http_proxy/https_proxy: a request takes
        // a proxy only when the user set one in the program.
        set(CURLOPT_PROXY, "");
        return;
    }
    set(CURLOPT_PROXY, proxyUrl(proxy).constData());
    set(CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    // The user's proxy is used for every host, whatever no_proxy says.
    set(CURLOPT_NOPROXY, "");
    // The CONNECT answer of an HTTPS tunnel is no response of the server.
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!proxy.username.isEmpty()) {
        set(CURLOPT_PROXYUSERNAME, proxy.username.toUtf8().constData());
        set(CURLOPT_PROXYPASSWORD, proxy.password.toUtf8().constData());
    }
}

void CurlRequest::setReceiveBuffer(long bytes)
{
    set(CURLOPT_BUFFERSIZE, bytes);
}

void CurlRequest::setRange(qint64 first, qint64 last)
{
    // Not CURLOPT_RESUME_FROM_LARGE: with it libcurl fails on a 200, which
    // is a good answer here (the server sends the whole stream instead).
    const QByteArray range = QByteArray::number(first) + '-' + (last >= 0 ? QByteArray::number(last) : QByteArray());
    set(CURLOPT_RANGE, range.constData());
}

bool CurlRequest::stopRequested()
{
    if (options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed))
        stopped_ = true;
    return stopped_;
}

long CurlRequest::responseCode() const
{
    long code = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

ResponseHead CurlRequest::head(qint64 announced) const
{
    return responseHead(responseCode(), announced, responseHeaders_);
}

QByteArray CurlRequest::contentType() const
{
    const char* type = nullptr;
    curl_easy_getinfo(handle_, CURLINFO_CONTENT_TYPE, &type);
    return type != nullptr ? QByteArray(type) : QByteArray();
}

void CurlRequest::noteHeaderLine(const char* data, size_t size)
{
    // A status line begins the next response of a redirect chain.
    if (size >= 5 && qstrncmp(data, "HTTP/", 5) == 0)
        responseHeaders_.clear();
    else
        responseHeaders_.append(QByteArray(data, qsizetype(size)).trimmed());
}

size_t CurlRequest::headerCallback(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<CurlRequest*>(self);
    const size_t bytes = size * count;
    if (request->stopRequested())
        return 0;
    if (!isBlankLine(data, bytes)) {
        request->noteHeaderLine(data, bytes);
        return bytes;
    }
    // The callback sees every response of a redirect chain and the interim
    // 1xx ones; error statuses are ended by libcurl itself. A 2xx is final.
    const long code = request->responseCode();
    if (code < 200 || code > 299)
        return bytes;
    request->inFinalResponse_ = true;
    curl_off_t announced = -1;
    curl_easy_getinfo(request->handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (code == 204 || code == 304)
        announced = 0;
    try {
        if (request->onFinalHeaders && !request->onFinalHeaders(qint64(announced))) {
            request->endedOnPurpose_ = true;
            return 0;
        }
    } catch (...) {
        request->callbackFailure_ = std::current_exception();
        return 0;
    }
    return bytes;
}

size_t CurlRequest::writeCallback(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<CurlRequest*>(self);
    const size_t bytes = size * count;
    if (request->stopRequested())
        return 0;
    // The body of a response that is not a 2xx (a redirect without a
    // target) is no content of the URL; perform() reports its status.
    if (!request->inFinalResponse_)
        return bytes;
    try {
        if (request->onBody)
            request->onBody(data, bytes);
    } catch (...) {
        request->callbackFailure_ = std::current_exception();
        return 0;
    }
    return request->endedOnPurpose_ ? 0 : bytes;
}

int CurlRequest::progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* request = static_cast<CurlRequest*>(self);
    if (request->stopRequested())
        return 1;
    if (request->onTick) {
        try {
            request->onTick();
        } catch (...) {
            request->callbackFailure_ = std::current_exception();
            return 1;
        }
    }
    return 0;
}

void CurlRequest::perform()
{
    if (stopRequested())
        throw HttpError(HttpError::Kind::Stopped, QStringLiteral("The request was stopped"));
    complete(curl_easy_perform(handle_));
}

void CurlRequest::complete(CURLcode result)
{
    if (callbackFailure_)
        std::rethrow_exception(callbackFailure_);
    if (stopped_)
        throw HttpError(HttpError::Kind::Stopped, QStringLiteral("The request was stopped"), result);
    if (endedOnPurpose_ && result == CURLE_WRITE_ERROR)
        return;
    if (result != CURLE_OK)
        throwFailure(result);
    if (!inFinalResponse_) {
        const long code = responseCode();
        throw HttpError(HttpError::Kind::HttpStatus,
                        QStringLiteral("The requested URL returned error: %1").arg(code), 0, code,
                        responseHeaders_);
    }
}

void CurlRequest::throwFailure(CURLcode result) const
{
    QString detail = QString::fromUtf8(errorBuffer_).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(result));

    // libcurl's own text for a refused login is "HTTP response code said
    // error", which does not say whose response it was.
    long connectCode = 0;
    curl_easy_getinfo(handle_, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (connectCode == 407) {
        throw HttpError(HttpError::Kind::Proxy,
                        QStringLiteral("The proxy refused the user name or password (407 Proxy Authentication Required)"),
                        result, connectCode);
    }
    if (connectCode >= 300) {
        throw HttpError(HttpError::Kind::Proxy,
                        QStringLiteral("The proxy refused the connection (%1)").arg(connectCode), result, connectCode);
    }
    if (options_.proxy.enabled && (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_PROXY))
        throw HttpError(HttpError::Kind::Proxy, QStringLiteral("Could not reach the proxy: %1").arg(detail), result);
    if (result == CURLE_HTTP_RETURNED_ERROR)
        throw HttpError(HttpError::Kind::HttpStatus, detail, result, responseCode(), responseHeaders_);
    if (isTlsFailure(result))
        throw HttpError(HttpError::Kind::Tls, detail, result);
    throw HttpError(HttpError::Kind::Network, detail, result, responseCode(), responseHeaders_);
}

}  // namespace lumetta::http
