#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/qt_platform.h"
#include "app/windows.h"
#include "http/http_global.h"
#include "launch/command_line.h"
#include "launch/single_instance.h"
#include "settings/secret_store.h"

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// --help, --version and a command line that is not understood are answered
// here, before anything needs a display; nullopt: the program runs.
std::optional<int> answer(const lumetta::CommandLine& command)
{
    switch (command.action) {
    case lumetta::CommandLine::Action::Run:
        return std::nullopt;
    case lumetta::CommandLine::Action::Help:
        print(stdout, lumetta::usageText());
        return EXIT_SUCCESS;
    case lumetta::CommandLine::Action::Version:
        print(stdout, lumetta::versionText());
        return EXIT_SUCCESS;
    case lumetta::CommandLine::Action::Refused:
        print(stderr, command.problem);
        return lumetta::kUsageExitCode;
    }
    return std::nullopt;
}

// What the toolkit is given of the command line: the program's name and the
// toolkit's own options, never an address.
class ToolkitArguments {
public:
    ToolkitArguments(char* programName, const QStringList& options)
    {
        for (const QString& option : options)
            storage_.push_back(option.toLocal8Bit());
        pointers_.push_back(programName);
        for (QByteArray& option : storage_)
            pointers_.push_back(option.data());
        pointers_.push_back(nullptr);
        count_ = int(pointers_.size()) - 1;
    }
    // Kept for as long as the application object lives.
    int& count() { return count_; }
    char** values() { return pointers_.data(); }

private:
    std::vector<QByteArray> storage_;
    std::vector<char*> pointers_;
    int count_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const lumetta::CommandLine command = lumetta::parseCommandLine(argumentsOf(argc, argv));
    if (const std::optional<int> answered = answer(command))
        return *answered;

    // One program per user: a later start hands its addresses over and ends
    // without ever opening a window.
    lumetta::SingleInstance instance;
    switch (instance.claim(command.links)) {
    case lumetta::SingleInstance::Claim::HandedOver:
        return EXIT_SUCCESS;
    case lumetta::SingleInstance::Claim::NoAnswer:
        print(stderr, lumetta::noAnswerText());
        return EXIT_FAILURE;
    case lumetta::SingleInstance::Claim::First:
        break;
    }

    // Before any thread can make a request.
    lumetta::HttpGlobal http;
    ToolkitArguments toolkitArguments(argv[0], command.toolkitArguments);
    QApplication application(toolkitArguments.count(), toolkitArguments.values());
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
    lumetta::T_mainForm& mainForm = *windows._mainForm;
    instance.listen();
    QObject::connect(&instance, &lumetta::SingleInstance::linksHandedIn, &mainForm, [&mainForm](const QStringList& links) {
        mainForm.comeToFront();
        mainForm.addLinks(links);
    });
    QObject::connect(&mainForm, &lumetta::T_mainForm::closingBegun, &instance, &lumetta::SingleInstance::release);

    mainForm.show();
    mainForm.addLinks(command.links);
    const int result = QApplication::exec();

    // Downloads still running are not waited for: the process ends here and
    // their partial files stay as they are.
    if (mainForm.hasRunningWorkers()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
