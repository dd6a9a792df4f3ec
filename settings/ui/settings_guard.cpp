/*
 * Shows each settings error message in a box only once per run, by remembering every message
 * already shown.
 */
#include "settings/ui/settings_guard.h"

#include <QCoreApplication>

#include "ui/message_boxes.h"

namespace lumetta {

void SettingsGuard::report(const QString& message)
{
    if (reported_.contains(message))
        return;
    reported_.append(message);
    boxes_.show(QCoreApplication::applicationName(), message, BoxIcon::Error);
}

}  // namespace lumetta
