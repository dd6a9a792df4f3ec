/*
 * Reads the stored settings in a fixed order and pushes each value into a SettingsTarget, using
 * defaults for missing or out-of-range values. A missing or broken file gives the target only the
 * language sentinel and the default folder; the returned outcome tells these two cases apart. A
 * SettingsError thrown by a read stops the load partway, and the values set before it stay in the
 * target.
 */
#include "settings/settings_load.h"

#include "conversion/output_formats.h"
#include "intake/sites.h"
#include "settings/documents_folder.h"
#include "settings/settings_names.h"
#include "settings/settings_store.h"
#include "settings/transfer_settings.h"

namespace lumetta {

LoadOutcome loadSettings(const SettingsStore& store, const QString& defaultFolder,
                         SettingsTarget& target)
{
    const SettingsStore::FileState state = store.state();
    if (state != SettingsStore::FileState::Readable) {
        target.set_language(settings::kLanguageNotSet);
        target.setSaveFolder(defaultFolder);
        return state == SettingsStore::FileState::Missing ? LoadOutcome::FirstRun
                                                          : LoadOutcome::Broken;
    }

    target.set_language(store.readInteger(settings::kLanguage, settings::kLanguageNotSet));

    // The -1 default marks a missing or non-numeric value. For example, "abc" or "-3" both fall to
    // kFormatAvi.
    const int32_t format = store.readInteger(settings::kFormat, -1);
    // A store without "format" was written by some other change first; AVI is
    // then the choice, not the first-run FLV. So it is for an index no list
    // item has.
    target.setFormatIndex(format >= 0 && format < kFormatCount ? format : kFormatAvi);

    const int32_t download = store.readInteger(settings::kDownload, 0);
    // Index 0, a missing value or an out-of-range one leaves the download list as the target
    // already has it.
    if (download > 0 && download < sites::kLabelCount)
        target.setDownloadIndex(download);

    // Only a positive value checks the box; the box is never unchecked here.
    if (store.readInteger(settings::kAuto, 0) > 0)
        target.checkAutostart();

    const QString path = store.readString(settings::kPath);
    if (isExistingFolder(path))
        target.setSaveFolder(path);
    else if (path.isEmpty())
        target.setSaveFolder(defaultFolder);
    else
        target.setStandInSaveFolder(defaultFolder, path);

    // With "proxy" at 0 or missing, loadProxy is not called at all.
    if (store.readInteger(settings::kProxy, 0) > 0) {
        StoredProxy stored;
        stored.server = store.readString(settings::kServer);
        stored.port = store.readString(settings::kPort);
        stored.username = store.readString(settings::kUsername);
        stored.password = store.readString(settings::kPassword);
        target.loadProxy(stored);
    }

    target.loadTransfer(readTransferSettings(store));
    return LoadOutcome::Loaded;
}

}  // namespace lumetta
