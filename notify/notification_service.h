#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace lumetta {

// One desktop notification.
struct Notification {
    QString summary;  // plain text, one line
    QString body;
    // Its buttons: each key, then its label ("play", "Play", ...).
    QStringList actions;
    // What kind of event it tells, as the desktop names kinds ("transfer.complete").
    QString category;
};

// The desktop's notification service. Showing never waits for it: without
// a service a notification is simply not shown.
class NotificationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows `notification`; `shown` gets its id once the service has taken
    // it (never, when there is no service).
    virtual void show(const Notification& notification, std::function<void(uint32_t id)> shown) = 0;

signals:
    // The user chose the action `key` of the notification `id`.
    void actionInvoked(uint32_t id, const QString& key);
    // The notification `id` is gone; its actions can no longer come.
    void closed(uint32_t id);
};

}  // namespace lumetta
