#include "download/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace lumetta {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

// Bytes at `rate` a second over `time`; multiplied first, so that whole
// figures stay exact.
double bytesOver(std::chrono::nanoseconds time, qint64 rate)
{
    return double(rate) * double(time.count()) / kNanosecondsPerSecond;
}

}  // namespace

RateLimiter::RateLimiter(Clock clock) : clock_(std::move(clock)), refilledAt_(clock_()) {}

void RateLimiter::refill(std::chrono::steady_clock::time_point now)
{
    if (limit_ > 0) {
        const auto elapsed = now > refilledAt_ ? now - refilledAt_ : std::chrono::nanoseconds(0);
        allowed_ = std::min(allowed_ + bytesOver(elapsed, limit_), double(taken_) + bytesOver(kBurst, limit_));
    }
    refilledAt_ = std::max(refilledAt_, now);
}

void RateLimiter::setLimit(qint64 bytesPerSecond)
{
    const std::lock_guard lock(mutex_);
    // What the old limit allowed up to now stays allowed; the rest of every
    // wait is paid at the new rate.
    refill(clock_());
    if (limit_ == 0)
        allowed_ = double(taken_);  // switched on: nothing saved up from before
    limit_ = std::max<qint64>(bytesPerSecond, 0);
    refill(refilledAt_);
}

qint64 RateLimiter::limit() const
{
    const std::lock_guard lock(mutex_);
    return limit_;
}

qint64 RateLimiter::take(qint64 bytes)
{
    const std::lock_guard lock(mutex_);
    refill(clock_());
    taken_ += std::max<qint64>(bytes, 0);
    return taken_;
}

std::chrono::nanoseconds RateLimiter::waitFor(qint64 mark)
{
    const std::lock_guard lock(mutex_);
    if (limit_ == 0)
        return {};
    refill(clock_());
    const double owed = double(mark) - allowed_;
    if (owed <= 0)
        return {};
    return std::chrono::nanoseconds(qint64(std::ceil(owed * kNanosecondsPerSecond / double(limit_))));
}

}  // namespace lumetta
