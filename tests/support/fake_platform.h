#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include "app/desktop_shell.h"
#include "notify/notification_service.h"
#include "ui/message_boxes.h"
#include "ui/ui_waits.h"
#include "settings/secret_store.h"

#include <QMap>
#include <vector>

namespace lumetta::test {

// Message boxes that are recorded instead of shown.
class RecordingBoxes : public MessageBoxes {
public:
    struct Box {
        QString caption;
        QString text;
        BoxIcon icon;
    };
    void show(const QString& caption, const QString& text, BoxIcon icon) override
    {
        shown.append({caption, text, icon});
    }
    QStringList texts() const
    {
        QStringList result;
        for (const Box& box : shown)
            result.append(box.text);
        return result;
    }
    QList<Box> shown;
};

class RecordingShell : public DesktopShell {
public:
    void openUrl(const QUrl& url) override { opened.append(url); }
    void openFileAndWait(const QString& path) override { played.append(path); }
    void showInFolder(const QString& path) override { shown.append(path); }
    QList<QUrl> opened;
    QStringList played;
    QStringList shown;
};

// Notifications recorded instead of shown; the test answers them with an id
// and plays the user's choice of an action.
class RecordingNotifications : public NotificationService {
public:
    void show(const Notification& notification, std::function<void(uint32_t id)> shown) override
    {
        notifications.push_back(notification);
        pending.push_back(std::move(shown));
    }
    // The service answers the n-th notification with `id`, as a real one does later.
    void answer(size_t n, uint32_t id)
    {
        if (pending.at(n))
            pending.at(n)(id);
    }
    void invoke(uint32_t id, const QString& action) { emit actionInvoked(id, action); }
    void close(uint32_t id) { emit closed(id); }

    std::vector<Notification> notifications;
    std::vector<std::function<void(uint32_t)>> pending;
};

// Pauses are recorded, not slept.
class RecordingWaits : public UiWaits {
public:
    void sleepMs(int milliseconds) override { slept.append(milliseconds); }
    QList<int> slept;
};

// A secret store in memory; `available` false plays a desktop without one.
class MemorySecretStore : public SecretStore {
public:
    Read read(const QString& key) override
    {
        if (!available)
            return {Status::Unavailable, {}};
        return secrets.contains(key) ? Read{Status::Ok, secrets.value(key)} : Read{Status::NotFound, {}};
    }
    Status write(const QString& key, const QString& secret) override
    {
        if (!available)
            return Status::Unavailable;
        secrets.insert(key, secret);
        ++writes;
        return Status::Ok;
    }
    Status remove(const QString& key) override
    {
        if (!available)
            return Status::Unavailable;
        secrets.remove(key);
        return Status::Ok;
    }
    bool available = true;
    int writes = 0;
    QMap<QString, QString> secrets;
};

}  // namespace lumetta::test
