#pragma once

#include <QString>

namespace lumetta {

// Renames a file unless the new name is taken; an existing file is never
// replaced, not even by one that appears between a check and the rename.
bool renameNoReplace(const QString& from, const QString& to);

}  // namespace lumetta
