/*
 * Gives the conversion tests small file and process helpers: writing a file with owner-only
 * permissions, executable if asked, reading one back, and probing whether a process id still
 * exists.
 */
#include "stand_in_program.h"

#include <QFile>
#include <cerrno>
#include <csignal>

namespace lumetta::test {

bool writeStandInConverter(const QString& path, const QByteArray& body)
{
    return writeFile(path, "#!/bin/sh\nfor out; do :; done\n" + body, true);
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool processExists(qint64 pid)
{
    // Signal 0 sends nothing. Any failure other than ESRCH, such as EPERM, still means a process
    // with that id exists.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace lumetta::test
