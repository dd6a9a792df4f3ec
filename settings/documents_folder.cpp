/*
 * Chooses the fallback save folder: the desktop's Documents location where that folder exists, and
 * the home folder otherwise.
 */
#include "settings/documents_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumetta {

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isExistingFolder(documents))
        return QDir::cleanPath(documents);
    return QDir::homePath();
}

bool isExistingFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

}  // namespace lumetta
