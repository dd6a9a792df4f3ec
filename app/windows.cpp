/*
 * Builds the program's windows, with the proxy and download-settings forms sharing the main
 * window's store and settings guard, then hands them to the main window; also sets the
 * application-wide names Qt uses.
 */
#include "app/windows.h"

#include <QApplication>

#include "settings/settings_names.h"
#include "app/version.h"

namespace lumetta {

// Members are built in declaration order, so proxyPassword and _mainForm exist before the forms
// that are given references to them.
Windows::Windows(const MainFormServices& services)
    : proxyPassword(*services.secrets),
      _mainForm(std::make_unique<T_mainForm>(services)),
      _proxyForm(std::make_unique<T_proxyForm>(_mainForm->store(), proxyPassword, *services.boxes,
                                               _mainForm->settingsGuard())),
      _waitForm(std::make_unique<T_waitForm>(services.waits, _mainForm.get())),
      _InfoForm(std::make_unique<T_InfoForm>()),
      _downloadSettingsForm(
          std::make_unique<T_downloadSettingsForm>(_mainForm->store(), _mainForm->settingsGuard()))
{
    // Only once every window exists can the main window be handed all of them.
    _mainForm->attachWindows(_proxyForm.get(), _waitForm.get(), _InfoForm.get(), _downloadSettingsForm.get());
}

void describeApplication()
{
    QCoreApplication::setOrganizationName(settings::kMaker);
    QCoreApplication::setApplicationName(QStringLiteral(LUMETTA_PRODUCT_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMETTA_PRODUCT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMETTA_EXECUTABLE));
}

}  // namespace lumetta
