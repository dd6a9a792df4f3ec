#include "settings/ui/proxy_form.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "app/window_look.h"

namespace lumetta {

namespace {

template <typename W>
W* place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLineEdit* flatEdit(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* edit = place<QLineEdit>(parent, name, left, top, width, 19);
    edit->setFont(look::tahoma(8));
    look::setTextColour(edit, look::kGreyText);
    return edit;
}

}  // namespace

T_proxyForm::T_proxyForm(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("_proxyForm"));
    setWindowTitle(QStringLiteral("_proxyForm"));
    setFixedSize(248, 136);
    setFont(look::windowFont());

    Panel1 = place<QFrame>(this, "Panel1", 0, 0, 248, 136);
    look::setBackground(Panel1, QColor(0xA6, 0xCA, 0xF0));

    ProxyCheckBox = place<QCheckBox>(Panel1, "ProxyCheckBox", 11, 14, 114, 17);
    ProxyCheckBox->setText(QStringLiteral("Use HTTP proxy"));
    ProxyCheckBox->setFont(look::tahoma(8, true));

    Server = place<QLabel>(Panel1, "Server", 11, 41, 31, 13);
    Server->setText(QStringLiteral("Server"));
    ServerAdvLUEdit = flatEdit(Panel1, "ServerAdvLUEdit", 70, 39, 166);
    Port = place<QLabel>(Panel1, "Port", 12, 60, 19, 13);
    Port->setText(QStringLiteral("Port"));
    PortAdvLUEdit = flatEdit(Panel1, "PortAdvLUEdit", 70, 59, 44);
    Username = place<QLabel>(Panel1, "Username", 12, 79, 48, 13);
    Username->setText(QStringLiteral("Username"));
    UsernameAdvLUEdit = flatEdit(Panel1, "UsernameAdvLUEdit", 70, 79, 100);
    Password = place<QLabel>(Panel1, "Password", 13, 100, 46, 13);
    Password->setText(QStringLiteral("Password"));
    PasswordAdvLUEdit = flatEdit(Panel1, "PasswordAdvLUEdit", 70, 99, 100);
    PasswordAdvLUEdit->setEchoMode(QLineEdit::Password);
}

}  // namespace lumetta
