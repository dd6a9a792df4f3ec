// Real conversions: the built converter runs the system's ffmpeg on a small
// generated FLV. Each takes a second or so.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "conversion/conversion.h"
#include "conversion/file_naming.h"
#include "conversion/converter_progress.h"
#include "conversion/output_formats.h"
#include "media_tools.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

using namespace Qt::Literals::StringLiterals;

// The input's length in seconds, which is also the duration the progress tracker must read.
constexpr int kInputSeconds = 2;
const QString kDownloadName = u"abcdefgh.flv"_s;

// One downloaded video in a save folder whose path holds blanks and quotes,
// which reach ffmpeg intact since no shell stands between.
class RealConversion : public testing::Test {
protected:
    // Runs once for the whole suite. The folder name holds blanks, both quotes and a comma. A
    // failure here cannot fail tests one by one, so it is recorded and each SetUp asserts it.
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<QTemporaryDir>();
        saveto_ = root_->path() + u"/My \"saved\" videos, it's here"_s;
        QDir().mkpath(saveto_);
        inputMade_ = test::makeTestVideo(pathInFolder(saveto_, kDownloadName), kInputSeconds);
    }
    // Removes the temporary folder and every output in it.
    static void TearDownTestSuite() { root_.reset(); }

    void SetUp() override { ASSERT_TRUE(inputMade_) << "ffmpeg is needed (scripts/bootstrap installs it)"; }

    // percentageShown becomes true as soon as either feed or finish reports a new percentage.
    struct Conversion {
        test::ProgramRun run;
        ConverterProgress progress;
        bool percentageShown = false;
        QString output;
    };

    static Conversion convert(int format, int32_t server)
    {
        Conversion conversion;
        conversion.output = pathInFolder(saveto_, converterOutputName(kDownloadName));
        // Every format writes to the same output name, so the previous test's file is removed
        // first and cannot be probed by mistake.
        QFile::remove(conversion.output);
        const QStringList arguments
            = converterArguments(format, server, pathInFolder(saveto_, kDownloadName), conversion.output);
        // The tracker is fed each chunk of standard error as it arrives, in the same way the
        // program would.
        conversion.run = test::runProgram(test::builtConverter(), arguments,
                                          QProcessEnvironment::systemEnvironment(), [&](const QByteArray& chunk) {
                                              if (conversion.progress.feed(chunk))
                                                  conversion.percentageShown = true;
                                          });
        // finish runs after the process has ended, for whatever the last chunk left behind.
        if (conversion.progress.finish())
            conversion.percentageShown = true;
        return conversion;
    }

    static inline std::unique_ptr<QTemporaryDir> root_;
    static inline QString saveto_;
    static inline bool inputMade_ = false;
};

struct FormatCase {
    int format;
    const char* formatName;
    const char* majorBrand;
    QStringList codecs;
    const char* pictureSize;
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << "format " << c.format;
}

class EveryFormat : public RealConversion, public testing::WithParamInterface<FormatCase> {};

TEST_P(EveryFormat, MakesItsContainerAndCodecsAndReportsProgress)
{
    const FormatCase& c = GetParam();
    Conversion conversion = convert(c.format, 9);
    ASSERT_TRUE(conversion.run.started);
    ASSERT_EQ(conversion.run.exitCode, 0) << conversion.run.standardError.toStdString();

    const test::MediaFacts facts = test::probeMedia(conversion.output);
    EXPECT_EQ(facts.formatName, QString::fromLatin1(c.formatName));
    EXPECT_EQ(facts.majorBrand, QString::fromLatin1(c.majorBrand));
    EXPECT_EQ(facts.codecs, c.codecs);
    EXPECT_EQ(facts.pictureSize, QString::fromLatin1(c.pictureSize));

    // The tracker must have read the input's two seconds from ffmpeg's Duration line.
    EXPECT_EQ(conversion.progress.duration(), uint32_t{kInputSeconds});
    EXPECT_TRUE(conversion.percentageShown);
}

// ffprobe gives this one format name for the whole MP4 family, so those rows are told apart by
// major brand.
const char* const kMp4Family = "mov,mp4,m4a,3gp,3g2,mj2";

// In the 3GP row the picture is expected at 176x144, not 320x240. The MP3 and WAV rows have no
// video stream, so their picture size is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryFormat,
    testing::Values(FormatCase{kFormatAvi, "avi", "", {u"mp3"_s, u"mpeg4"_s}, "320x240"},
                    FormatCase{kFormatMpeg, "mpeg", "", {u"mp2"_s, u"mpeg1video"_s}, "320x240"},
                    FormatCase{kFormatWmv, "asf", "", {u"wmav2"_s, u"wmv2"_s}, "320x240"},
                    FormatCase{kFormatMp4Ipod, kMp4Family, "isom", {u"aac"_s, u"h264"_s}, "320x240"},
                    FormatCase{kFormatMov, kMp4Family, "qt", {u"mp3"_s, u"mpeg4"_s}, "320x240"},
                    FormatCase{kFormatMp4Psp, kMp4Family, "MSNV", {u"aac"_s, u"h264"_s}, "320x240"},
                    FormatCase{kFormat3gp, kMp4Family, "3gp4", {u"aac"_s, u"h263"_s}, "176x144"},
                    FormatCase{kFormat3g2, kMp4Family, "3g2a", {u"aac"_s, u"mpeg4"_s}, "320x240"},
                    FormatCase{kFormatMp3, "mp3", "", {u"mp3"_s}, ""},
                    FormatCase{kFormatWav, "wav", "", {u"pcm_s16le"_s}, ""}),
    [](const testing::TestParamInfo<FormatCase>& info) {
        // The test name is the extension without its dot, then "_" and the format number.
        return outputFormatExtension(info.param.format).mid(1).toStdString() + "_"
            + std::to_string(info.param.format);
    });

// The picture keeps 320x240 samples but must display with a 1:1 aspect.
TEST_F(RealConversion, SquarePixelServerGetsASquareAviPicture)
{
    Conversion conversion = convert(kFormatAvi, kSquarePixelServer);
    ASSERT_EQ(conversion.run.exitCode, 0) << conversion.run.standardError.toStdString();
    EXPECT_EQ(test::probeMedia(conversion.output).displayAspect, u"1:1"_s);
    EXPECT_EQ(test::probeMedia(conversion.output).pictureSize, u"320x240"_s);
}

TEST_F(RealConversion, AFailingConversionEndsWithFfmpegsErrorAndCode)
{
    // The input does not exist. ffmpeg's exit code 1 and its message pass through the converter,
    // and no output file is left behind.
    const test::ProgramRun run = test::runProgram(
        test::builtConverter(),
        converterArguments(kFormatAvi, 9, pathInFolder(saveto_, u"missing.flv"_s), pathInFolder(saveto_, u"missing.flv_"_s)));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains("No such file or directory")) << run.standardError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pathInFolder(saveto_, u"missing.flv_"_s)));
}

}  // namespace
}  // namespace lumetta
