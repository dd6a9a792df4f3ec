/*
 * Turns the stored download settings into a TransferSettings, with each out-of-range value dropped
 * to its "none", and moves a typed speed limit onto the usable range.
 */
#include "settings/transfer_settings.h"

#include <algorithm>

#include "settings/settings_names.h"
#include "settings/settings_store.h"

namespace lumetta {

namespace {

// The stored integer when it lies in [least, most], else `none`.
int readInRange(const SettingsStore& store, const QString& name, int least, int most, int none)
{
    // The store's fallback passes the same range test as a stored value, so `none` comes back
    // whether the test passes or fails.
    const int32_t value = store.readInteger(name, none);
    return value >= least && value <= most ? value : none;
}

}  // namespace

int usableSpeedLimit(int kib)
{
    // Zero and negatives mean no limit. For example, -5 gives 0, 8 is raised to 16, and 2,000,000
    // comes down to 1,048,576.
    if (kib <= TransferSettings::kNoLimit)
        return TransferSettings::kNoLimit;
    return std::clamp(kib, TransferSettings::kLeastSpeedLimit, TransferSettings::kMostSpeedLimit);
}

TransferSettings readTransferSettings(const SettingsStore& store)
{
    TransferSettings settings;
    // A stored 0 lies outside [1, kMaxConnections], so it gives Auto, just as a missing value
    // does.
    settings.connections = readInRange(store, settings::kConnections, 1, TransferSettings::kMaxConnections,
                                       TransferSettings::kAutoConnections);
    settings.downloadsAtOnce = readInRange(store, settings::kDownloadsAtOnce, 1,
                                           TransferSettings::kMaxDownloadsAtOnce, TransferSettings::kNoLimit);
    settings.speedLimit = readInRange(store, settings::kSpeedLimit, TransferSettings::kLeastSpeedLimit,
                                      TransferSettings::kMostSpeedLimit, TransferSettings::kNoLimit);
    return settings;
}

}  // namespace lumetta
