#pragma once

#include <QWidget>

#include "http/proxy_settings.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace lumetta {

class MessageBoxes;
class ProxyPassword;
class SettingsGuard;
class SettingsStore;
struct StoredProxy;

// The HTTP proxy settings: a switch and the proxy's server, port, user name
// and password. The switch stores the values (the password in the desktop's
// secret store) or removes them.
class T_proxyForm : public QWidget {
    Q_OBJECT
public:
    T_proxyForm(const SettingsStore& store, ProxyPassword& password, MessageBoxes& boxes,
                SettingsGuard& guard);

    void ProxyCheckBoxClick();
    // The same steps; the settings load runs them.
    void ProxyALCheckBoxClick();
    // The load's proxy step: stored values into the edits, the switch on,
    // stored back; skipped while the edits hold text typed since the switch
    // last stored them.
    void loadStored(const StoredProxy& stored);
    // The proxy as the window shows it, for every request that starts now.
    ProxySettings currentProxy() const;

    QFrame* Panel1 = nullptr;
    QCheckBox* ProxyCheckBox = nullptr;
    QLabel* Server = nullptr;
    QLineEdit* ServerAdvLUEdit = nullptr;
    QLabel* Port = nullptr;
    QLineEdit* PortAdvLUEdit = nullptr;
    QLabel* Username = nullptr;
    QLineEdit* UsernameAdvLUEdit = nullptr;
    QLabel* Password = nullptr;
    QLineEdit* PasswordAdvLUEdit = nullptr;

private:
    void buildComposition();
    QList<QLineEdit*> edits() const;
    bool editedSinceStored() const;
    void tellPasswordNotices();

    const SettingsStore& store_;
    ProxyPassword& password_;
    MessageBoxes& boxes_;
    SettingsGuard& guard_;
    // The stored password could not be read and none was typed since.
    bool passwordUnknown_ = false;
};

}  // namespace lumetta
