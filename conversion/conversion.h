#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace lumetta {

// The server whose AVI conversions force square pixels.
inline constexpr int32_t kSquarePixelServer = 33;

// The converter's file name on this platform.
QString converterFileName();

// The converter beside the program: programFolder is the folder of the
// program's executable (QCoreApplication::applicationDirPath() in the program).
QString converterPath(const QString& programFolder);

// The converter's output beside the download: the temporary name and "_".
// The container comes from the "-f" option, not from this name.
QString converterOutputName(const QString& filenamet);

// Whether a format is made by the converter (all but FLV, index 0).
bool isConvertedFormat(int format);

// The converter's arguments that turn input into output in the given format:
// each path is one argument, nothing passes through a shell. Empty for FLV and
// for an index outside the list.
QStringList converterArguments(int format, int32_t server, const QString& input, const QString& output);

}  // namespace lumetta
