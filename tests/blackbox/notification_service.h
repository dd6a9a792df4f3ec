#pragma once

// A stand-in for the desktop's notification service on the test's own
// session bus: it takes the name org.freedesktop.Notifications, writes down
// every notification it is asked to show, and plays the user choosing one
// of a notification's actions.

#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>

namespace lumetta::blackbox {

class NotificationRecorder;

class NotificationServiceStandIn {
public:
    struct Shown {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // Owns the service's name on the bus at `busAddress` from here on.
    explicit NotificationServiceStandIn(const QString& busAddress);
    ~NotificationServiceStandIn();
    NotificationServiceStandIn(const NotificationServiceStandIn&) = delete;
    NotificationServiceStandIn& operator=(const NotificationServiceStandIn&) = delete;

    bool owned() const { return owned_; }
    QList<Shown> shown() const;
    // The user chose the action `key` of notification `id`.
    void invokeAction(uint id, const QString& key) const;

private:
    QString connectionName_;
    QThread thread_;  // answers the calls: the test's own thread only waits
    NotificationRecorder* recorder_ = nullptr;
    bool owned_ = false;
};

}  // namespace lumetta::blackbox
