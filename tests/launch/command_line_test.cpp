// Reading the command line: what a start is asked to do, before anything
// needs a display.
#include <gtest/gtest.h>

#include "launch/command_line.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

using Action = CommandLine::Action;

// One accepted command line: the arguments as given, and the action, addresses and toolkit options
// that parseCommandLine is expected to sort them into.
struct LineCase {
    const char* name;
    QStringList arguments;
    Action action;
    QStringList links;
    QStringList toolkitArguments;
};

// gtest prints a parameter through this overload, so a failing case is reported by its name
// instead of as raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommandLineTest : public testing::TestWithParam<LineCase> {};

// An accepted line must also leave problem empty; if it does not, the streamed problem text shows
// why.
TEST_P(CommandLineTest, ReadsWhatTheStartIsAskedToDo)
{
    const LineCase& c = GetParam();
    const CommandLine command = parseCommandLine(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.links, c.links);
    EXPECT_EQ(command.toolkitArguments, c.toolkitArguments);
    EXPECT_TRUE(command.problem.isEmpty()) << qPrintable(command.problem);
}

// Two distinct addresses, so a case can give them in reverse order and check that the order is
// kept.
const QString kA = QStringLiteral("https://www.lumetta.com/73055");
const QString kB = QStringLiteral("https://www.lumetta.com/73056");

// Help wins over version and over addresses, but the addresses are still collected. After "--"
// every argument is an address, even "--help". -platform takes the next argument as its value,
// --style=fusion carries its value inline, and -reverse takes none. The last argument names each
// test after its case.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    testing::Values(LineCase{"Nothing", {}, Action::Run, {}, {}},
                    LineCase{"AddressesInTheirOrder", {kB, kA}, Action::Run, {kB, kA}, {}},
                    LineCase{"AnAddressIsTakenAsGiven", {QStringLiteral("  not a link ")}, Action::Run,
                             {QStringLiteral("  not a link ")}, {}},
                    LineCase{"Help", {QStringLiteral("--help")}, Action::Help, {}, {}},
                    LineCase{"ShortHelp", {QStringLiteral("-h")}, Action::Help, {}, {}},
                    LineCase{"HelpWinsOverAddresses", {kA, QStringLiteral("--help")}, Action::Help, {kA}, {}},
                    LineCase{"HelpWinsOverVersion", {QStringLiteral("--version"), QStringLiteral("--help")}, Action::Help,
                             {}, {}},
                    LineCase{"Version", {QStringLiteral("--version")}, Action::Version, {}, {}},
                    LineCase{"AfterTwoDashesEverythingIsAnAddress",
                             {QStringLiteral("--"), QStringLiteral("--help"), QStringLiteral("-x")}, Action::Run,
                             {QStringLiteral("--help"), QStringLiteral("-x")}, {}},
                    LineCase{"ALoneDashIsAnAddress", {QStringLiteral("-")}, Action::Run, {QStringLiteral("-")}, {}},
                    LineCase{"ToolkitOptionWithItsValue", {QStringLiteral("-platform"), QStringLiteral("xcb"), kA},
                             Action::Run, {kA}, {QStringLiteral("-platform"), QStringLiteral("xcb")}},
                    LineCase{"ToolkitOptionWithTwoDashesAndEquals", {kA, QStringLiteral("--style=fusion")}, Action::Run,
                             {kA}, {QStringLiteral("--style=fusion")}},
                    LineCase{"ToolkitOptionWithoutAValue", {QStringLiteral("-reverse"), kA}, Action::Run, {kA},
                             {QStringLiteral("-reverse")}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// A refused line: the arguments, and the reason text expected right after the program-name prefix
// of the problem.
struct RefusedCase {
    const char* name;
    QStringList arguments;
    const char* said;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedLineTest : public testing::TestWithParam<RefusedCase> {};

// The problem has a fixed frame: a program-name prefix with the reason, and a closing pointer to
// --help. Only the two ends are checked, so the wording in between may change.
TEST_P(RefusedLineTest, SaysWhatIsWrongAndWhereHelpIs)
{
    const RefusedCase& c = GetParam();
    const CommandLine command = parseCommandLine(c.arguments);
    EXPECT_EQ(command.action, Action::Refused);
    EXPECT_TRUE(command.problem.startsWith(QStringLiteral("lumetta-video-downloader: ") + QLatin1String(c.said)))
        << qPrintable(command.problem);
    EXPECT_TRUE(command.problem.endsWith(QStringLiteral("Try 'lumetta-video-downloader --help' for more information.\n")))
        << qPrintable(command.problem);
}

// An unknown option refuses the whole line, even when --help comes first or valid addresses
// surround it. -platform as the last argument has no value to take.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLineTest,
    testing::Values(RefusedCase{"UnknownLongOption", {kA, QStringLiteral("--bogus"), kB}, "unknown option '--bogus'"},
                    RefusedCase{"UnknownShortOption", {QStringLiteral("-x")}, "unknown option '-x'"},
                    RefusedCase{"UnknownOptionBeatsHelp", {QStringLiteral("--help"), QStringLiteral("--bogus")},
                                "unknown option '--bogus'"},
                    RefusedCase{"ToolkitOptionWithoutItsValue", {QStringLiteral("-platform")},
                                "option '-platform' needs a value"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Both texts end with a newline, and the usage text must open with the one-line synopsis.
TEST(CommandLineTexts, VersionAndUsage)
{
    EXPECT_EQ(versionText(), QStringLiteral("Lumetta Video Downloader 3.3.9.0\n"));
    EXPECT_TRUE(usageText().startsWith(QStringLiteral("Usage: lumetta-video-downloader [ADDRESS...]\n")));
}

}  // namespace
}  // namespace lumetta
