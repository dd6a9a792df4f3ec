/*
 * Checks the argument lists handed to the converter for each output format, the format table of
 * labels and extensions, and the helpers that place the converter and name its output.
 * converterArguments is the centre: each list starts with -i and the input, ends with -y and the
 * output, and is empty for FLV or an index outside the table. Only an AVI for kSquarePixelServer
 * gains -aspect 1:1. The tests compare whole lists, so option order matters as much as content.
 */
#include <gtest/gtest.h>

#include "conversion/conversion.h"
#include "conversion/file_naming.h"
#include "conversion/output_formats.h"
#include "support/qt_printers.h"

namespace lumetta {
using namespace Qt::Literals::StringLiterals;

namespace {

// The blank in the folder name must survive inside one argument; the output is the input with a
// trailing underscore, as converterOutputName makes it.
const QString kInput = QStringLiteral("/home/a b/Videos/abcdefgh.flv");
const QString kOutput = QStringLiteral("/home/a b/Videos/abcdefgh.flv_");

// "-i", the input, the given options split at blanks, the output.
QStringList withPaths(const char* options)
{
    // The options are split at single blanks, so the string must hold exactly one blank between
    // options; "-f avi -y" becomes the three elements "-f", "avi", "-y".
    return QStringList{u"-i"_s, kInput} + QString::fromLatin1(options).split(u' ') + QStringList{kOutput};
}

// The lists the legacy command lines give, path by path.
TEST(ConverterArguments, LegacyFormatsKeepTheirOptionsInOrder)
{
    // With server 9 no -aspect appears; the WMV list puts -f asf first, while AVI and MPEG put -f
    // last.
    EXPECT_EQ(converterArguments(kFormatAvi, 9, kInput, kOutput),
              withPaths("-sameq -vcodec mpeg4 -acodec libmp3lame -f avi -y"));
    EXPECT_EQ(converterArguments(kFormatMpeg, 9, kInput, kOutput),
              withPaths("-sameq -vcodec mpeg1video -r 29.97 -acodec mp2 -f mpeg -y"));
    EXPECT_EQ(converterArguments(kFormatWmv, 9, kInput, kOutput),
              withPaths("-f asf -sameq -vcodec wmv2 -acodec wmav2 -y"));
}

TEST(ConverterArguments, SquarePixelsOnlyForThatServersAvi)
{
    // The aspect option sits right after the video codec and before the audio options.
    EXPECT_EQ(converterArguments(kFormatAvi, kSquarePixelServer, kInput, kOutput),
              withPaths("-sameq -vcodec mpeg4 -aspect 1:1 -acodec libmp3lame -f avi -y"));
    // Every format from kFormatMpeg to the end of the table must give the same list for
    // kSquarePixelServer as for server 9.
    for (int format = kFormatMpeg; format < kFormatCount; ++format) {
        EXPECT_EQ(converterArguments(format, kSquarePixelServer, kInput, kOutput),
                  converterArguments(format, 9, kInput, kOutput))
            << format;
    }
}

TEST(ConverterArguments, EveryConvertedFormatReadsTheInputAndOverwritesTheOutput)
{
    // Paths with the characters a shell would act on stay single arguments.
    const QString input = QStringLiteral("/tmp/it's \"here\"; rm -rf ~/x $(y).flv");
    const QString output = input + u'_';
    for (int format = kFormatAvi; format < kFormatCount; ++format) {
        const QStringList arguments = converterArguments(format, 9, input, output);
        // Six is the shortest list: -i, input, -f, its value, -y, output. Asserting this first
        // gives the slices below something to compare.
        ASSERT_GE(arguments.size(), 6) << format;
        EXPECT_EQ(arguments.mid(0, 2), (QStringList{u"-i"_s, input})) << format;
        EXPECT_EQ(arguments.mid(arguments.size() - 2), (QStringList{u"-y"_s, output})) << format;
        // Exactly one element equals the input, so the input is not repeated; the output differs
        // by its underscore and is not counted.
        EXPECT_EQ(arguments.count(input), 1) << format;
        EXPECT_TRUE(arguments.contains(u"-f"_s)) << "the container comes from -f, not the name: " << format;
    }
}

TEST(ConverterArguments, NoConversionForFlvOrAnUnknownFormat)
{
    EXPECT_FALSE(isConvertedFormat(kFormatFlv));
    EXPECT_TRUE(converterArguments(kFormatFlv, 9, kInput, kOutput).isEmpty());
    // Indices -1 and kFormatCount lie just outside the table, and both get the same empty answer
    // as FLV.
    EXPECT_TRUE(converterArguments(-1, 9, kInput, kOutput).isEmpty());
    EXPECT_TRUE(converterArguments(kFormatCount, 9, kInput, kOutput).isEmpty());
    for (int format = kFormatAvi; format < kFormatCount; ++format)
        EXPECT_TRUE(isConvertedFormat(format)) << format;
}

TEST(OutputFormats, EachFormatHasItsLabelAndExtension)
{
    // Indexed by format number, with FLV at 0. Two entries share .mp4, so an extension does not
    // identify a format.
    const QStringList extensions = {u".flv"_s, u".avi"_s, u".mpeg"_s, u".wmv"_s, u".mp4"_s, u".mov"_s,
                                    u".mp4"_s, u".3gp"_s, u".3g2"_s, u".mp3"_s, u".wav"_s};
    ASSERT_EQ(outputFormatLabels().size(), kFormatCount);
    for (int format = 0; format < kFormatCount; ++format)
        EXPECT_EQ(outputFormatExtension(format), extensions[format]) << format;
    EXPECT_EQ(outputFormatLabels()[kFormatFlv], u"FLV for WEB (not converted)"_s);
    EXPECT_EQ(outputFormatLabels()[kFormatWav], u"WAV (audio only)"_s);
    // An index outside the table gives an empty extension rather than failing.
    EXPECT_TRUE(outputFormatExtension(kFormatCount).isEmpty());
    EXPECT_TRUE(outputFormatExtension(-1).isEmpty());
}

TEST(ConversionPaths, ConverterBesideTheProgramAndOutputBesideTheDownload)
{
    EXPECT_EQ(converterPath(u"/opt/lumetta/bin"_s), u"/opt/lumetta/bin/mediaforge"_s);
    // A trailing slash on the folder is not doubled.
    EXPECT_EQ(converterPath(u"/opt/lumetta/bin/"_s), u"/opt/lumetta/bin/mediaforge"_s);
    EXPECT_EQ(pathInFolder(u"/home/a b/My Videos"_s, u"abcdefgh.flv"_s), u"/home/a b/My Videos/abcdefgh.flv"_s);
    // The root folder joins without an extra slash, giving /x.avi and not //x.avi.
    EXPECT_EQ(pathInFolder(u"/"_s, u"x.avi"_s), u"/x.avi"_s);
    EXPECT_EQ(converterOutputName(u"abcdefgh.flv"_s), u"abcdefgh.flv_"_s);
}

}  // namespace
}  // namespace lumetta
