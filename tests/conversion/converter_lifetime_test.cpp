// The converter never outlives the program that started it: whether the
// program is killed or ends without waiting for its downloads, the converter
// and its ffmpeg go, and so does their half-written output.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <ostream>

#include "media_tools.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

using namespace Qt::Literals::StringLiterals;

struct ProgramEndCase {
    const char* name;
    bool killed;  // SIGKILL; otherwise the program ends by itself
};

void PrintTo(const ProgramEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramEnd : public testing::TestWithParam<ProgramEndCase> {};

TEST_P(ProgramEnd, TakesTheConversionAndItsPartialOutputWithIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString output = folder.filePath(u"abcdefgh.flv_"_s);
    QProcess program;
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QCoreApplication::applicationDirPath() + u"/converting_program"_s,
                  {test::builtConverter(), output});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(test::eventually([&] {
        return test::anyNamed(test::processesNaming(output), "ffmpeg") && QFileInfo(output).size() > 0;
    })) << "the conversion did not get under way: " << program.readAllStandardError().toStdString();

    if (GetParam().killed)
        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    else
        program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(10'000));

    EXPECT_TRUE(test::eventually([&] { return test::processesNaming(output).isEmpty(); }))
        << "still running: " << test::processesNaming(output).size() << " processes";
    EXPECT_TRUE(test::eventually([&] { return !QFileInfo::exists(output); }));
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramEnd,
                         testing::Values(ProgramEndCase{"Killed", true}, ProgramEndCase{"EndsWithoutWaiting", false}),
                         [](const testing::TestParamInfo<ProgramEndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumetta
