#pragma once

#include <QString>
#include <QStringList>

namespace lumetta {

// What a start of the program is asked to do by its command line.
struct CommandLine {
    enum class Action {
        Run,      // open the window (or hand over to the running one)
        Help,     // print the usage and end
        Version,  // print the name and version and end
        Refused,  // print `problem` on standard error and end with kUsageExitCode
    };

    Action action = Action::Run;
    // The addresses, in the order given: each is added as if typed into the
    // link box and Add pressed.
    QStringList links;
    // The toolkit's own options, as given, for the application object.
    QStringList toolkitArguments;
    // Why the command line was refused.
    QString problem;
};

// The exit code of a start whose command line was refused.
inline constexpr int kUsageExitCode = 2;

// Reads the arguments (without the program's own name). Nothing here needs
// a display or an application object: --help and --version answer without
// either.
CommandLine parseCommandLine(const QStringList& arguments);

// "Usage: ..." and the options, as --help prints it.
QString usageText();
// "Lumetta Video Downloader 3.3.9.0", as --version prints it.
QString versionText();
// What a start says when the running program did not take its addresses.
QString noAnswerText();

}  // namespace lumetta
