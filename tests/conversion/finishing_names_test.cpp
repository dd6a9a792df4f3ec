// The finishing step without a conversion: FLV chosen, or no converter beside
// the program. The download takes its final name and never replaces a file.

#include <gtest/gtest.h>

#include <QDir>
#include <ostream>

#include "conversion/output_formats.h"
#include "finishing_fixture.h"
#include "stand_in_program.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

using namespace Qt::Literals::StringLiterals;

const QByteArray kDownload = "the new download";
const QByteArray kOlderFile = "an older download of the same title";

enum class ConverterThere { No, Directory, Yes };

// One table row: the chosen format, what stands at the converter path, whether "My clip.flv"
// already exists, and whether the step must report the missing converter both through its hook and
// in the result.
struct NoConversionCase {
    const char* name;
    int format;
    ConverterThere converter;
    bool olderFlv;
    bool told;
};

void PrintTo(const NoConversionCase& c, std::ostream* out)
{
    *out << c.name;
}

class FinishingStep : public test::FinishingFixture {};

class NoConversion : public test::FinishingFixture, public testing::WithParamInterface<NoConversionCase> {};

TEST_P(NoConversion, TheDownloadTakesTheTitleOrAFreeNameBesideIt)
{
    const NoConversionCase& c = GetParam();
    job.format = c.format;
    placeDownload(kDownload);
    if (c.converter == ConverterThere::Directory) {
        // A folder at the converter path is not a converter; the MPEG row expects the same report
        // as when nothing is there.
        ASSERT_TRUE(QDir().mkpath(job.converter));
    }
    if (c.converter == ConverterThere::Yes)
        placeStandInConverter("echo ran > \"$out\"\n");
    if (c.olderFlv) {
        ASSERT_TRUE(test::writeFile(inSaveFolder(u"My clip.flv"_s), kOlderFile));
    }

    const FinishingResult result = finish();

    EXPECT_FALSE(result.stopped);
    // An older "My clip.flv" must not be replaced, so the download takes a suffixed name that is
    // found by pattern. savedFileMatching gives an empty string when nothing matches, and the next
    // check catches that and prints the folder's contents.
    const QString expected = c.olderFlv ? savedFileMatching(test::suffixedPattern(kTitle, u".flv"_s)) : u"My clip.flv"_s;
    ASSERT_FALSE(expected.isEmpty()) << savedFiles().join(u", "_s).toStdString();
    EXPECT_EQ(result.filename, expected);
    EXPECT_EQ(test::readFile(inSaveFolder(expected)), kDownload);
    if (c.olderFlv) {
        EXPECT_EQ(test::readFile(inSaveFolder(u"My clip.flv"_s)), kOlderFile) << "the older file is untouched";
        // Exactly the two names must be present. This rules out any converter output, which in the
        // FlvWithConverter rows shows that the script never ran.
        EXPECT_EQ(savedFiles(), QStringList({u"My clip.flv"_s, expected}));
    } else {
        EXPECT_EQ(savedFiles(), QStringList({u"My clip.flv"_s}));
    }

    if (c.told) {
        // The same single message goes to the hook once and into result.failure. The download is
        // still renamed to its title.
        EXPECT_EQ(told, QStringList({u"mediaforge was not found. Conversion aborted."_s}));
        EXPECT_EQ(result.failure, u"mediaforge was not found. Conversion aborted."_s);
    } else {
        EXPECT_TRUE(told.isEmpty());
        EXPECT_TRUE(result.failure.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoConversion,
    testing::Values(NoConversionCase{"FlvWithoutConverter", kFormatFlv, ConverterThere::No, false, false},
                    NoConversionCase{"FlvWithoutConverterBesideAnOlderFlv", kFormatFlv, ConverterThere::No, true,
                                     false},
                    // The converter is not run for FLV (the stand-in would write its output).
                    NoConversionCase{"FlvWithConverter", kFormatFlv, ConverterThere::Yes, false, false},
                    NoConversionCase{"FlvWithConverterBesideAnOlderFlv", kFormatFlv, ConverterThere::Yes, true,
                                     false},
                    NoConversionCase{"AviWithoutConverter", kFormatAvi, ConverterThere::No, false, true},
                    NoConversionCase{"AviWithoutConverterBesideAnOlderFlv", kFormatAvi, ConverterThere::No, true,
                                     true},
                    NoConversionCase{"MpegWhereTheConverterIsAFolder", kFormatMpeg, ConverterThere::Directory,
                                     false, true}),
    [](const testing::TestParamInfo<NoConversionCase>& info) { return std::string(info.param.name); });

// The hook records that it was asked and answers "stop". Because no converter is placed, the step
// must never ask it, must never report a pause, and must still give the download its title.
TEST_F(FinishingStep, WithoutAConverterTheStepNeitherPausesNorAsksForAStop)
{
    placeDownload(kDownload);
    bool asked = false;
    stopWhen = [&] {
        asked = true;
        return true;
    };
    const FinishingResult result = finish();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(result.stopped);
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(result.filename, u"My clip.flv"_s);
}

TEST_F(FinishingStep, AStopBeforeTheConversionLeavesTheDownloadUnderItsTemporaryName)
{
    placeDownload(kDownload);
    placeStandInConverter("echo ran > \"$out\"\n");
    stopWhen = [] { return true; };
    const FinishingResult result = finish();
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.filename, kTemporaryName);
    EXPECT_EQ(savedFiles(), QStringList({kTemporaryName}));
}

}  // namespace
}  // namespace lumetta
