#pragma once

#include <QString>

namespace lumetta::texts {

// Play or Browse on a finished job whose file is not where it was left.
inline QString fileGoneMessage(const QString& path)
{
    return QStringLiteral("The file \"%1\" is no longer there. It may have been moved, renamed or deleted.")
        .arg(path);
}

// The kept download list could not be read at start and was set aside.
inline QString listSetAsideMessage(const QString& path, const QString& reason, const QString& aside)
{
    return QStringLiteral("The download list \"%1\" could not be read (%2). It was moved to \"%3\", "
                          "and the list starts empty.")
        .arg(path, reason, aside);
}

// The kept download list cannot be used this run.
inline QString listNotKeptMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("The download list \"%1\" cannot be opened (%2). The list starts empty, "
                          "and what is added to it is not kept after the program ends.")
        .arg(path, reason);
}

// The kept download list refused a change (said once a run).
inline QString listNotWrittenMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("The download list \"%1\" cannot be written (%2). The program goes on, but "
                          "changes to the list may be missing when it starts again.")
        .arg(path, reason);
}

// A download's "Progress" cell once it failed.
inline const QString kFailedProgress = QStringLiteral("Failed");

// The Progress cell of a job that waits for a place among the running downloads.
inline const QString kQueued = QStringLiteral("Queued");

// Start could not get a thread for the download.
inline const QString kNoDownloadThread = QStringLiteral("No thread could be started for the download.");

}  // namespace lumetta::texts
