#include "jobs/transfer_rate.h"

#include <algorithm>
#include <cmath>

namespace lumetta {

void TransferRate::add(Time at, int64_t bytes)
{
    if (!window_.empty() && bytes < window_.back().bytes)
        *this = TransferRate();
    if (!window_.empty() && at < window_.back().at)
        return;
    window_.push_back({at, bytes});
    // The oldest sample kept is the last one at or before the window's
    // start, so that the window spans all of it.
    while (window_.size() > 2 && window_[1].at <= at - kWindow)
        window_.pop_front();

    const Time span = at - window_.front().at;
    if (span < kStep || (average_ && at - lastStep_ < kStep))
        return;
    lastStep_ = at;
    const double rate = windowRate();
    // A first figure, a stall, and the first bytes after a stall are taken
    // as they are: an average of them would be neither.
    if (!average_ || rate == 0.0 || *average_ == 0.0)
        average_ = rate;
    else
        average_ = kNewShare * rate + (1.0 - kNewShare) * *average_;
}

double TransferRate::windowRate() const
{
    const Sample& first = window_.front();
    const Sample& last = window_.back();
    const double seconds = std::chrono::duration<double>(last.at - first.at).count();
    return double(last.bytes - first.bytes) / seconds;
}

std::optional<int64_t> TransferRate::secondsLeft(int64_t remaining) const
{
    // In whole bytes a second, so that an even rate gives even seconds.
    const int64_t perSecond = average_ ? std::llround(*average_) : 0;
    if (perSecond <= 0)
        return std::nullopt;
    return (std::max<int64_t>(remaining, 0) + perSecond - 1) / perSecond;
}

}  // namespace lumetta
