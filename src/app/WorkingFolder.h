#pragma once
// Where Rotawell works. Run from the build, the working folder is the current directory
// at start-up. Installed (started from the desktop's menu, wherever that leaves it), it
// is, in this order: the folder chosen in the user's settings; the current directory
// when it already holds Rotawell's data; else the user's data folder
// (~/.local/share/Rotawell), made owner-only with its data folder below it.
#include <QString>

namespace rw {

struct WorkingFolderChoice
{
    QString folder;  // empty when there is none to work in
    QString problem; // then: why
};

// installed: whether the program runs installed; versionFile: the installed version
// file, put into the working folder when the one there differs (an upgrade changes it).
WorkingFolderChoice chooseWorkingFolder(bool installed, const QString& versionFile = QString());

// Chooses the working folder for the running program and makes it the current
// directory. False, after saying why, when there is none to work in.
bool enterWorkingFolder();

} // namespace rw
