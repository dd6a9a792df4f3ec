#pragma once

#include <QHash>
#include <QObject>
#include <functional>

#include "jobs/download_end.h"
#include "notify/notification_service.h"

namespace lumetta {

// The notification for a download that ended: the video's title, how it
// ended, and for a finished one the actions "Play" and "Show in folder".
Notification notificationFor(const DownloadEnd& end);

// Tells the user of each download that ends while they are elsewhere, and
// turns the actions they choose in a notification back into requests about
// that download.
class DownloadNotifier : public QObject {
    Q_OBJECT
public:
    // The action keys of a finished download's notification.
    static inline const QString kPlayAction = QStringLiteral("play");
    static inline const QString kShowInFolderAction = QStringLiteral("show-in-folder");

    // `userAway`: whether the user is not at the program now, asked as each
    // download ends.
    DownloadNotifier(NotificationService& service, std::function<bool()> userAway, QObject* parent = nullptr);

    void downloadEnded(const DownloadEnd& end);

signals:
    // The download's finished file is to be played, or shown in its folder.
    void playRequested(uint32_t key);
    void showInFolderRequested(uint32_t key);

private:
    void actionInvoked(uint32_t id, const QString& action);

    NotificationService& service_;
    std::function<bool()> userAway_;
    // The download each notification with actions is about, by its id.
    QHash<uint32_t, uint32_t> downloadOf_;
};

}  // namespace lumetta
