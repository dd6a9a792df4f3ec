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
    firstLook_ = -1;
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
        // What the added connection brought, in connections' worth of the
        // rate before it.
        const auto brought = [&](double rate) { return (rate - before_) / (before_ / before); };
        if (firstLook_ < 0 && brought(bytesPerSecond) > 0 && brought(bytesPerSecond) < kShareThatClearlyPays) {
            firstLook_ = bytesPerSecond;
            return;
        }
        // After a second look, both windows count alike.
        if (firstLook_ >= 0)
            bytesPerSecond = (std::exchange(firstLook_, -1) + bytesPerSecond) / 2;
        if (brought(bytesPerSecond) < kShareThatPays) {
            wanted_ = before;
            measuring_ = false;
            return;
        }
        before_ = bytesPerSecond;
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
