#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace lumetta {

struct TItem;

// What a download reports to, on the UI thread. The job is found again by
// the download's key at that moment; a report whose job is gone, or has been
// started again by a newer download, is dropped.
class DownloadTarget {
public:
    virtual ~DownloadTarget() = default;
    virtual void downloadChanged(uint32_t threadId, const std::function<void(TItem&)>& change) = 0;
    // A message box the download waits on.
    virtual void showDownloadMessage(const QString& text) = 0;
};

}  // namespace lumetta
