#pragma once

#include <QThread>
#include <atomic>
#include <memory>

#include "download/http_options.h"
#include "jobs/running_workers.h"

namespace lumetta {

class GrabTarget;
class UiPort;

// Turns a freshly added link of the primary site into a filled job: fetches
// the page, cuts the title, the like percentage and the view count out of
// it, picks the best stream and learns its size without downloading it.
// It never touches the job itself: every result goes to the UI thread
// through the port, tagged with the grab's number.
class TLumettaGrabThread : public QThread {
    Q_OBJECT
public:
    struct Setup {
        int grabNumber = 0;
        QString link;
        // The page and the probe request start from these (proxy included).
        HttpOptions http;
    };

    TLumettaGrabThread(Setup setup, std::shared_ptr<UiPort> port, GrabTarget* target,
                       RunningWorkers& workers);

    // Asks the grab to end: a request under way ends too, without a failure box.
    void requestStop();

protected:
    void run() override;

private:
    void Execute();
    void report(std::function<void(struct TItem&)> change);
    void showError(const QString& text);
    bool stopped() const { return stop_.load(); }

    Setup setup_;
    std::shared_ptr<UiPort> port_;
    GrabTarget* target_;
    // A grab counts as running until its object is gone (it deletes itself
    // once finished), so that whoever waits for the count to reach 0 knows
    // that nothing of it is left.
    RunningWorkers::Ticket ticket_;
    std::atomic<bool> stop_{false};
};

}  // namespace lumetta
