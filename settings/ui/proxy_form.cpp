/*
 * Builds the proxy window and keeps its switch, its edits and the stored values in step. Turning
 * the switch on writes the server, port and user name to the settings store and the password to
 * ProxyPassword; turning it off removes all of them. loadStored fills the edits from the stored
 * values, turns the switch on and runs the same storing step, unless text has been typed since the
 * last store. passwordUnknown_ is set when the stored password cannot be read and cleared by
 * typing. While it is set, an empty password never replaces the stored one, and currentProxy
 * leaves out the login.
 */
#include "settings/ui/proxy_form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "ui/message_boxes.h"
#include "ui/window_look.h"
#include "settings/secret_store.h"
#include "settings/settings_load.h"
#include "settings/settings_names.h"
#include "settings/settings_store.h"
#include "settings/ui/settings_guard.h"

namespace lumetta {

namespace {

using look::place;

QLabel* caption(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* label = place<QLabel>(parent, name, left, top, width, 13);
    // The caption shows its object name, so "Server", "Port", "Username" and "Password" serve as
    // both the name and the visible text.
    label->setText(QString::fromLatin1(name));
    return label;
}

QLineEdit* flatEdit(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* edit = place<QLineEdit>(parent, name, left, top, width, 19);
    edit->setFont(look::tahoma(8));
    look::setTextColour(edit, look::kGreyText);
    return edit;
}

}  // namespace

T_proxyForm::T_proxyForm(const SettingsStore& store, ProxyPassword& password, MessageBoxes& boxes,
                         SettingsGuard& guard)
    : QWidget(nullptr, Qt::Dialog), store_(store), password_(password), boxes_(boxes), guard_(guard)
{
    buildComposition();
    // clicked is emitted only on a user's click, not on setChecked, so loadStored starts the
    // storing step itself.
    connect(ProxyCheckBox, &QCheckBox::clicked, this, [this] { guard_.run([this] { ProxyCheckBoxClick(); }); });
    // Once the user types a password, that text replaces the unreadable one and may be stored.
    connect(PasswordAdvLUEdit, &QLineEdit::textEdited, this, [this] { passwordUnknown_ = false; });
}

void T_proxyForm::buildComposition()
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

    Server = caption(Panel1, "Server", 11, 41, 31);
    ServerAdvLUEdit = flatEdit(Panel1, "ServerAdvLUEdit", 70, 39, 166);
    Port = caption(Panel1, "Port", 12, 60, 19);
    PortAdvLUEdit = flatEdit(Panel1, "PortAdvLUEdit", 70, 59, 44);
    Username = caption(Panel1, "Username", 12, 79, 48);
    UsernameAdvLUEdit = flatEdit(Panel1, "UsernameAdvLUEdit", 70, 79, 100);
    Password = caption(Panel1, "Password", 13, 100, 46);
    PasswordAdvLUEdit = flatEdit(Panel1, "PasswordAdvLUEdit", 70, 99, 100);
    // A secret: never shown.
    PasswordAdvLUEdit->setEchoMode(QLineEdit::Password);

    // What a screen reader says of each control; the captions name the edits beside them too.
    look::describe(ProxyCheckBox, ProxyCheckBox->text(),
                   QStringLiteral("Sends the program's web requests through the proxy below"));
    look::describe(ServerAdvLUEdit, Server->text(), QStringLiteral("The proxy's host name or address"));
    look::describe(PortAdvLUEdit, Port->text(), QStringLiteral("The proxy's port number"));
    look::describe(UsernameAdvLUEdit, Username->text(), QStringLiteral("The user name the proxy asks for, if any"));
    look::describe(PasswordAdvLUEdit, Password->text(), QStringLiteral("The password the proxy asks for, if any"));
    Server->setBuddy(ServerAdvLUEdit);
    Port->setBuddy(PortAdvLUEdit);
    Username->setBuddy(UsernameAdvLUEdit);
    Password->setBuddy(PasswordAdvLUEdit);
}

void T_proxyForm::ProxyCheckBoxClick()
{
    // Both entry points share one body, so a click and a load store the same way.
    ProxyALCheckBoxClick();
}

QList<QLineEdit*> T_proxyForm::edits() const
{
    return {ServerAdvLUEdit, PortAdvLUEdit, UsernameAdvLUEdit, PasswordAdvLUEdit};
}

