#pragma once

#include <QStringList>
#include <utility>

#include "settings/settings_store.h"

namespace lumetta {

class MessageBoxes;

// Runs the handlers that write settings. A write that fails ends its handler
// there and is told in an error box; the exception never reaches Qt's event
// loop, so the program and its downloads go on. Each message is told once a
// run: every activation of the main window loads (and writes back) again.
class SettingsGuard {
public:
    explicit SettingsGuard(MessageBoxes& boxes) : boxes_(boxes) {}

    template <typename Handler>
    void run(Handler&& handler)
    {
        try {
            std::forward<Handler>(handler)();
        } catch (const SettingsError& error) {
            report(error.message());
        }
    }
    void report(const QString& message);

private:
    MessageBoxes& boxes_;
    QStringList reported_;
};

}  // namespace lumetta
