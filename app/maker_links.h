#pragma once

#include <QString>

namespace lumetta::maker {

// The maker's pages and addresses, opened in the user's browser or mail program.
inline const QString kSite = QStringLiteral("https://www.corvanis.com/");
inline const QString kHomePage = QStringLiteral("https://www.corvanis.com/lumetta-video-downloader/");
inline const QString kUpdatePage = QStringLiteral("https://www.corvanis.com/lumetta-video-downloader/update/");
inline const QString kHelpPage = QStringLiteral("https://www.corvanis.com/lumetta-video-downloader/faq/");
inline const QString kSupportMail = QStringLiteral("mailto:support@corvanis.com");
// Opened when the window is closed by its close box.
inline const QString kClosingPage = kHomePage;

}  // namespace lumetta::maker
