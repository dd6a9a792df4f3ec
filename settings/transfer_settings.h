#pragma once

#include <QtGlobal>

#include "download/connection_tuner.h"

namespace lumetta {

class SettingsStore;

// How the downloads use the line, as the user set it in the download
// settings. Every value has a "none" that is also what a missing or
// unusable stored value gives.
struct TransferSettings {
    static constexpr int kAutoConnections = 0;
    static constexpr int kMaxConnections = ConnectionTuner::kMostConnections;
    static constexpr int kNoLimit = 0;
    static constexpr int kMaxDownloadsAtOnce = 10;
    // The speed limit in KiB/s. Below the least one a download would be
    // held in steps of a whole received piece, not to an even pace.
    static constexpr int kLeastSpeedLimit = 16;
    static constexpr int kMostSpeedLimit = 1024 * 1024;

    int connections = kAutoConnections;  // per download; Auto, or 1 to kMaxConnections
    int downloadsAtOnce = kNoLimit;      // running at one time; none, or 1 to kMaxDownloadsAtOnce
    int speedLimit = kNoLimit;           // KiB/s for all downloads together

    // The speed limit as the downloads count it; 0: none.
    qint64 speedLimitBytesPerSecond() const { return qint64(speedLimit) * 1024; }

    bool operator==(const TransferSettings&) const = default;
};

// A speed limit as it may be used: none stays none, one below the least is
// raised to it, one above the most comes down to it.
int usableSpeedLimit(int kib);

// The stored values; one that is missing, no number or out of its range
// gives its "none". Throws SettingsError for a value that is not plain text.
TransferSettings readTransferSettings(const SettingsStore& store);

}  // namespace lumetta
