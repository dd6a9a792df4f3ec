#pragma once

#include <memory>

#include "app/info_form.h"
#include "app/main_form.h"
#include "grab/ui/wait_form.h"
#include "settings/secret_store.h"
#include "settings/ui/download_settings_form.h"
#include "settings/ui/proxy_form.h"

namespace lumetta {

// The program's windows, each created once, in this order, and kept for the
// whole run. Only the main window is shown at start.
struct Windows {
    explicit Windows(const MainFormServices& services);

    ProxyPassword proxyPassword;
    std::unique_ptr<T_mainForm> _mainForm;
    std::unique_ptr<T_proxyForm> _proxyForm;
    std::unique_ptr<T_waitForm> _waitForm;
    std::unique_ptr<T_InfoForm> _InfoForm;
    std::unique_ptr<T_downloadSettingsForm> _downloadSettingsForm;
};

// Application-wide names: the title, and the product name and version that
// the caption shows and the settings file is named by.
void describeApplication();

}  // namespace lumetta
