// When a download tries again by itself and how long it waits: no clock and
// no network, only the rules.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "download/retry_policy.h"
#include "support/qt_printers.h"

namespace lumetta::retry {

// Declared in lumetta::retry, beside CountdownStep, so that googletest finds it by
// argument-dependent lookup when it prints a failed countdown comparison. It shows the second on
// display and how long that step lasts.
void PrintTo(const CountdownStep& step, std::ostream* out)
{
    *out << step.seconds << " s for " << step.lasts.count() << " ms";
}

namespace {

using namespace std::chrono_literals;
using Kind = HttpError::Kind;

// Every failure carries the same message text. Status 0 and no headers are the defaults, so only
// the HTTP and proxy cases set a status.
HttpError failure(Kind kind, int curlCode, long status = 0, QList<QByteArray> headers = {})
{
    return HttpError(kind, QStringLiteral("failure"), curlCode, status, std::move(headers));
}

// Readable names for Remedy, so that a failed EXPECT_STREQ shows which remedy came back.
const char* nameOf(Remedy remedy)
{
    switch (remedy) {
    case Remedy::Retry: return "retry";
    case Remedy::Renew: return "renew";
    case Remedy::GiveUp: return "give up";
    }
    return "?";
}

// Network faults that can pass are retried, but redirect faults give up. Among statuses, 408, 429
// and the 5xx codes except 501 are retried, while 403, 404 and 410 renew the address. TLS failures
// always give up. A proxy that cannot be reached is retried, but the same curl code with a 407
// gives up, so the status is checked as well as the code.
TEST(RetryRemedy, PassingFaultsAreRetriedARefusedAddressRenewedTheRestGivenUp)
{
    struct Case {
        const char* name;
        HttpError error;
        Remedy remedy;
    };
    const Case cases[] = {
        {"connection reset", failure(Kind::Network, CURLE_RECV_ERROR), Remedy::Retry},
        {"send failed", failure(Kind::Network, CURLE_SEND_ERROR), Remedy::Retry},
        {"body cut short", failure(Kind::Network, CURLE_PARTIAL_FILE), Remedy::Retry},
        {"stall or connect time-out", failure(Kind::Network, CURLE_OPERATION_TIMEDOUT), Remedy::Retry},
        {"connect refused", failure(Kind::Network, CURLE_COULDNT_CONNECT), Remedy::Retry},
        {"host not resolved", failure(Kind::Network, CURLE_COULDNT_RESOLVE_HOST), Remedy::Retry},
        {"empty reply", failure(Kind::Network, CURLE_GOT_NOTHING), Remedy::Retry},
        {"redirect loop", failure(Kind::Network, CURLE_TOO_MANY_REDIRECTS), Remedy::GiveUp},
        {"redirect to ftp", failure(Kind::Network, CURLE_UNSUPPORTED_PROTOCOL), Remedy::GiveUp},
        {"408", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 408), Remedy::Retry},
        {"429", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 429), Remedy::Retry},
        {"500", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 500), Remedy::Retry},
        {"502", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 502), Remedy::Retry},
        {"503", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 503), Remedy::Retry},
        {"504", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 504), Remedy::Retry},
        {"403", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 403), Remedy::Renew},
        {"404", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 404), Remedy::Renew},
        {"410", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 410), Remedy::Renew},
        {"400", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 400), Remedy::GiveUp},
        {"401", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 401), Remedy::GiveUp},
        {"416", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 416), Remedy::GiveUp},
        {"501", failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 501), Remedy::GiveUp},
        {"redirect without a target", failure(Kind::HttpStatus, 0, 302), Remedy::GiveUp},
        {"certificate not trusted", failure(Kind::Tls, CURLE_PEER_FAILED_VERIFICATION), Remedy::GiveUp},
        {"handshake failed", failure(Kind::Tls, CURLE_SSL_CONNECT_ERROR), Remedy::GiveUp},
        {"proxy unreachable", failure(Kind::Proxy, CURLE_COULDNT_CONNECT), Remedy::Retry},
        {"proxy login refused", failure(Kind::Proxy, CURLE_COULDNT_CONNECT, 407), Remedy::GiveUp},
        {"proxy port no number", failure(Kind::Proxy, 0), Remedy::GiveUp},
        {"disk full", failure(Kind::LocalWrite, 0), Remedy::GiveUp},
        {"page too large", failure(Kind::TooLarge, 0), Remedy::GiveUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(nameOf(remedyFor(c.error)), nameOf(c.remedy));
    }
}

