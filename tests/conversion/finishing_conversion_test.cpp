// The finishing step with the built converter and the system's ffmpeg, on a
// small FLV made at test time, in a save folder whose path holds blanks and
// both quote characters.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "conversion/conversion.h"
#include "conversion/output_formats.h"
#include "finishing_fixture.h"
#include "media_tools.h"
#include "stand_in_program.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

using namespace Qt::Literals::StringLiterals;

// Length in seconds of the FLV made once for the whole suite.
constexpr int kInputSeconds = 2;

// Finishes with the converter built alongside the tests on a real video. The video is made once in
// SetUpTestSuite, and each test's SetUp places a copy as the download.
class RealFinishing : public test::FinishingFixture {
protected:
    static void SetUpTestSuite()
    {
        // The folder lives for the whole suite and is freed in TearDownTestSuite. If making the
        // video fails, video_ stays empty and every SetUp fails with the ffmpeg message.
        videoFolder_ = std::make_unique<QTemporaryDir>();
        const QString path = videoFolder_->filePath(u"input.flv"_s);
        if (test::makeTestVideo(path, kInputSeconds))
            video_ = test::readFile(path);
    }
    static void TearDownTestSuite() { videoFolder_.reset(); }

    void SetUp() override
    {
        test::FinishingFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the check is
        // needed before going on.
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(video_.isEmpty()) << "ffmpeg is needed (scripts/bootstrap installs it)";
        job.converter = test::builtConverter();
        placeDownload(video_);
    }

    // These are static, so every test of the suite shares the folder and the bytes.
    static inline std::unique_ptr<QTemporaryDir> videoFolder_;
    static inline QByteArray video_;
};

// formatName is the container name the media probe reports, e.g. asf for WMV. squarePixels says
// whether the display aspect must come out as 1:1.
struct EndToEndCase {
    const char* name;
    int format;
    int32_t server;
    const char* formatName;
    bool squarePixels;
};

void PrintTo(const EndToEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConvertedDownload : public RealFinishing, public testing::WithParamInterface<EndToEndCase> {};

TEST_P(ConvertedDownload, LeavesTheDownloadAndTheConvertedFileUnderTheTitle)
{
    const EndToEndCase& c = GetParam();
    job.format = c.format;
    job.server = c.server;

    const FinishingResult result = finish();

    ASSERT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();
    EXPECT_FALSE(result.stopped);
    // With a free folder the converted file takes the bare title plus the format's extension, e.g.
    // My clip.avi.
    const QString converted = kTitle + outputFormatExtension(c.format);
    EXPECT_EQ(result.filename, converted);
    // The temporary download ends up under the title with .flv, and nothing else is left in the
    // folder.
    QStringList expected = {converted, u"My clip.flv"_s};
    expected.sort();
    EXPECT_EQ(savedFiles(), expected);
    EXPECT_EQ(test::readFile(inSaveFolder(u"My clip.flv"_s)), video_) << "the download is kept as it came";
    const test::MediaFacts facts = test::probeMedia(inSaveFolder(converted));
    EXPECT_EQ(facts.formatName, QString::fromLatin1(c.formatName));
    EXPECT_EQ(facts.displayAspect == u"1:1"_s, c.squarePixels) << facts.displayAspect.toStdString();

    ASSERT_FALSE(percents.empty()) << "no percentage was reported";
    // The last percentage only has to be near 100, because the converted time may fall short of or
    // pass the announced duration and nothing caps the figure.
    EXPECT_GE(percents.back(), 95);
    EXPECT_LE(percents.back(), 105);
    EXPECT_TRUE(told.isEmpty());
    // Exactly one pause of 500 ms is requested while finishing.
    EXPECT_EQ(pauses, std::vector<int>({500}));
}

// Only an AVI of server 33 is made with square pixels.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertedDownload,
    testing::Values(EndToEndCase{"Avi", kFormatAvi, 9, "avi", false},
                    EndToEndCase{"AviOfTheSquarePixelServer", kFormatAvi, kSquarePixelServer, "avi", true},
                    EndToEndCase{"MpegOfTheSquarePixelServer", kFormatMpeg, kSquarePixelServer, "mpeg", false},
                    EndToEndCase{"WmvOfTheSquarePixelServer", kFormatWmv, kSquarePixelServer, "asf", false}),
    [](const testing::TestParamInfo<EndToEndCase>& info) { return std::string(info.param.name); });

struct ClashCase {
    const char* name;
    bool olderAvi;
    bool olderFlv;
};

void PrintTo(const ClashCase& c, std::ostream* out)
{
    *out << c.name;
}

class NameClash : public RealFinishing, public testing::WithParamInterface<ClashCase> {};

TEST_P(NameClash, ATakenNameIsLeftAloneAndTheNewFileGoesBesideIt)
{
    const ClashCase& c = GetParam();
    const QByteArray olderAvi = "an older AVI of the same title";
    const QByteArray olderFlv = "an older FLV of the same title";
    // The older files hold text, not video, so reading them back shows they were neither replaced
    // nor converted over.
    if (c.olderAvi) {
        ASSERT_TRUE(test::writeFile(inSaveFolder(u"My clip.avi"_s), olderAvi));
    }
    if (c.olderFlv) {
        ASSERT_TRUE(test::writeFile(inSaveFolder(u"My clip.flv"_s), olderFlv));
    }

    const FinishingResult result = finish();
    ASSERT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();

    QStringList olderNames;
    if (c.olderAvi) {
        EXPECT_EQ(test::readFile(inSaveFolder(u"My clip.avi"_s)), olderAvi);
        olderNames << u"My clip.avi"_s;
    }
    if (c.olderFlv) {
        EXPECT_EQ(test::readFile(inSaveFolder(u"My clip.flv"_s)), olderFlv);
        olderNames << u"My clip.flv"_s;
    }
    // On a clash, the new name is the title, an underscore and three letters (upper, lower, then
    // either), then the extension. savedFileMatching returns a name only when exactly one file
    // fits; otherwise it returns empty, which the next assertion catches.
    const QString avi = c.olderAvi ? savedFileMatching(test::suffixedPattern(kTitle, u".avi"_s)) : u"My clip.avi"_s;
    const QString flv = c.olderFlv ? savedFileMatching(test::suffixedPattern(kTitle, u".flv"_s)) : u"My clip.flv"_s;
    ASSERT_FALSE(avi.isEmpty() || flv.isEmpty()) << savedFiles().join(u", "_s).toStdString();
    // The result names the converted file even when it had to take a suffixed name.
    EXPECT_EQ(result.filename, avi);
    EXPECT_EQ(test::probeMedia(inSaveFolder(avi)).formatName, u"avi"_s);
    EXPECT_EQ(test::readFile(inSaveFolder(flv)), video_);
    QStringList expected = olderNames + QStringList{avi, flv};
    expected.removeDuplicates();
    expected.sort();
    EXPECT_EQ(savedFiles(), expected);
}

// Both checks that each clash gets its own suffixed name, independently of the other.
INSTANTIATE_TEST_SUITE_P(Table, NameClash,
                         testing::Values(ClashCase{"OlderAvi", true, false}, ClashCase{"OlderFlv", false, true},
                                         ClashCase{"Both", true, true}),
                         [](const testing::TestParamInfo<ClashCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumetta
