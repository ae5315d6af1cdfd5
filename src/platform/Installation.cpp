/*
 * Finds Rotawell's folders from the executable's folder: whether progconf.db exists as a file in
 * the installed tree's shared folder decides the layout, and each lookup falls back to the build
 * layout when it does not.
 */
#include "platform/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace rw::installation {

namespace {
// Both relative to the executable's folder; the install rules use the same paths.
QString libraryFolderOfTree(const QString& programFolder)
{
    // The macro is a relative string literal; cleanPath folds its '..' parts so the result is a
    // plain path.
    return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(RW_BIN_TO_LIBRARY_DIR)));
}
QString sharedFolderOfTree(const QString& programFolder)
{
    return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(RW_BIN_TO_SHARED_DIR)));
}
QString versionFileOf(const QString& shared)
{
    return QDir(shared).filePath(QStringLiteral("progconf.db"));
}
} // namespace

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

bool isInstalled(const QString& programFolder)
{
    return QFileInfo(versionFileOf(sharedFolderOfTree(programFolder))).isFile();
}

QString libraryFolder(const QString& programFolder)
{
    // Run from the build, the library lies beside the executable, so the program folder itself is
    // returned.
    return isInstalled(programFolder) ? libraryFolderOfTree(programFolder) : programFolder;
}

QString sharedFolder(const QString& programFolder)
{
    return isInstalled(programFolder) ? sharedFolderOfTree(programFolder) : QString();
}

QString installedVersionFile(const QString& programFolder)
{
    return isInstalled(programFolder) ? versionFileOf(sharedFolderOfTree(programFolder))
                                      : QString();
}

} // namespace rw::installation
