// The converter as the program runs it: found where the user's PATH says,
// and never outliving the program, however the program ends.
#include <QFile>

#include "blackbox/road.h"

namespace lumetta::blackbox {
namespace {

const QByteArray kPage = "/73055";
constexpr int kMpeg = 2;

class ConverterTest : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        putSlowFfmpegOnPath();
    }

    // Adds a video of `seconds` to be converted to MPEG and waits until the
    // converter runs.
    void startAConversion(int seconds)
    {
        test::TestResponse stream;
        stream.body = testVideo(seconds);
        site_.offerVideo(kPage, test::VideoPage(), stream);
        startProgram();
        chooseFormat(kMpeg);
        turnAutostartOn();
        addLink(kPage);
        ASSERT_TRUE(waitFor([&] { return converting(); }, 60s))
            << "no conversion ran: " << qPrintable(documentsFiles().join(u' '));
    }
};

TEST_F(ConverterTest, AnFfmpegOnlyOnThePathConverts)
{
    startAConversion(2);
    EXPECT_TRUE(QFile::exists(ffmpegRunsFile()));
    ASSERT_TRUE(waitFor([&] { return firstRow().value(2) == QLatin1String("100%"); }, 60s))
        << qPrintable(firstRow().join(u' '));
    const QStringList converted{QStringLiteral("My clip.flv"), QStringLiteral("My clip.mpeg")};
    EXPECT_TRUE(waitFor([&] { return documentsFiles() == converted; })) << qPrintable(documentsFiles().join(u' '));
}

enum class Ending { Exit, CloseBox, Kill };

class ConverterLifetimeTest : public ConverterTest, public testing::WithParamInterface<Ending> {};

TEST_P(ConverterLifetimeTest, TheConversionEndsWithTheProgramAndLeavesNoPartialOutput)
{
    startAConversion(30);
    switch (GetParam()) {
    case Ending::Exit: clickMain(place::kExit); break;
    case Ending::CloseBox: closeByCloseBox(mainWindow()); break;
    case Ending::Kill: killProgram(); break;
    }
    EXPECT_TRUE(waitForExit(20s));
    EXPECT_TRUE(waitFor([&] { return sessionProcesses().isEmpty(); }, 10s)) << qPrintable(sessionProcesses().join(u' '));
    // Only the download is left, under its temporary name: no output of a
    // conversion that never finished.
    for (const QString& name : documentsFiles())
        EXPECT_TRUE(name.endsWith(QLatin1String(".flv"))) << qPrintable(name);
}

INSTANTIATE_TEST_SUITE_P(, ConverterLifetimeTest, testing::Values(Ending::Exit, Ending::CloseBox, Ending::Kill),
                         [](const auto& info) {
                             switch (info.param) {
                             case Ending::Exit: return std::string("Exit");
                             case Ending::CloseBox: return std::string("CloseBox");
                             case Ending::Kill: return std::string("Kill");
                             }
                             return std::string();
                         });

}  // namespace
}  // namespace lumetta::blackbox