bool T_proxyForm::editedSinceStored() const
{
    const QList<QLineEdit*> all = edits();
    return std::any_of(all.begin(), all.end(), [](const QLineEdit* edit) { return edit->isModified(); });
}

void T_proxyForm::ProxyALCheckBoxClick()
{
    const bool on = ProxyCheckBox->isChecked();
    // The edits can be used only while the switch is on.
    for (QLineEdit* edit : edits())
        edit->setEnabled(on);
    // Switched off, no password is wanted any more.
    bool passwordKept = !on;
    if (on) {
        store_.write_reg_integer(settings::kProxy, 1);
        store_.write_reg_string(settings::kServer, ServerAdvLUEdit->text());
        store_.write_reg_string(settings::kPort, PortAdvLUEdit->text());
        store_.write_reg_string(settings::kUsername, UsernameAdvLUEdit->text());
        // A password that could not be read is not replaced by an empty one.
        if (!passwordUnknown_)
            passwordKept = password_.write(PasswordAdvLUEdit->text());
    } else {
        store_.delete_reg(settings::kProxy);
        store_.delete_reg(settings::kServer);
        store_.delete_reg(settings::kPort);
        store_.delete_reg(settings::kUsername);
        password_.remove();
    }
    // An older run may have left the password in the file in the clear, or
    // in the unreadable file set aside; it goes once the desktop's store
    // keeps it, and stays where nothing else would keep it past this run.
    if (passwordKept) {
        store_.delete_reg(settings::kPassword);
        store_.removeFromSetAside(settings::kPassword);
    }
    // Clearing the modified flags marks the edits as stored, which lets the next loadStored fill
    // them again.
    for (QLineEdit* edit : edits())
        edit->setModified(false);
    // Not reached when a write throws. The caller shows those notices after the guard.
    tellPasswordNotices();
}

void T_proxyForm::loadStored(const StoredProxy& stored)
{
    // What the user typed here stays, and is what requests use; only the
    // switch stores it.
    if (editedSinceStored())
        return;
    // An empty stored value leaves the edit's text as it is.
    if (!stored.server.isEmpty())
        ServerAdvLUEdit->setText(stored.server);
    if (!stored.port.isEmpty())
        PortAdvLUEdit->setText(stored.port);
    if (!stored.username.isEmpty())
        UsernameAdvLUEdit->setText(stored.username);
    // A password found in the file moves into the secret store.
    if (!stored.password.isEmpty())
        password_.write(stored.password);
    // This reads back after the possible write above. An empty optional means the secret store
    // could not give the password.
    const std::optional<QString> password = password_.read();
    passwordUnknown_ = !password;
    if (password && !password->isEmpty())
        PasswordAdvLUEdit->setText(*password);
    {
        const QSignalBlocker quiet(ProxyCheckBox);
        // Only the state changes. The storing step runs just below, under the guard.
        ProxyCheckBox->setChecked(true);
    }
    // Run under the guard, a failing write is reported and the next line still runs. That line
    // shows notices the step's own call never reached.
    guard_.run([this] { ProxyALCheckBoxClick(); });
    tellPasswordNotices();
}

ProxySettings T_proxyForm::currentProxy() const
{
    ProxySettings proxy;
    proxy.enabled = ProxyCheckBox->isChecked();
    if (proxy.enabled) {
        proxy.server = ServerAdvLUEdit->text();
        proxy.port = PortAdvLUEdit->text();
        // No login at all rather than the user name with an empty password.
        if (!passwordUnknown_) {
            proxy.username = UsernameAdvLUEdit->text();
            proxy.password = PasswordAdvLUEdit->text();
        }
    }
    return proxy;
}

void T_proxyForm::tellPasswordNotices()
{
    // Loops until takeNotice gives None, so each queued notice gets its own box. Unreadable gets
    // one text; any other notice gets the other.
    for (auto notice = password_.takeNotice(); notice != ProxyPassword::Notice::None;
         notice = password_.takeNotice()) {
        const QString text = notice == ProxyPassword::Notice::Unreadable
            ? QStringLiteral("The proxy password could not be read from the desktop's secret store. "
                             "Until it is entered again, requests go through the proxy without a "
                             "user name and password.")
            : QStringLiteral("No secret store of the desktop could be reached, so a proxy "
                             "password entered now is kept for this run only and is not saved.");
        boxes_.show(QCoreApplication::applicationName(), text, BoxIcon::Error);
    }
}

}  // namespace lumetta
