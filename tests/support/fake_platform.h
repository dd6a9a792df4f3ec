#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include "app/desktop_shell.h"
#include "app/message_boxes.h"
#include "app/ui_waits.h"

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
    QList<QUrl> opened;
};

// Pauses are recorded, not slept.
class RecordingWaits : public UiWaits {
public:
    void sleepMs(int milliseconds) override { slept.append(milliseconds); }
    QList<int> slept;
};

}  // namespace lumetta::test
