#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include "http/http_error.h"

// When a download tries again by itself, and how long it waits first.
namespace lumetta::retry {

// Tries after the first one; the waits before them grow from kFirstWait,
// doubling: about 1, 2, 4, 8 and 16 s.
inline constexpr int kRetries = 5;
inline constexpr std::chrono::milliseconds kFirstWait{1000};
// Each wait is longer or shorter by up to this share, so that downloads
// that failed together do not all come back at the same moment.
inline constexpr double kJitter = 0.1;
// A try (or a connection) that took the stream this much further starts
// its count of retries afresh: a long download on a line that drops now and
// then is not given up, while one that fails at the same place every time is.
inline constexpr qint64 kProgressThatRenewsRetries = 1024 * 1024;
// The longest a server's Retry-After makes a download wait.
inline constexpr std::chrono::seconds kLongestServerWait{60};

enum class Remedy {
    Retry,  // a passing fault: the line, the server's load
    Renew,  // the site no longer accepts the stream's address
    GiveUp,
};
Remedy remedyFor(const HttpError& error);

// The wait before retry `retry` (1 to kRetries); `unit`, in [0, 1), places
// it within the jitter.
std::chrono::milliseconds backoff(int retry, double unit);

// How long a Retry-After value asks to wait, read at `now`: whole seconds,
// or until an HTTP date (0 when that is past). Nothing for anything else.
std::optional<std::chrono::seconds> retryAfter(const QByteArray& value, const QDateTime& now);

// The wait before retry `retry` after `error`: the backoff, or what the
// server's Retry-After asks for when that is longer, up to kLongestServerWait.
std::chrono::milliseconds waitBefore(int retry, double unit, const HttpError& error, const QDateTime& now);

// A wait as the row counts it down: whole seconds shown, each for as long
// as it stays; the first takes up what is left beyond whole seconds.
struct CountdownStep {
    int seconds = 0;
    std::chrono::milliseconds lasts{0};
    bool operator==(const CountdownStep&) const = default;
};
QList<CountdownStep> countdown(std::chrono::milliseconds wait);

// The row's text while a download waits: "Retry 2/5 in 4 s".
QString retryText(int retry, int seconds);

}  // namespace lumetta::retry
