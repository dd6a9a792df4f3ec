#pragma once

#include "notify/notification_service.h"

namespace lumetta {

// The freedesktop notification service on the session bus
// (org.freedesktop.Notifications), called without waiting: with no bus or no
// service the call fails later and nothing is shown.
class FreedesktopNotifications : public NotificationService {
    Q_OBJECT
public:
    // `appName` and `desktopEntry` name the program to the service.
    FreedesktopNotifications(QString appName, QString desktopEntry, QObject* parent = nullptr);

    void show(const Notification& notification, std::function<void(uint32_t id)> shown) override;

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onNotificationClosed(uint id, uint reason);

private:
    QString appName_;
    QString desktopEntry_;
};

}  // namespace lumetta
