/*
 * Splits the program's arguments into addresses, the toolkit's own options and a help or version
 * request, and builds the texts a start prints. parseCommandLine walks the arguments once,
 * collecting links and toolkit arguments. It stops at the first unknown option or missing value
 * with a Refused result whose problem carries refusal's text.
 */
#include "launch/command_line.h"

#include <array>

#include "app/version.h"

namespace lumetta {

namespace {

struct ToolkitOption {
    QLatin1StringView name;  // without its dash
    bool takesValue;
};

// What the toolkit reads itself from the command line of every program
// built on it (the platform, the display, the style, a restored session),
// passed on to it untouched.
constexpr std::array kToolkitOptions{
    ToolkitOption{QLatin1StringView("platform"), true},
    ToolkitOption{QLatin1StringView("platformpluginpath"), true},
    ToolkitOption{QLatin1StringView("platformtheme"), true},
    ToolkitOption{QLatin1StringView("plugin"), true},
    ToolkitOption{QLatin1StringView("qwindowgeometry"), true},
    ToolkitOption{QLatin1StringView("qwindowicon"), true},
    ToolkitOption{QLatin1StringView("qwindowtitle"), true},
    ToolkitOption{QLatin1StringView("session"), true},
    ToolkitOption{QLatin1StringView("display"), true},
    ToolkitOption{QLatin1StringView("geometry"), true},
    ToolkitOption{QLatin1StringView("style"), true},
    ToolkitOption{QLatin1StringView("stylesheet"), true},
    ToolkitOption{QLatin1StringView("reverse"), false},
    ToolkitOption{QLatin1StringView("widgetcount"), false},
};

// Linear search over the fourteen entries; the name compared has already lost its dashes and any
// "=value".
const ToolkitOption* toolkitOption(QStringView name)
{
    for (const ToolkitOption& option : kToolkitOptions) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

QString refusal(const QString& what)
{
    // The text names the executable, points to --help and ends in a newline, so it can be printed
    // as it is.
    return QStringLiteral(LUMETTA_EXECUTABLE ": %1\nTry '" LUMETTA_EXECUTABLE " --help' for more information.\n")
        .arg(what);
}

CommandLine refused(const QString& what)
{
    CommandLine command;
    command.action = CommandLine::Action::Refused;
    command.problem = refusal(what);
    return command;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine command;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" and everything after "--" count as addresses, so an address that starts with
        // a dash can still be given after "--".
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            command.links.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Only these exact forms count: "-help" or "-version" with one dash fall through to
            // the toolkit table and are refused.
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else {
            // The toolkit takes its options with one dash or two, and some
            // with "=value".
            const QStringView bare = QStringView(argument).mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
            const qsizetype equals = bare.indexOf(QLatin1Char('='));
            // For example "--style=fusion" looks up "style" and keeps its value inside the one
            // argument, while "-style fusion" has no '=' and takes the next argument as the value.
            const ToolkitOption* option = toolkitOption(equals < 0 ? bare : bare.left(equals));
            // Refusal returns at once, so an unknown option is reported even when --help came
            // before it.
            if (!option)
                return refused(QStringLiteral("unknown option '%1'").arg(argument));
            command.toolkitArguments.append(argument);
            if (option->takesValue && equals < 0) {
                if (i + 1 == arguments.size())
                    return refused(QStringLiteral("option '%1' needs a value").arg(argument));
                command.toolkitArguments.append(arguments.at(++i));
            }
        }
    }
    // Help wins over version when both are given; with neither, the action stays Run.
    if (help)
        command.action = CommandLine::Action::Help;
    else if (version)
        command.action = CommandLine::Action::Version;
    return command;
}

QString usageText()
{
    // Built at compile time from the executable and product name macros, as versionText and
    // noAnswerText are.
    return QStringLiteral(
        "Usage: " LUMETTA_EXECUTABLE " [ADDRESS...]\n"
        "       " LUMETTA_EXECUTABLE " --help | --version\n"
        "\n"
        LUMETTA_PRODUCT_NAME " turns the address of a video page into a download.\n"
        "Each ADDRESS is added to the download list as if it had been pasted into the\n"
        "link box and Add pressed, one after another.\n"
        "\n"
        "One program runs per user: when it is already running, its window comes to\n"
        "the front, the addresses are added there, and this start ends at once.\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this help and end\n"
        "      --version  show the name and version and end\n"
        "  --             take every argument after it as an address\n"
        "\n"
        "The toolkit's own options (-platform, -display, -style, ...) are passed on.\n"
        "\n"
        "Examples:\n"
        "  " LUMETTA_EXECUTABLE " https://www.lumetta.com/73055\n"
        "  " LUMETTA_EXECUTABLE " https://www.lumetta.com/73055 https://www.lumetta.com/73056\n"
        "\n"
        "Exit status: 0 when the program ran or handed over its addresses, 1 when the\n"
        "running program did not answer, 2 for a command line it does not understand.\n");
}

QString versionText()
{
    return QStringLiteral(LUMETTA_PRODUCT_NAME " " LUMETTA_PRODUCT_VERSION "\n");
}

QString noAnswerText()
{
    return QStringLiteral(LUMETTA_PRODUCT_NAME " is running but did not answer: nothing was handed over to it.\n");
}

}  // namespace lumetta
