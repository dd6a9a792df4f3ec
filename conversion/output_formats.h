#pragma once

#include <QString>
#include <QStringList>

namespace lumetta {

// The output formats, by the index a job keeps in its `format`.
enum OutputFormat : int {
    kFormatFlv = 0,
    kFormatAvi,
    kFormatMpeg,
    kFormatWmv,
    kFormatMp4Ipod,
    kFormatMov,
    kFormatMp4Psp,
    kFormat3gp,
    kFormat3g2,
    kFormatMp3,
    kFormatWav,
    kFormatCount,
};

// The labels of the "Save As" list, index 0 to 10.
const QStringList& outputFormatLabels();

// The extension the finished file of a format gets, dot included (".flv" for
// 0, the kept download); empty for an index outside the list.
QString outputFormatExtension(int format);

}  // namespace lumetta
