#pragma once

#include <QString>

#include "intake/sites.h"

namespace lumetta::texts {

// Shown once for every site test whose site is recognised but whose address
// does not have the shape of a video page.
inline const QString kInvalidLinkPrefix = QStringLiteral("Invalid link. Example: ");
inline QString invalidLinkMessage()
{
    return kInvalidLinkPrefix + sites::kExampleLink;
}

}  // namespace lumetta::texts
