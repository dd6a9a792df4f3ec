#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace lumetta {

// The speed of a transfer and the time it has left, smoothed so that neither
// jumps with every burst of the network: the rate over the last few seconds
// (the window) is taken into an exponential average once a step. It reads no
// clock; it is handed the times with the byte counts.
class TransferRate {
public:
    using Time = std::chrono::milliseconds;  // since any fixed origin

    static constexpr Time kWindow{3000};
    static constexpr Time kStep{1000};
    // The share of each new window's rate in the average.
    static constexpr double kNewShare = 0.3;

    // `bytes`: all that the transfer has received by `at`. A count below the
    // last one is a new start: what was learnt so far is dropped. A time
    // before the last one is ignored.
    void add(Time at, int64_t bytes);

    // Bytes a second; unknown until the window has spanned a step. 0 once
    // nothing came in over a whole window.
    std::optional<double> bytesPerSecond() const { return average_; }
    // The whole seconds `remaining` bytes take at that speed (in whole bytes
    // a second), rounded up; unknown while the speed is unknown or 0.
    std::optional<int64_t> secondsLeft(int64_t remaining) const;

private:
    struct Sample {
        Time at;
        int64_t bytes;
    };
    double windowRate() const;

    std::deque<Sample> window_;
    std::optional<double> average_;
    Time lastStep_{0};
};

}  // namespace lumetta
