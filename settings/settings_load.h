#pragma once

#include <QString>
#include <cstdint>

namespace lumetta {

class SettingsStore;
struct TransferSettings;

// The proxy values as stored; empty text for a value that is missing.
struct StoredProxy {
    QString server;
    QString port;
    QString username;
    QString password;
};

// What the settings load puts the stored values into: the window's controls.
class SettingsTarget {
public:
    virtual ~SettingsTarget() = default;
    virtual void set_language(int32_t value) = 0;
    // Set the list's item index without running its handlers.
    virtual void setFormatIndex(int index) = 0;
    virtual void setDownloadIndex(int index) = 0;
    // Checks the autostart box; its click handler runs when this changes it.
    virtual void checkAutostart() = 0;
    // Sets the save folder box; its change handler runs when this changes it.
    virtual void setSaveFolder(const QString& folder) = 0;
    // The stored folder is missing (a drive not plugged in): `standIn` is
    // shown and used meanwhile, and nothing is stored.
    virtual void setStandInSaveFolder(const QString& standIn, const QString& missing) = 0;
    // "proxy" is stored and above 0.
    virtual void loadProxy(const StoredProxy& stored) = 0;
    // The download settings, each value in its range or its "none".
    virtual void loadTransfer(const TransferSettings& stored) = 0;
};

enum class LoadOutcome {
    FirstRun,  // nothing stored: the first-run defaults apply
    Loaded,
    Broken,    // the file cannot be read: the first-run defaults apply
};

// Reads the stored values in their fixed order and puts them into `target`.
// A value that is not plain text throws SettingsError and stops the load there.
LoadOutcome loadSettings(const SettingsStore& store, const QString& defaultFolder,
                         SettingsTarget& target);

}  // namespace lumetta
