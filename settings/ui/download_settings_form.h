#pragma once

#include <QWidget>

#include "settings/transfer_settings.h"

class QComboBox;
class QFrame;
class QLabel;
class QSpinBox;

namespace lumetta {

class SettingsGuard;
class SettingsStore;

// The download settings: connections per download, downloads at once and
// the total speed limit. Each control stores its value the moment it
// changes (a control back at "Auto" or "No limit" removes it) and then says
// what now holds.
class T_downloadSettingsForm : public QWidget {
    Q_OBJECT
public:
    T_downloadSettingsForm(const SettingsStore& store, SettingsGuard& guard);

    void ConnectionsComboBoxClick();
    void DownloadsAtOnceComboBoxClick();
    void SpeedLimitSpinBoxChange();
    // The load's step: the stored values into the controls, storing nothing.
    void loadStored(const TransferSettings& stored);
    // The settings as the window shows them.
    TransferSettings current() const;

    QFrame* Panel1 = nullptr;
    QLabel* Connections = nullptr;
    QComboBox* ConnectionsComboBox = nullptr;
    QLabel* DownloadsAtOnce = nullptr;
    QComboBox* DownloadsAtOnceComboBox = nullptr;
    QLabel* SpeedLimit = nullptr;
    QSpinBox* SpeedLimitSpinBox = nullptr;

signals:
    // A control changed and its value is stored.
    void settingsChanged(const TransferSettings& settings);

private:
    void buildComposition();
    void storeInteger(const QString& name, int value);

    const SettingsStore& store_;
    SettingsGuard& guard_;
};

}  // namespace lumetta
