#pragma once

#include <QList>
#include <chrono>
#include <curl/curl.h>

namespace lumetta::http {

class CurlRequest;

// Several requests run side by side on the calling thread, on one libcurl
// multi handle: each gets a connection of its own (no two share one, not
// even over HTTP/2, so that a server that limits every connection sees them
// as several). The requests' callbacks run inside step().
class TransferGroup {
public:
    // Throws HttpError when libcurl cannot make one.
    TransferGroup();
    ~TransferGroup();
    TransferGroup(const TransferGroup&) = delete;
    TransferGroup& operator=(const TransferGroup&) = delete;

    // The request starts with the next step; it must stay until it has
    // ended or is removed.
    void add(CurlRequest& request);
    // Ends the request's transfer at once, if it is still under way.
    void remove(CurlRequest& request);

    struct Ended {
        CurlRequest* request = nullptr;
        CURLcode result = CURLE_OK;  // for CurlRequest::complete
    };
    // Waits at most `wait` for any transfer to be ready, moves all of them on
    // as far as they go without waiting, and gives those that have ended
    // (they are out of the group).
    QList<Ended> step(std::chrono::milliseconds wait);

private:
    CURLM* multi_ = nullptr;
};

}  // namespace lumetta::http
