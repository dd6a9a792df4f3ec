#pragma once

#include <QByteArray>
#include <QString>

namespace lumetta::test {

// Writes a shell script that stands in for the converter: it gets the
// converter's arguments, and the line `for out; do :; done` at its top leaves
// the last one (the output) in $out. The converter is started with nothing
// of the environment but PATH, so the script names every program by its full
// path.
bool writeStandInConverter(const QString& path, const QByteArray& body);

// Writes a file with the given bytes and the given permissions.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false);

QByteArray readFile(const QString& path);

// Whether a process of that id is still there (a zombie counts as gone only
// once it has been reaped, which is what a caller that waited has done).
bool processExists(qint64 pid);

}  // namespace lumetta::test
