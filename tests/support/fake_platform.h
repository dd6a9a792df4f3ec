#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include "app/desktop_shell.h"
#include "ui/message_boxes.h"
#include "ui/ui_waits.h"
#include "settings/secret_store.h"

#include <QMap>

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
