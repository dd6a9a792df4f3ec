/*
 * Runs many CurlRequest transfers on one multi handle. add hands a request's easy handle to it,
 * and step polls and performs. step then collects the finished handles, takes them out, and
 * returns each one with its result code.
 */
#include "http/transfer_group.h"

#include "http/curl_request.h"
#include "http/http_error.h"

namespace lumetta::http {

namespace {

[[noreturn]] void throwMultiFailure(CURLMcode code)
{
    throw HttpError(HttpError::Kind::Network,
                    QStringLiteral("Could not run the transfers: %1").arg(QString::fromUtf8(curl_multi_strerror(code))));
}

}  // namespace

TransferGroup::TransferGroup() : multi_(curl_multi_init())
{
    if (multi_ == nullptr)
        throw HttpError(HttpError::Kind::Network, QStringLiteral("Could not set up the transfers"));
    // Turning off pipelining and multiplexing is what gives every request its own connection.
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, long(CURLPIPE_NOTHING));
}

TransferGroup::~TransferGroup()
{
    curl_multi_cleanup(multi_);
}

void TransferGroup::add(CurlRequest& request)
{
    const CURLMcode code = curl_multi_add_handle(multi_, request.easyHandle());
    if (code != CURLM_OK)
        throwMultiFailure(code);
}

void TransferGroup::remove(CurlRequest& request)
{
    curl_multi_remove_handle(multi_, request.easyHandle());
}

QList<TransferGroup::Ended> TransferGroup::step(std::chrono::milliseconds wait)
{
    // perform runs only after a successful poll; a failure of either throws as a Network error.
    CURLMcode code = curl_multi_poll(multi_, nullptr, 0, int(wait.count()), nullptr);
    int running = 0;
    if (code == CURLM_OK)
        code = curl_multi_perform(multi_, &running);
    if (code != CURLM_OK)
        throwMultiFailure(code);
    QList<Ended> ended;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlRequest* request = nullptr;
        // The CurlRequest is read back from the handle's private pointer, so every handle that is
        // added must carry its own request there.
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        ended.append({request, message->data.result});
        // Removing the finished handle here is what takes it out of the group before step returns
        // it.
        curl_multi_remove_handle(multi_, message->easy_handle);
    }
    return ended;
}

}  // namespace lumetta::http
