/*
 * Sorts a failed request into retry, renew or give up, and works out the wait before each retry
 * and how the row counts it down. remedyFor reads the error's kind, curl code and HTTP status.
 * waitBefore takes the larger of the jittered doubling backoff and the server's Retry-After,
 * capped. countdown cuts that wait into whole-second steps for retryText to show.
 */
#include "download/retry_policy.h"

#include <algorithm>
#include <cmath>
#include <curl/curl.h>

#include "http/http_headers.h"

namespace lumetta::retry {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The line dropped, stalled or could not be made: worth another try.
bool isPassingNetworkFault(int curlCode)
{
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_HTTP2:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        // Any other curl code means giving up.
        return false;
    }
}

Remedy remedyForStatus(long status)
{
    switch (status) {
    case 408:  // Request Timeout
    case 429:  // Too Many Requests
    case 500:
    case 502:
    case 503:
    case 504:
        return Remedy::Retry;
    case 403:
    case 404:
    case 410:
        return Remedy::Renew;
    // Any other status, 4xx or not, means giving up.
    default:
        return Remedy::GiveUp;
    }
}

}  // namespace

Remedy remedyFor(const HttpError& error)
{
    switch (error.kind()) {
    case HttpError::Kind::Network:
        return isPassingNetworkFault(error.curlCode()) ? Remedy::Retry : Remedy::GiveUp;
    case HttpError::Kind::Proxy:
        // An unreachable proxy may come back; one that refuses us will not.
        return isPassingNetworkFault(error.curlCode()) && error.httpStatus() == 0 ? Remedy::Retry
                                                                                 : Remedy::GiveUp;
    case HttpError::Kind::HttpStatus:
        return remedyForStatus(error.httpStatus());
    // These kinds are never retried.
    case HttpError::Kind::Stopped:
    case HttpError::Kind::Tls:
    case HttpError::Kind::LocalWrite:
    case HttpError::Kind::TooLarge:
        break;
    }
    return Remedy::GiveUp;
}

milliseconds backoff(int retry, double unit)
{
    // Retry 3 gives 1000 × 2² = 4000 ms; numbers outside 1 to kRetries are clamped, so retry 9
    // waits as retry 5, 16000 ms.
    const double nominal = double(kFirstWait.count()) * std::ldexp(1.0, std::clamp(retry, 1, kRetries) - 1);
    // A unit of 0 gives 0.9, 0.5 gives 1.0 and 1 gives 1.1, so retry 3 waits 3600 to 4400 ms.
    const double stretch = 1.0 + kJitter * (2.0 * std::clamp(unit, 0.0, 1.0) - 1.0);
    return milliseconds(std::llround(nominal * stretch));
}

std::optional<seconds> retryAfter(const QByteArray& value, const QDateTime& now)
{
    const QByteArray text = value.trimmed();
    bool isNumber = !text.isEmpty();
    // Only plain digits count as seconds; a signed or fractional value falls through to the date
    // parse.
    for (char c : text)
        isNumber = isNumber && c >= '0' && c <= '9';
    if (isNumber) {
        // Anything beyond a day is as good as a day here.
        return seconds(text.size() > 6 ? 86'400 : text.toLongLong());
    }
    const std::optional<QDateTime> date = http::parseHttpDate(text);
    if (!date)
        return std::nullopt;
    // A date already past gives 0.
    return seconds(std::max<qint64>(0, now.secsTo(*date)));
}

milliseconds waitBefore(int retry, double unit, const HttpError& error, const QDateTime& now)
{
    const milliseconds ownWait = backoff(retry, unit);
    const std::optional<seconds> asked =
        retryAfter(http::headerValue(error.responseHeaders(), "Retry-After"), now);
    if (!asked)
        return ownWait;
    // An own wait of 2000 ms with Retry-After 120 gives 60000 ms; Retry-After 1 leaves the 2000
    // ms.
    return std::max<milliseconds>(ownWait, std::min<seconds>(*asked, kLongestServerWait));
}

QList<CountdownStep> countdown(milliseconds wait)
{
    QList<CountdownStep> steps;
    if (wait.count() <= 0)
        return steps;
    constexpr milliseconds kSecond{1000};
    // A wait of 4400 ms shows 4 for 1400 ms, then 3, 2 and 1 for a second each; 4600 ms shows 5
    // for 600 ms first; 300 ms shows 1 for 300 ms.
    const int shown = std::max<int>(1, int(std::llround(double(wait.count()) / double(kSecond.count()))));
    steps.append({shown, wait - kSecond * (shown - 1)});
    for (int left = shown - 1; left >= 1; --left)
        steps.append({left, kSecond});
    return steps;
}

QString retryText(int retry, int seconds)
{
    // The total after the slash is always kRetries.
    return QStringLiteral("Retry %1/%2 in %3 s").arg(retry).arg(kRetries).arg(seconds);
}

}  // namespace lumetta::retry
