#pragma once

#include <QString>
#include <functional>

namespace lumetta {

struct TItem;

// What a grab reports to, on the UI thread. Every report carries the number
// of its grab, so that a grab that was stopped reaches neither a later job
// nor a later grab.
class GrabTarget {
public:
    virtual ~GrabTarget() = default;
    // A change to the job being grabbed (always the newest job).
    virtual void grabChanged(int grabNumber, const std::function<void(TItem&)>& change) = 0;
    // The grab's last report.
    virtual void grabFinished(int grabNumber) = 0;
    // A failure box; the grab waits until it is dismissed.
    virtual void showGrabError(const QString& text) = 0;
};

}  // namespace lumetta
