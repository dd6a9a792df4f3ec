/*
 * Starts libcurl for the whole process in the constructor and shuts it down in the destructor.
 */
#include "http/http_global.h"

#include <curl/curl.h>
#include <csignal>
#include <stdexcept>
#include <string>

namespace lumetta {

HttpGlobal::HttpGlobal()
{
    std::signal(SIGPIPE, SIG_IGN);
    const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("libcurl could not start: ") + curl_easy_strerror(result));
}

HttpGlobal::~HttpGlobal()
{
    // This must run only after every request has ended, as the header requires.
    curl_global_cleanup();
}

}  // namespace lumetta
