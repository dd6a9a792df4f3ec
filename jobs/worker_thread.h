#pragma once

#include <QThread>
#include <atomic>
#include <memory>

#include "jobs/running_workers.h"
#include "jobs/ui_port.h"

namespace lumetta {

// A worker on a job (a grab, a download): a thread that reaches the UI only
// through its port, stops when asked, and counts itself among the running
// workers for as long as its object exists (it deletes itself once finished),
// so that when the count is down to zero nothing of any worker is left to
// touch the window.
class WorkerThread : public QThread {
public:
    WorkerThread(std::shared_ptr<UiPort> port, RunningWorkers& workers)
        : port_(std::move(port)), ticket_(workers)
    {
    }

    // The worker ends within about a second; a request under way ends too.
    void requestStop()
    {
        stop_ = true;
        requestInterruption();
    }

protected:
    // The worker's body, run on its own thread.
    virtual void Execute() = 0;
    bool stopRequested() const { return stop_.load(); }
    // For the requests the worker makes: they end when a stop is asked.
    const std::atomic<bool>* stopFlag() const { return &stop_; }
    UiPort& port() const { return *port_; }

private:
    void run() final { Execute(); }

    std::shared_ptr<UiPort> port_;
    RunningWorkers::Ticket ticket_;
    std::atomic<bool> stop_{false};
};

}  // namespace lumetta
