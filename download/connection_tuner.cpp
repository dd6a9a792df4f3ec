#include "download/connection_tuner.h"

#include <algorithm>
#include <utility>

namespace lumetta {

ConnectionTuner::ConnectionTuner(int fixed) : fixed_(std::clamp(fixed, 0, kMostConnections))
{
    restart();
}

void ConnectionTuner::restart()
{
    wanted_ = std::min(fixed_ > 0 ? fixed_ : 1, cap_);
    measuring_ = fixed_ == 0 && cap_ > 1;
    lookedTwice_ = false;
    before_ = -1;
}

void ConnectionTuner::measured(double bytesPerSecond, double bytesLeft)
{
    if (!measuring_ || bytesPerSecond <= 0)
        return;
    if (before_ < 0) {
        // One connection's rate: the mark the first added one must beat.
        before_ = bytesPerSecond;
    } else {
        const int before = wanted_ - 1;
        const double paying = before_ * (1.0 + kShareThatPays / before);
        if (bytesPerSecond < paying) {
            // A rate that grew a little may be a noisy window: one more look.
            if (bytesPerSecond > before_ && !std::exchange(lookedTwice_, true))
                return;
            wanted_ = before;
            measuring_ = false;
            return;
        }
        before_ = bytesPerSecond;
        lookedTwice_ = false;
    }
    if (wanted_ >= cap_ || bytesLeft < bytesPerSecond * kSecondsWorthAdding) {
        measuring_ = false;
        return;
    }
    ++wanted_;
}

void ConnectionTuner::capAt(int running)
{
    cap_ = std::clamp(running, 1, cap_);
    if (wanted_ > cap_) {
        wanted_ = cap_;
        measuring_ = false;
    }
}

}  // namespace lumetta
