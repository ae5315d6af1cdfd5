#pragma once
// Where Rotawell's own files are. Installed, the program stands in the bin folder of an
// installed tree, with its table-scan library in its own library folder
// (lib/<triplet>/rotawell) and its shared files (the version file among them) in
// share/rotawell; run from the build, the library stands beside the program and there
// is no shared folder. The layout itself tells which: the install rules alone put the
// version file in the shared folder.
#include <QString>

namespace rw::installation {

// The folder of the running program's executable.
QString programFolder();

// Whether a program in programFolder runs installed.
bool isInstalled(const QString& programFolder = programFolder());
// The folder of the table-scan library.
QString libraryFolder(const QString& programFolder = programFolder());
// The installed program's shared files; empty when run from the build.
QString sharedFolder(const QString& programFolder = programFolder());
// The version file the About box reads, as installed; empty when run from the build.
QString installedVersionFile(const QString& programFolder = programFolder());

} // namespace rw::installation
