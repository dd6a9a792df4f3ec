#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <curl/curl.h>
#include <exception>
#include <functional>

#include "http/http_headers.h"
#include "http/http_options.h"

namespace lumetta::http {

// One libcurl handle set up with what every request of this program uses,
// and the state its callbacks share with the call that runs it. The
// operations in http_client.cpp hook into the final response through the two
// functions below. Lives on one thread, for one transfer.
class CurlRequest {
public:
    // Throws HttpError for options no request can be made with (a bad proxy).
    CurlRequest(const QString& url, const HttpOptions& options);
    ~CurlRequest();
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // At the end of the headers of the final (2xx) response, before any of
    // its body: the length it announces (-1 none, 0 no body). Returning
    // false ends the transfer there, and perform() then returns normally.
    std::function<bool(qint64 announced)> onFinalHeaders;
    // Each piece of the final response's body. May throw HttpError; the
    // transfer then ends and perform() throws it.
    std::function<void(const char* data, size_t size)> onBody;
    // libcurl's progress meter: often while data flows, about once a second
    // while none does. If it throws, the transfer ends and perform() throws it.
    std::function<void()> onTick;

    // libcurl's receive buffer: each read from the connection, and each
    // piece handed to onBody, is at most this large.
    void setReceiveBuffer(long bytes);
    // Asks for the bytes from `first` to `last` ("Range: bytes=first-last"),
    // or to the end when `last` is -1 ("Range: bytes=first-"). A server may
    // still answer 200 with the whole body: onFinalHeaders decides.
    void setRange(qint64 first, qint64 last = -1);

    // Called from onBody: the transfer ends after this piece, on purpose
    // (the caller has what it wants of the body), and is no failure.
    void endTransfer() { endedOnPurpose_ = true; }

    // Runs the transfer; throws HttpError unless it ended well.
    void perform();
    // For a transfer run elsewhere (a TransferGroup): what perform() does
    // once libcurl has given `result`.
    void complete(CURLcode result);
    CURL* easyHandle() const { return handle_; }

    // The Content-Type of the final response, empty when none.
    QByteArray contentType() const;
    // The status and the header lines of the response read last (of the
    // final one inside onFinalHeaders and after perform()).
    long responseCode() const;
    // The final response's head (inside onFinalHeaders), with the length it announces.
    ResponseHead head(qint64 announced) const;

private:
    static size_t headerCallback(char* data, size_t size, size_t count, void* self);
    static size_t writeCallback(char* data, size_t size, size_t count, void* self);
    static int progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    template <typename Value>
    void set(CURLoption option, Value value);
    void configure(const QString& url);
    void applyTrustStore();
    void applyProxy();
    bool stopRequested();
    void noteHeaderLine(const char* data, size_t size);
    [[noreturn]] void throwFailure(CURLcode result) const;

    const HttpOptions& options_;
    CURL* handle_ = nullptr;
    curl_slist* headerLines_ = nullptr;
    curl_slist* connectTo_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    bool inFinalResponse_ = false;
    bool endedOnPurpose_ = false;
    bool stopped_ = false;
    std::exception_ptr callbackFailure_;
    QList<QByteArray> responseHeaders_;
};

}  // namespace lumetta::http
