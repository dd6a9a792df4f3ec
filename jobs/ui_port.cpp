/*
 * Carries functions from worker threads to the receiver's thread through Qt's queued invocation.
 * post hands the function over and returns, while call blocks the worker on a Waiter until the
 * queued function has run or close releases it. Waiters sit in waiting_ under mutex_ so that close
 * can wake every blocked caller at once.
 */
#include "jobs/ui_port.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>

namespace lumetta {

struct UiPort::Waiter {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

// The constructor is private, so make_shared cannot reach it; shared ownership is needed because
// queued functions hold the port through shared_from_this.
std::shared_ptr<UiPort> UiPort::create(QObject* receiver)
{
    return std::shared_ptr<UiPort>(new UiPort(receiver));
}

void UiPort::post(std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    if (closed_)
        return;
    QMetaObject::invokeMethod(
        receiver_,
        [self = shared_from_this(), work = std::move(work)] {
            if (!self->isClosed())
                work();
        },
        Qt::QueuedConnection);
}

bool UiPort::call(std::function<void()> work)
{
    // On the UI thread a queued call could never run while this thread waits for it, so the work
    // runs directly.
    if (QThread::currentThread() == uiThread_) {
        if (isClosed())
            return false;
        work();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        waiting_.push_back(waiter);
        QMetaObject::invokeMethod(
            receiver_,
            [self = shared_from_this(), waiter, work = std::move(work)] {
                if (!self->isClosed())
                    work();
                self->release(waiter);
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(waiter->mutex);
    // The predicate covers spurious wakeups; finished is set either by release after the work ran
    // or by close.
    waiter->done.wait(lock, [&] { return waiter->finished; });
    return !isClosed();
}

void UiPort::release(const std::shared_ptr<Waiter>& waiter)
{
    {
        std::lock_guard lock(mutex_);
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), waiter), waiting_.end());
    }
    std::lock_guard lock(waiter->mutex);
    waiter->finished = true;
    waiter->done.notify_all();
}

void UiPort::close()
{
    std::vector<std::shared_ptr<Waiter>> waiting;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        waiting.swap(waiting_);
    }
    for (const auto& waiter : waiting) {
        std::lock_guard lock(waiter->mutex);
        waiter->finished = true;
        waiter->done.notify_all();
    }
}

bool UiPort::isClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace lumetta
