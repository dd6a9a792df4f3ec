/*
 * Builds each final name as title plus extension, asks the taken callback once per name, and on a
 * clash falls back to a single suffixed name that is not checked again.
 */
#include "conversion/final_names.h"

#include "conversion/conversion.h"
#include "conversion/output_formats.h"

namespace lumetta {

namespace {

QString freeName(const QString& title, const QString& extension, const NameTaken& taken,
                 const RandomSuffix& randomSuffix)
{
    const QString name = title + extension;
    if (!taken(name))
        return name;
    return nameBesideTaken(title, extension, randomSuffix());
}

}  // namespace

QString nameBesideTaken(const QString& title, const QString& extension, const QString& suffix)
{
    return title + u'_' + suffix + extension;
}

FinalNames finalNames(int format, const QString& title, bool hasConvertedFile, const NameTaken& taken,
                      const RandomSuffix& randomSuffix)
{
    FinalNames names;
    // The converted name is given only when the format converts and an output exists; the download
    // always gets the FLV extension, and filename prefers the converted name.
    if (isConvertedFormat(format) && hasConvertedFile)
        names.converted = freeName(title, outputFormatExtension(format), taken, randomSuffix);
    names.download = freeName(title, outputFormatExtension(kFormatFlv), taken, randomSuffix);
    names.filename = names.converted.isEmpty() ? names.download : names.converted;
    return names;
}

}  // namespace lumetta