// backoff doubles from 1000 ms for each retry and is spread by the second argument, from 0.9 times
// the nominal wait at 0.0 to 1.1 times near 1.0, with 0.5 giving the nominal wait itself. For
// example, retry 3 gives 4000 ms, within 3600 to 4400 ms. The nominal table holds five waits, so
// the loop relies on kRetries being at most 5.
TEST(RetryWait, DoublesFromASecondWithinATenthEitherWay)
{
    const std::chrono::milliseconds nominal[] = {1000ms, 2000ms, 4000ms, 8000ms, 16000ms};
    for (int retry = 1; retry <= kRetries; ++retry) {
        SCOPED_TRACE(retry);
        const auto middle = nominal[retry - 1];
        EXPECT_EQ(backoff(retry, 0.5), middle);
        EXPECT_EQ(backoff(retry, 0.0), middle * 9 / 10);
        EXPECT_EQ(backoff(retry, 0.999999), middle * 11 / 10);
    }
}

// A value may be whole seconds, with blanks around it, or a date in either of two HTTP forms,
// measured from now. A date already past gives 0 s, and a huge number is held to 86400 s.
// Negative, fractional, worded and empty values give no wait at all.
TEST(RetryAfterValue, IsSecondsOrADate)
{
    // A fixed now makes the date cases exact: 12:00:30 on the same day gives 30 s.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    struct Case {
        const char* value;
        std::optional<std::chrono::seconds> wait;
    };
    const Case cases[] = {
        {"7", 7s},
        {" 0 ", 0s},
        {"120", 120s},
        {"99999999999", 86400s},  // far beyond anything waited for
        {"Sun, 01 Mar 2026 12:00:30 GMT", 30s},
        {"Sunday, 01-Mar-26 12:01:00 GMT", 60s},
        {"Sun, 01 Mar 2026 11:00:00 GMT", 0s},  // already past
        {"-3", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<std::chrono::seconds> wait = retryAfter(c.value, now);
        // ASSERT leaves the test when only one side has a value, so the dereference of c.wait
        // below never reaches an empty optional.
        ASSERT_EQ(wait.has_value(), c.wait.has_value());
        if (wait) {
            EXPECT_EQ(wait->count(), c.wait->count());
        }
    }
}

// The wait is the larger of the retry's own backoff and the server's Retry-After, held to 60 s.
// For example, retry 4 waits its own 8000 ms over a Retry-After of 1 s, and 3600 s becomes 60000
// ms. An unreadable value leaves the own wait, 2000 ms at retry 2.
TEST(RetryWait, HonoursTheServersRetryAfterUpToAMinute)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    const auto overloaded = [](const QByteArray& retryAfter) {
        return failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 503, {"Retry-After: " + retryAfter});
    };
    struct Case {
        const char* name;
        int retry;
        HttpError error;
        std::chrono::milliseconds wait;
    };
    const Case cases[] = {
        {"no Retry-After", 3, failure(Kind::HttpStatus, CURLE_HTTP_RETURNED_ERROR, 503), 4000ms},
        {"longer than the own wait", 1, overloaded("7"), 7000ms},
        {"shorter than the own wait", 4, overloaded("1"), 8000ms},
        {"beyond a minute", 1, overloaded("3600"), 60000ms},
        {"a date", 1, overloaded("Sun, 01 Mar 2026 12:00:20 GMT"), 20000ms},
        {"unreadable", 2, overloaded("later"), 2000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(waitBefore(c.retry, 0.5, c.error, now).count(), c.wait.count());
    }
}

// The steps together last exactly the wait. The first step takes the part beyond whole seconds,
// shown rounded up, and each later step is one full second. So 2200 ms shows 2 for 1200 ms and
// then 1 for 1000 ms, and a zero wait gives no steps.
TEST(RetryCountdown, ShowsWholeSecondsAndTakesTheWholeWait)
{
    struct Case {
        std::chrono::milliseconds wait;
        QList<CountdownStep> steps;
    };
    const Case cases[] = {
        {0ms, {}},
        {400ms, {{1, 400ms}}},
        {1000ms, {{1, 1000ms}}},
        {1900ms, {{2, 900ms}, {1, 1000ms}}},
        {2200ms, {{2, 1200ms}, {1, 1000ms}}},
        {4000ms, {{4, 1000ms}, {3, 1000ms}, {2, 1000ms}, {1, 1000ms}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait.count());
        EXPECT_EQ(countdown(c.wait), c.steps);
    }
    // retryText gets the retry's number and the seconds shown, and the text gives the total number
    // of retries after the slash.
    EXPECT_EQ(retryText(2, 4), QStringLiteral("Retry 2/5 in 4 s"));
}

}  // namespace
}  // namespace lumetta::retry
