#pragma once

#include <memory>
#include <optional>

#include "http/http_options.h"
#include "jobs/worker_thread.h"

namespace lumetta {

class GrabTarget;

// Turns a freshly added link of the primary site into a filled job: fetches
// the page, cuts the title, the like percentage and the view count out of
// it, picks the best stream and learns its size without downloading it.
// It never touches the job itself: every result goes to the UI thread
// through the port, tagged with the grab's number.
class TLumettaGrabThread : public WorkerThread {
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

private:
    void Execute() override;
    void grab();
    // The page's text; nothing when it could not be had (the user is told
    // why) or the grab was stopped meanwhile.
    std::optional<QString> fetchPage(const QString& link);
    void report(std::function<void(struct TItem&)> change);
    void showError(const QString& text);
    bool stopped() const { return stopRequested(); }

    Setup setup_;
    GrabTarget* target_;
};

}  // namespace lumetta
