#pragma once

#include <QThread>
#include <atomic>
#include <memory>

#include "download/http_options.h"
#include "jobs/running_workers.h"

namespace lumetta {

class GrabTarget;
class UiPort;

// The primary site's user agent for video pages.
inline const QString kPageUserAgent =
    QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:19.0) Gecko/20100101 Firefox/19.0");
// The raw cookie line every page request carries, sent as written.
QString pageCookieLine();
// The address the page is requested from: the link, over https when it says
// http. The site answers plain http with a redirect to its https page, and
// libcurl keeps a raw cookie line to the first host and port, so the cookie
// would not reach the page.
QString pageAddress(const QString& link);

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
