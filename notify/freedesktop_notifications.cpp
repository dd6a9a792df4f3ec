/*
 * Sends desktop notifications to the org.freedesktop.Notifications service on the session bus and
 * relays that service's signals as the NotificationService signals. The constructor subscribes to
 * ActionInvoked and NotificationClosed. show sends Notify without waiting, and a reply watcher
 * later hands the new id to `shown`. When the session bus is not connected, the subscriptions and
 * the call are both skipped, so nothing is shown and `shown` never runs.
 */
#include "notify/freedesktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace lumetta {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The service's own default for how long a notification stays.
constexpr int kServerDefaultTimeout = -1;

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(QString appName, QString desktopEntry, QObject* parent)
    : NotificationService(parent), appName_(std::move(appName)), desktopEntry_(std::move(desktopEntry))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus no subscription is made here, so the slots below are never reached through it.
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

void FreedesktopNotifications::show(const Notification& notification, std::function<void(uint32_t id)> shown)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The desktop-entry hint ties the notification to the program's desktop entry.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry_},
                            {QStringLiteral("category"), notification.category}};
    // The icon is the program's own, found by the name of its desktop entry.
    call << appName_ << uint(0) << desktopEntry_ << notification.summary << notification.body << notification.actions
         << hints << kServerDefaultTimeout;
    // The watcher is a child of this object, so it is freed with the service even if no reply ever
    // comes.
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [shown = std::move(shown)](QDBusPendingCallWatcher* answer) {
                const QDBusPendingReply<uint> id = *answer;
                // An error reply, for example when no service is running, skips `shown`.
                if (!id.isError() && shown)
                    shown(id.value());
                answer->deleteLater();
            });
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& key)
{
    emit actionInvoked(id, key);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint /*reason*/)
{
    // Every closing, whatever its reason, emits closed.
    emit closed(id);
}

}  // namespace lumetta
