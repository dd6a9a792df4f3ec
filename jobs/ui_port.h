#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lumetta {

// The one door from worker threads to the UI thread. A worker hands over a
// small function; the UI thread runs it later, in the order posted, and there
// it looks the job up again by its key. Once the window that owns the port is
// going away (close), nothing more runs and every worker waiting on a call is
// released, so no worker is left talking to a window that no longer exists.
class UiPort : public std::enable_shared_from_this<UiPort> {
public:
    // `receiver` lives on the UI thread and outlives every post (or closes the port first).
    static std::shared_ptr<UiPort> create(QObject* receiver);

    // Runs `work` on the UI thread later; dropped once the port is closed.
    void post(std::function<void()> work);
    // Runs `work` on the UI thread and returns when it has run (for a message
    // box the worker waits on). Returns false when the port closed first.
    // From the UI thread itself `work` runs at once.
    bool call(std::function<void()> work);
    // UI thread: nothing posted runs any more; waiting callers return.
    void close();
    bool isClosed() const;

private:
    struct Waiter;
    explicit UiPort(QObject* receiver) : receiver_(receiver), uiThread_(receiver->thread()) {}
    void release(const std::shared_ptr<Waiter>& waiter);

    QObject* receiver_;
    QThread* const uiThread_;
    mutable std::mutex mutex_;
    bool closed_ = false;
    std::vector<std::shared_ptr<Waiter>> waiting_;
};

}  // namespace lumetta
