// The program started from a terminal or the desktop's menu: its command
// line, and one program per user with later starts handing over to it.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "app/version.h"
#include "blackbox/road.h"

namespace lumetta::blackbox {
namespace {

// The box text expected when an address is already in the list.
const QString kNothingToAdd = QStringLiteral("No video to download or link already in list");

struct AnswerCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* output;  // what standard output begins with
    const char* errors;  // what standard error holds
};

// GoogleTest finds this overload and prints only the case name in failure messages instead of the
// struct's raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class AnswerWithoutDisplayTest : public testing::TestWithParam<AnswerCase> {};

// No X server at all: the toolkit would end the program at once if it were
// asked for a window.
TEST_P(AnswerWithoutDisplayTest, AnswersAndEnds)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The environment is built from nothing: no DISPLAY, and HOME and XDG_RUNTIME_DIR point at an
    // empty temporary folder, so no real user's settings or socket are touched. QT_QPA_PLATFORM
    // forces the X11 backend.
    QProcessEnvironment terminal;
    terminal.insert(QStringLiteral("HOME"), home.path());
    terminal.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    terminal.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    terminal.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    terminal.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(terminal);
    program.start(programPath(), GetParam().arguments);
    // A program that does not end within 20 seconds fails the test.
    ASSERT_TRUE(program.waitForFinished(20'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), GetParam().exitCode);
    const QByteArray output = program.readAllStandardOutput();
    // Standard output is checked only by its start, standard error as a whole.
    EXPECT_TRUE(output.startsWith(GetParam().output)) << output.constData();
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), QLatin1String(GetParam().errors));
}

// --help and --version answer on standard output and end with 0. An unknown option, even after an
// address, ends with 2 and the usage hint on standard error; its expected output "" is a prefix of
// anything, so output is not checked there.
INSTANTIATE_TEST_SUITE_P(
    Lines, AnswerWithoutDisplayTest,
    testing::Values(AnswerCase{"Help", {QStringLiteral("--help")}, 0, "Usage: " LUMETTA_EXECUTABLE " [ADDRESS...]\n", ""},
                    AnswerCase{"Version", {QStringLiteral("--version")}, 0, "Lumetta Video Downloader 3.3.9.0\n", ""},
                    AnswerCase{"UnknownOption",
                               {PrimarySite::link("/73055"), QStringLiteral("--bogus")},
                               2,
                               "",
                               LUMETTA_EXECUTABLE ": unknown option '--bogus'\n"
                               "Try '" LUMETTA_EXECUTABLE " --help' for more information.\n"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

class OneProgramTest : public RoadTest {
protected:
    // Two videos, "/1" titled "Video 1" and "/2" titled "Video 2", are offered before every test.
    void SetUp() override
    {
        RoadTest::SetUp();
        for (const char* n : {"1", "2"}) {
            test::VideoPage page;
            page.title = QStringLiteral("Video ") + QLatin1String(n);
            site_.offerVideo(QByteArray("/") + n, page);
        }
    }
    static QString link(const char* n) { return PrimarySite::link(QByteArray("/") + n); }

    // The titles in the download list once it shows `count` rows.
    QStringList titlesOnceThereAre(int count) const
    {
        QList<QStringList> rows;
        waitFor([&] { return (rows = listRows()).size() >= count; });
        QStringList titles;
        for (const QStringList& row : rows)
            titles.append(row.value(0));
        return titles;
    }
    // A later start that handed over ends with code 0 and prints nothing.
    void expectHandedOver(const LaterStart& later) const
    {
        EXPECT_TRUE(later.ended) << "the later start did not end";
        EXPECT_EQ(later.exitCode, 0);
        EXPECT_EQ(later.output, QString());
    }
};

// "1" is given twice: the first two addresses are added in order and the third is refused with the
// duplicate message; once the box is answered the list holds two rows.
TEST_F(OneProgramTest, AddressesOnTheCommandLineGoThroughAddInTheirOrder)
{
    startProgram({link("1"), link("2"), link("1")});
    // The same refusal as for a typed duplicate.
    const std::optional<WindowId> box = waitForWindow(QStringLiteral("^Error"));
    ASSERT_TRUE(box);
    EXPECT_EQ(boxText(), kNothingToAdd);
    answerBox(*box);
    EXPECT_EQ(titlesOnceThereAre(2), (QStringList{QStringLiteral("Video 1"), QStringLiteral("Video 2")}));
}

// The second start passes both addresses to the running program and ends; one process and one main
// window remain.
TEST_F(OneProgramTest, ALaterStartHandsItsAddressesToTheFirstWindow)
{
    startProgram();
    expectHandedOver(startAgain({link("1"), link("2")}));
    EXPECT_EQ(titlesOnceThereAre(2), (QStringList{QStringLiteral("Video 1"), QStringLiteral("Video 2")}));
    EXPECT_EQ(runningPrograms(), 1);
    EXPECT_EQ(visibleWindows(QStringLiteral("^") + expectedMainTitle()).size(), 1);
}

// A later start without addresses brings the minimized window back to the front and adds no row.
TEST_F(OneProgramTest, ALaterStartWithoutAddressesBringsTheWindowBack)
{
    startProgram();
    minimize(mainWindow());
    ASSERT_TRUE(waitFor([&] { return !mainWindowActive(); }, 5s));
    expectHandedOver(startAgain());
    EXPECT_TRUE(waitFor([&] { return mainWindowActive(); }, 5s)) << "the window did not come back";
    EXPECT_TRUE(listRows().isEmpty());
    EXPECT_EQ(runningPrograms(), 1);
}

// A killed run leaves its socket file in the runtime folder. The next start must take that socket
// over and run as the first program, shown by a later start handing "2" to it.
TEST_F(OneProgramTest, TheSocketOfAKilledRunIsTakenOver)
{
    startProgram();
    killProgram();
    const QString socket = runtimeFolder() + QStringLiteral("/" LUMETTA_EXECUTABLE ".socket");
    ASSERT_TRUE(QFileInfo::exists(socket)) << "a killed run leaves its socket";

    startProgram();
    expectHandedOver(startAgain({link("2")}));
    EXPECT_EQ(titlesOnceThereAre(1), QStringList{QStringLiteral("Video 2")});
    EXPECT_EQ(runningPrograms(), 1);
}

}  // namespace
}  // namespace lumetta::blackbox
