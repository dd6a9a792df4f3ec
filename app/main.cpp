#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/qt_platform.h"
#include "app/windows.h"
#include "http/http_global.h"
#include "settings/secret_store.h"

int main(int argc, char** argv)
{
    // Before any thread can make a request.
    lumetta::HttpGlobal http;
    QApplication application(argc, argv);
    lumetta::describeApplication();

    lumetta::QtMessageBoxes boxes;
    lumetta::QtDesktopShell shell;
    lumetta::SleepingUiWaits waits;
    lumetta::DesktopSecretStore secrets(QCoreApplication::applicationName());
    lumetta::MainFormServices services;
    services.boxes = &boxes;
    services.shell = &shell;
    services.waits = &waits;
    services.secrets = &secrets;
    services.programFolder = QCoreApplication::applicationDirPath();

    lumetta::Windows windows(services);
    windows._mainForm->show();
    const int result = QApplication::exec();

    // Downloads still running are not waited for: the process ends here and
    // their partial files stay as they are.
    if (windows._mainForm->hasRunningWorkers()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
