/*
 * Turns the end of a download into a desktop notification, shown only while userAway_ reports the
 * user away. A click on its Play or Show in folder action comes back as a signal carrying the
 * download's key. downloadOf_ maps notification ids to keys: an id enters when the service reports
 * it for a notification with actions, and leaves when the service reports it closed.
 */
#include "notify/download_notifier.h"

#include <QPointer>

namespace lumetta {

namespace {

QString summaryOf(const DownloadEnd& end)
{
    if (!end.title.isEmpty())
        return end.title;
    // The title comes first, then the file name, then a fixed placeholder, so the summary is never
    // empty.
    return end.filename.isEmpty() ? QStringLiteral("Untitled video") : end.filename;
}

}  // namespace

Notification notificationFor(const DownloadEnd& end)
{
    Notification notification;
    notification.summary = summaryOf(end);
    // Action keys alternate with their labels; a failed download gets no actions, so no id is ever
    // recorded for it.
    const QStringList fileActions{DownloadNotifier::kPlayAction, QStringLiteral("Play"),
                                  DownloadNotifier::kShowInFolderAction, QStringLiteral("Show in folder")};
    switch (end.outcome) {
    case DownloadOutcome::Finished:
        notification.body = QStringLiteral("Download finished");
        notification.actions = fileActions;
        notification.category = QStringLiteral("transfer.complete");
        break;
    case DownloadOutcome::NotConverted:
        notification.body = QStringLiteral("Download finished, but the conversion failed: the video is kept as it came");
        notification.actions = fileActions;
        notification.category = QStringLiteral("transfer.complete");
        break;
    case DownloadOutcome::Failed:
        notification.body = QStringLiteral("Download failed; it can be started again from the list");
        notification.category = QStringLiteral("transfer.error");
        break;
    }
    return notification;
}

DownloadNotifier::DownloadNotifier(NotificationService& service, std::function<bool()> userAway, QObject* parent)
    : QObject(parent), service_(service), userAway_(std::move(userAway))
{
    connect(&service_, &NotificationService::actionInvoked, this,
            [this](uint32_t id, const QString& action) { actionInvoked(id, action); });
    connect(&service_, &NotificationService::closed, this, [this](uint32_t id) { downloadOf_.remove(id); });
}

void DownloadNotifier::downloadEnded(const DownloadEnd& end)
{
    if (!userAway_())
        return;
    const Notification notification = notificationFor(end);
    std::function<void(uint32_t)> shown;
    if (!notification.actions.isEmpty()) {
        // The id arrives later through this callback; the QPointer drops it if this notifier is
        // gone by then.
        shown = [self = QPointer<DownloadNotifier>(this), key = end.key](uint32_t id) {
            if (self)
                self->downloadOf_.insert(id, key);
        };
    }
    service_.show(notification, std::move(shown));
}

void DownloadNotifier::actionInvoked(uint32_t id, const QString& action)
{
    // Other programs' notifications come by on the same signal.
    const auto found = downloadOf_.constFind(id);
    // An id that was never recorded, or was already removed on close, is ignored.
    if (found == downloadOf_.constEnd())
        return;
    if (action == kPlayAction)
        emit playRequested(*found);
    else if (action == kShowInFolderAction)
        emit showInFolderRequested(*found);
}

}  // namespace lumetta
