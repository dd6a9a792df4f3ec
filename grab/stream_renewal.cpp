/*
 * Fetches the page anew under the page request options, cuts out the stream address and probes it
 * under the plain ones.
 */
#include "grab/stream_renewal.h"

#include "grab/page_cutter.h"
#include "grab/page_request.h"
#include "intake/ascii_text.h"

namespace lumetta {

std::optional<http::ProbedStream> regrabStream(const QString& link, const HttpOptions& http)
{
    try {
        const QString page = http::getText(pageAddress(trimBlanksAndControls(link)), pageRequestOptions(http));
        const QString address = cutStreamAddress(page);
        if (!namesAHost(address))
            return std::nullopt;
        return http::probe(address, http);
    } catch (const HttpError&) {
        // Any HttpError, from fetch or probe, becomes nothing.
        return std::nullopt;
    }
}

}  // namespace lumetta
