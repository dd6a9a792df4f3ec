#pragma once

#include <QString>

namespace lumetta::settings {

// Where the settings live: <config folder>/<kMaker>/<kProduct>.ini
inline const QString kMaker = QStringLiteral("Corvanis");
inline const QString kProduct = QStringLiteral("Lumetta Video Downloader");

// The value names.
inline const QString kFormat = QStringLiteral("format");
inline const QString kDownload = QStringLiteral("download");
inline const QString kAuto = QStringLiteral("auto");
inline const QString kPath = QStringLiteral("path");
inline const QString kLanguage = QStringLiteral("language");
inline const QString kProxy = QStringLiteral("proxy");
inline const QString kServer = QStringLiteral("server");
inline const QString kPort = QStringLiteral("port");
inline const QString kUsername = QStringLiteral("username");
inline const QString kPassword = QStringLiteral("password");
// The download settings: connections per download, downloads running at
// once, and the total speed limit in KiB/s; each missing while it is "Auto"
// or "No limit".
inline const QString kConnections = QStringLiteral("connections");
inline const QString kDownloadsAtOnce = QStringLiteral("maxdownloads");
inline const QString kSpeedLimit = QStringLiteral("speedlimit");

// "language" read with this default means that none is stored.
constexpr int kLanguageNotSet = 10000;

}  // namespace lumetta::settings
