#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <mutex>

namespace lumetta {

// The total speed limit that all downloads share: a token bucket that every
// download tells the bytes it has just taken, and that says how long it must
// wait before it takes more. Nobody waits inside it: the download sleeps the
// time it is told, so that a Stop (or a changed limit) can cut the wait
// short. Safe to use from any thread.
//
// The bytes taken form one line: a download waits until the allowance,
// which grows at the limit's rate, has reached the end of its own bytes in
// that line. An idle bucket saves at most kBurst of allowance, so a pause
// is not made up by a burst much larger than that.
class RateLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The allowance an idle bucket keeps, as a time at the limit's rate.
    static constexpr std::chrono::milliseconds kBurst{250};

    explicit RateLimiter(Clock clock = &std::chrono::steady_clock::now);

    // Bytes a second all downloads together may take; 0: no limit. Applies
    // at once, also to the waits under way.
    void setLimit(qint64 bytesPerSecond);
    qint64 limit() const;

    // Counts `bytes` just taken by a download; what comes back is where
    // they end in the line, for waitFor.
    qint64 take(qint64 bytes);
    // How long the download whose bytes end at `mark` waits from now; zero
    // once it may go on. Asked again during a wait, it follows a changed limit.
    std::chrono::nanoseconds waitFor(qint64 mark);

private:
    void refill(std::chrono::steady_clock::time_point now);

    Clock clock_;
    mutable std::mutex mutex_;
    qint64 limit_ = 0;
    // Every byte taken, and how far the allowance has grown, as positions in
    // the one line; the allowance stays at most a burst ahead of the bytes.
    qint64 taken_ = 0;
    double allowed_ = 0;
    std::chrono::steady_clock::time_point refilledAt_;
};

}  // namespace lumetta
