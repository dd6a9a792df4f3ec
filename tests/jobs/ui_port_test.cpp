/*
 * Checks UiPort from a worker std::thread against a QObject receiver that lives on the test's own
 * thread. post queues work that later runs on the receiver's thread, in posting order. call blocks
 * the worker until its work has run and then returns true. close discards queued work, wakes a
 * waiting call with false, and makes later posts and calls do nothing. Queued work only runs while
 * QTRY_ macros or processEvents spin the test thread's event loop.
 */
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "jobs/ui_port.h"

namespace lumetta {
namespace {

TEST(UiPort, PostsRunOnTheUiThreadInOrder)
{
    QObject receiver;
    auto port = UiPort::create(&receiver);
    QList<int> seen;
    std::atomic<bool> allOnUi{true};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            // i is captured by value, because the loop variable is gone by the time the queued
            // closure runs.
            port->post([&, i] {
                // Every run folds into one flag, so a single run off the receiver's thread leaves
                // it false for good.
                allOnUi = allOnUi && QThread::currentThread() == receiver.thread();
                seen.append(i);
            });
        }
    });
    // The worker is joined before any events run, so all 100 posts must have been queued without
    // blocking it.
    worker.join();
    QTRY_COMPARE(seen.size(), 100);
    EXPECT_TRUE(allOnUi);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(UiPort, ACallWaitsForTheUiThread)
{
    QObject receiver;
    auto port = UiPort::create(&receiver);
    std::atomic<int> value{0};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // call blocks here until QTRY_VERIFY below spins the event loop; after that the worker
        // must see the value the UI thread wrote.
        EXPECT_TRUE(port->call([&] { value = 42; }));
        EXPECT_EQ(value.load(), 42);
        returned = true;
    });
    QTRY_VERIFY(returned.load());
    worker.join();
}

TEST(UiPort, ClosingDropsWhatIsPendingAndReleasesWaitingWorkers)
{
    auto receiver = std::make_unique<QObject>();
    auto port = UiPort::create(receiver.get());
    std::atomic<bool> ran{false};
    port->post([&] { ran = true; });

    std::atomic<bool> callReturned{false};
    std::atomic<bool> callResult{true};
    std::thread worker([&] {
        callResult = port->call([&] { ran = true; });
        callReturned = true;
    });
    // The call is queued while the UI thread is busy elsewhere; then the window goes away.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // close comes while the call is still queued and before the receiver is destroyed; it must
    // release the blocked worker, or join would never return.
    port->close();
    receiver.reset();
    worker.join();
    EXPECT_TRUE(callReturned.load());
    EXPECT_FALSE(callResult.load());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());
    // Posting to a closed port is harmless.
    port->post([&] { ran = true; });
    EXPECT_FALSE(port->call([&] { ran = true; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());
}

}  // namespace
}  // namespace lumetta
