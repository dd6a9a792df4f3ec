#include "blackbox/notification_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUuid>
#include <mutex>

namespace lumetta::blackbox {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

// The service's object on the bus; it lives on the stand-in's own thread.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    using Shown = NotificationServiceStandIn::Shown;

    // Returns a copy made under the lock, because Notify runs on the recorder's thread while the
    // test thread reads.
    QList<Shown> shown() const
    {
        std::lock_guard lock(mutex_);
        return shown_;
    }

public slots:
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int /*timeout*/)
    {
        std::lock_guard lock(mutex_);
        // Ids are 1, 2, 3… in call order. The replaces id is ignored, so every call adds a new
        // entry.
        const uint id = uint(shown_.size()) + 1;
        shown_.append({id, appName, summary, body, actions, hints});
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    mutable std::mutex mutex_;
    QList<Shown> shown_;
};

NotificationServiceStandIn::NotificationServiceStandIn(const QString& busAddress)
    : connectionName_(QStringLiteral("notifications-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    recorder_ = new NotificationRecorder;
    // Once moved, bus calls are answered on thread_. deleteLater on finished leaves the recorder's
    // deletion to its own thread.
    recorder_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, recorder_, &QObject::deleteLater);
    thread_.start();
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName_);
    // Short-circuits: the object is registered only on a live connection, and the name is
    // requested only after the object is in place. owned_ is true only if all three steps succeed.
    owned_ = bus.isConnected() && bus.registerObject(kPath, recorder_, QDBusConnection::ExportAllSlots)
        && bus.registerService(kService);
}

NotificationServiceStandIn::~NotificationServiceStandIn()
{
    // The connection is dropped first, so no calls arrive while the thread is shutting down.
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
}

QList<NotificationServiceStandIn::Shown> NotificationServiceStandIn::shown() const
{
    return recorder_->shown();
}

void NotificationServiceStandIn::invokeAction(uint id, const QString& key) const
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    signal << id << key;
    QDBusConnection(connectionName_).send(signal);
}

}  // namespace lumetta::blackbox

#include "notification_service.moc"
