#pragma once

#include <QThread>
#include <atomic>
#include <memory>

#include "download/http_options.h"

namespace lumetta {

class GrabTarget;
class RunningWorkers;
class UiPort;

// The primary site's user agent for video pages.
inline const QString kPageUserAgent =
    QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:19.0) Gecko/20100101 Firefox/19.0");
// The raw cookie line every page request carries, sent as written.
QString pageCookieLine();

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
    RunningWorkers& workers_;
    std::atomic<bool> stop_{false};
};

}  // namespace lumetta
