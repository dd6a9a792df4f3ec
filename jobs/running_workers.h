#pragma once

#include <atomic>

namespace lumetta {

// How many worker threads (grabs, downloads) are still running, so that the
// program knows at its end whether it may unwind or must leave at once.
class RunningWorkers {
public:
    // Held by a worker for as long as it runs.
    class Ticket {
    public:
        explicit Ticket(RunningWorkers& owner) : owner_(&owner) { owner_->count_.fetch_add(1); }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket() { owner_->count_.fetch_sub(1); }

    private:
        RunningWorkers* owner_;
    };

    int running() const { return count_.load(); }

private:
    std::atomic<int> count_{0};
};

}  // namespace lumetta
