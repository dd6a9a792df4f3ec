#pragma once

#include <QString>

namespace lumetta::test {

// Every test process runs in a home folder of its own, made before Qt starts,
// so that no test reads or writes the user's real settings or files.
// HOME, XDG_CONFIG_HOME and friends point into it; it holds a Documents folder.
void enterTemporaryHome();
QString temporaryHome();
QString documentsPath();
// The settings file of the program inside the temporary home.
QString settingsFilePath();

}  // namespace lumetta::test
