#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace lumetta {

// The HTTP proxy settings: a switch and the proxy's server, port, user name
// and password.
class T_proxyForm : public QWidget {
    Q_OBJECT
public:
    explicit T_proxyForm(QWidget* parent = nullptr);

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
};

}  // namespace lumetta
