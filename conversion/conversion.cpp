/*
 * Builds the converter's command line for a chosen output format. converterArguments returns
 * nothing for a format the converter does not make. Otherwise it puts the input after -i, then the
 * format's codec and container options from formatOptions, then -y and the output. The file also
 * gives the converter's file name on each platform, its path in the program folder, and the
 * temporary output name beside a download.
 */
#include "conversion/conversion.h"

#include "conversion/file_naming.h"

#include "conversion/output_formats.h"

namespace lumetta {

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList avi(int32_t server)
{
    QStringList options = {u"-sameq"_s, u"-vcodec"_s, u"mpeg4"_s};
    // The aspect option sits after the video codec and before the audio options; any other server
    // gets no aspect option.
    if (server == kSquarePixelServer)
        options << u"-aspect"_s << u"1:1"_s;
    options << u"-acodec"_s << u"libmp3lame"_s << u"-f"_s << u"avi"_s;
    return options;
}

// The options between the input and "-y output", by format.
QStringList formatOptions(int format, int32_t server)
{
    switch (format) {
    case kFormatAvi:
        return avi(server);
    case kFormatMpeg:
        return {u"-sameq"_s, u"-vcodec"_s, u"mpeg1video"_s, u"-r"_s, u"29.97"_s,
                u"-acodec"_s, u"mp2"_s, u"-f"_s, u"mpeg"_s};
    case kFormatWmv:
        return {u"-f"_s, u"asf"_s, u"-sameq"_s, u"-vcodec"_s, u"wmv2"_s, u"-acodec"_s, u"wmav2"_s};
    case kFormatMp4Ipod:
        // Baseline H.264 no larger than 640x480, the most an iPod plays.
        return {u"-vcodec"_s, u"libx264"_s, u"-profile:v"_s, u"baseline"_s, u"-level"_s, u"3.0"_s,
                u"-pix_fmt"_s, u"yuv420p"_s, u"-vf"_s,
                u"scale=w='min(640,iw)':h='min(480,ih)':force_original_aspect_ratio=decrease:force_divisible_by=2"_s,
                u"-acodec"_s, u"aac"_s, u"-f"_s, u"mp4"_s};
    case kFormatMov:
        return {u"-vcodec"_s, u"mpeg4"_s, u"-q:v"_s, u"2"_s, u"-acodec"_s, u"libmp3lame"_s,
                u"-f"_s, u"mov"_s};
    case kFormatMp4Psp:
        return {u"-vcodec"_s, u"libx264"_s, u"-profile:v"_s, u"main"_s, u"-level"_s, u"3.0"_s,
                u"-pix_fmt"_s, u"yuv420p"_s, u"-s"_s, u"320x240"_s,
                u"-acodec"_s, u"aac"_s, u"-ar"_s, u"48000"_s, u"-f"_s, u"psp"_s};
    case kFormat3gp:
        // H.263 takes only its standard picture sizes; ffmpeg has no AMR-NB
        // encoder here, so the sound is mono AAC.
        return {u"-vcodec"_s, u"h263"_s, u"-s"_s, u"176x144"_s,
                u"-acodec"_s, u"aac"_s, u"-ac"_s, u"1"_s, u"-ar"_s, u"22050"_s, u"-f"_s, u"3gp"_s};
    case kFormat3g2:
        return {u"-vcodec"_s, u"mpeg4"_s, u"-acodec"_s, u"aac"_s, u"-f"_s, u"3g2"_s};
    case kFormatMp3:
        return {u"-vn"_s, u"-acodec"_s, u"libmp3lame"_s, u"-q:a"_s, u"2"_s, u"-f"_s, u"mp3"_s};
    case kFormatWav:
        return {u"-vn"_s, u"-acodec"_s, u"pcm_s16le"_s, u"-f"_s, u"wav"_s};
    default:
        // An unknown format adds no options. converterArguments rejects such indexes before
        // calling here.
        return {};
    }
}

}  // namespace

QString converterFileName()
{
#ifdef Q_OS_WIN
    return u"mediaforge.exe"_s;
#else
    return u"mediaforge"_s;
#endif
}

QString converterPath(const QString& programFolder)
{
    return pathInFolder(programFolder, converterFileName());
}

QString converterOutputName(const QString& filenamet)
{
    // For example, "clip.tmp" becomes "clip.tmp_".
    return filenamet + u'_';
}

bool isConvertedFormat(int format)
{
    // Converted indexes lie strictly between FLV and kFormatCount, so FLV and every index from
    // kFormatCount up give false.
    return format > kFormatFlv && format < kFormatCount;
}

QStringList converterArguments(int format, int32_t server, const QString& input, const QString& output)
{
    // An empty list means there is nothing to run.
    if (!isConvertedFormat(format))
        return {};
    QStringList arguments = {u"-i"_s, input};
    arguments << formatOptions(format, server);
    // With -y the converter overwrites an existing output file instead of asking.
    arguments << u"-y"_s << output;
    return arguments;
}

}  // namespace lumetta
