#include <gtest/gtest.h>

#include <QSet>

#include "conversion/final_names.h"
#include "conversion/output_formats.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

using namespace Qt::Literals::StringLiterals;

// A save folder that holds the given names, and random suffixes dealt in order.
class FinalNamesTest : public testing::Test {
protected:
    FinalNames names(int format, bool hasConvertedFile)
    {
        return finalNames(
            format, u"My clip"_s, hasConvertedFile, [this](const QString& name) { return folder.contains(name); },
            [this] { return suffixes.takeFirst(); });
    }

    QSet<QString> folder;
    QStringList suffixes = {u"QwE"_s, u"AsD"_s};
};

TEST_F(FinalNamesTest, TitleAndExtensionWhenTheFolderHasRoom)
{
    const FinalNames avi = names(kFormatAvi, true);
    EXPECT_EQ(avi.converted, u"My clip.avi"_s);
    EXPECT_EQ(avi.download, u"My clip.flv"_s);
    EXPECT_EQ(avi.filename, u"My clip.avi"_s);

    const FinalNames flv = names(kFormatFlv, false);
    EXPECT_TRUE(flv.converted.isEmpty());
    EXPECT_EQ(flv.download, u"My clip.flv"_s);
    EXPECT_EQ(flv.filename, u"My clip.flv"_s);
    EXPECT_EQ(suffixes.size(), 2) << "no suffix is drawn without a clash";
}

TEST_F(FinalNamesTest, ATakenNameGetsARandomSuffixOnce)
{
    folder = {u"My clip.mp3"_s};
    const FinalNames mp3 = names(kFormatMp3, true);
    EXPECT_EQ(mp3.converted, u"My clip_QwE.mp3"_s);
    EXPECT_EQ(mp3.filename, u"My clip_QwE.mp3"_s);
    EXPECT_EQ(mp3.download, u"My clip.flv"_s);

    // One try only, even when the suffixed name is taken as well.
    folder = {u"My clip.wav"_s, u"My clip_AsD.wav"_s};
    EXPECT_EQ(names(kFormatWav, true).converted, u"My clip_AsD.wav"_s);
}

// An older download of the same title is neither replaced nor named by the job.
TEST_F(FinalNamesTest, AnOlderDownloadOfTheSameTitleStaysAndIsNotNamed)
{
    folder = {u"My clip.flv"_s, u"My clip.avi"_s};
    const FinalNames avi = names(kFormatAvi, true);
    EXPECT_EQ(avi.converted, u"My clip_QwE.avi"_s);
    EXPECT_EQ(avi.download, u"My clip_AsD.flv"_s);

    suffixes = {u"ZxC"_s};
    const FinalNames flv = names(kFormatFlv, false);
    EXPECT_EQ(flv.download, u"My clip_ZxC.flv"_s);
    EXPECT_EQ(flv.filename, u"My clip_ZxC.flv"_s);
}

// No converter, a converter that could not start, or a stop whose partial
// output was removed: the job names the download it has.
TEST_F(FinalNamesTest, WithoutAConvertedFileTheJobNamesItsDownload)
{
    for (int format = kFormatAvi; format < kFormatCount; ++format) {
        const FinalNames names = this->names(format, false);
        EXPECT_TRUE(names.converted.isEmpty()) << format;
        EXPECT_EQ(names.filename, u"My clip.flv"_s) << format;
    }
}

TEST(NameBesideTaken, SuffixGoesBeforeTheExtension)
{
    EXPECT_EQ(nameBesideTaken(u"Mr. Bean"_s, u".mpeg"_s, u"XyZ"_s), u"Mr. Bean_XyZ.mpeg"_s);
}

}  // namespace
}  // namespace lumetta
