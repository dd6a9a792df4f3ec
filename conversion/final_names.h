#pragma once

#include <QString>
#include <functional>

namespace lumetta {

// The names, inside the save folder, that the finishing step gives its files.
struct FinalNames {
    QString filename;   // the job's file afterwards: what Play and Browse open
    QString converted;  // the converter's output; empty when there is none to name
    QString download;   // the downloaded FLV, kept beside a converted file
};

// Whether a name is already taken in the save folder.
using NameTaken = std::function<bool(const QString& name)>;
// Three random characters: upper-case, lower-case, either.
using RandomSuffix = std::function<QString()>;

// A taken name gets, once, "_" and the three characters before its extension;
// a second clash is not looked for.
QString nameBesideTaken(const QString& title, const QString& extension, const QString& suffix);

// The final names after the converter has run (or could not): title plus the
// format's extension for the converted file and title plus ".flv" for the
// download, each moved aside when taken, so that no older file is replaced
// and the job never names a file it did not make. Without a converted file
// (FLV chosen, no converter, or no output) the job names its download.
FinalNames finalNames(int format, const QString& title, bool hasConvertedFile, const NameTaken& taken,
                      const RandomSuffix& randomSuffix);

}  // namespace lumetta
