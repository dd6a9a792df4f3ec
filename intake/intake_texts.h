#pragma once

#include <QString>

#include "intake/sites.h"

namespace lumetta::texts {

// The caption of every error box the program shows.
inline const QString kErrorCaption = QStringLiteral("Error");

// Add refused the link: no known site, no grabber for the site, or a link
// that is in the list already.
inline const QString kNothingToAdd = QStringLiteral("No video to download or link already in list");

// The page was fetched but holds no video: no title, or no stream.
inline const QString kNoVideoFound = QStringLiteral("No video found on this page");

// Shown once for every site test whose site is recognised but whose address
// does not have the shape of a video page.
inline const QString kInvalidLinkPrefix = QStringLiteral("Invalid link. Example: ");
inline QString invalidLinkMessage()
{
    return kInvalidLinkPrefix + sites::kExampleLink;
}

}  // namespace lumetta::texts
