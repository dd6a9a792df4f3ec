/*
 * Keeps one table of labels and extensions indexed by the OutputFormat values, from which the Save
 * As labels and each format's extension are read.
 */
#include "conversion/output_formats.h"

#include <array>

namespace lumetta {

namespace {

struct FormatFacts {
    const char16_t* label;
    const char16_t* extension;
};

// One row per format, in the order of the enum.
constexpr std::array<FormatFacts, kFormatCount> kFormats = {{
    {u"FLV for WEB (not converted)", u".flv"},
    {u"AVI for Windows (XVID + MP3)", u".avi"},
    {u"MPEG for Windows (MPEG2 + MP2)", u".mpeg"},
    {u"WMV for Windows (WMV2 + WMAV2)", u".wmv"},
    {u"MP4 for Ipod (MP4 + AAC)", u".mp4"},
    {u"MOV for Mac (MP4 + MP3)", u".mov"},
    {u"MP4 for PSP (MP4 + AAC)", u".mp4"},
    {u"3GP for Mobile (H263 + AMR_NB)", u".3gp"},
    {u"3G2 for Mobile (MP4 + AAC)", u".3g2"},
    {u"MP3 (audio only)", u".mp3"},
    {u"WAV (audio only)", u".wav"},
}};

}  // namespace

const QStringList& outputFormatLabels()
{
    // The list is built once on the first call and kept for the program's life; later calls return
    // the same list.
    static const QStringList labels = [] {
        QStringList result;
        for (const FormatFacts& format : kFormats)
            result.append(QString::fromUtf16(format.label));
        return result;
    }();
    return labels;
}

QString outputFormatExtension(int format)
{
    // An index outside the table returns an empty string instead of reading past it; the iPod and
    // PSP rows share ".mp4".
    if (format < 0 || format >= kFormatCount)
        return {};
    return QString::fromUtf16(kFormats[format].extension);
}

}  // namespace lumetta
