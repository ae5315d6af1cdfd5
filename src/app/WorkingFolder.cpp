/*
 * Picks the folder the program keeps its data in and makes it the current directory.
 * chooseWorkingFolder applies the rules in order and returns either a folder or the reason there
 * is none, refreshing the installed version file in that folder on the way. enterWorkingFolder
 * feeds it the installation facts, switches into the chosen folder and tells the user when that
 * fails. Because the choice reads the current directory, a call made after the directory has
 * changed can pick a different folder.
 */
#include "app/WorkingFolder.h"

#include "platform/UserSettings.h"
#include "database/Database.h"
#include "database/PrivateFiles.h"
#include "database/Shared.h"
#include "platform/Installation.h"
#include "platform/MessageService.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>

namespace rw {

namespace {
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The installed version file, copied over the working folder's when they differ.
QString refreshVersionFile(const QString& folder, const QString& versionFile)
{
    // With no installed version file there is nothing to refresh, and no problem to report.
    if (versionFile.isEmpty())
        return QString();
    QFile installed(versionFile);
    if (!installed.open(QIODevice::ReadOnly))
        return QObject::tr("%1 cannot be read.").arg(shown(versionFile));
    const QByteArray bytes = installed.readAll();
    const QString here = QDir(folder).filePath(QStringLiteral("progconf.db"));
    QFile current(here);
    // A working copy that is byte for byte the same is left alone; a missing copy fails to open
    // and falls through to the write.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return QString();
    // The handle is released, whether or not it was opened, before the file at that path is
    // written again.
    current.close();
    return writePrivateFile(here, bytes) ? QString()
                                         : QObject::tr("%1 cannot be written.").arg(shown(here));
}
} // namespace

WorkingFolderChoice chooseWorkingFolder(bool installed, const QString& versionFile)
{
    const QString current = QDir::currentPath();
    // Run from the build, the current directory is taken as it is, with no checks and no version
    // file.
    if (!installed)
        return {current, QString()};

    QString folder;
    const std::optional<QString> chosen = Registry::readString(
        RegistryRoot::CurrentUser, userSettings::key(), userSettings::workingFolderValue(), -1);
    // A setting of only blanks counts as none; the trimmed text is cleaned, so "a//b/" becomes
    // "a/b".
    if (chosen && !chosen->trimmed().isEmpty()) {
        folder = QDir::cleanPath(chosen->trimmed());
        // A chosen folder that is missing is an error, not a reason to try the next rule.
        if (!QFileInfo(folder).isDir())
            return {QString(),
                    QObject::tr("The working folder chosen for Rotawell, %1, cannot be found.")
                        .arg(shown(folder))};
    } else if (QFileInfo::exists(Database::filePath(dataFolderOf(current)))) {
        folder = current;
    } else {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // With no writable data location there is no further fallback.
        if (base.isEmpty())
            return {QString(), QObject::tr("This account has no home folder.")};
        folder = QDir(base).filePath(QStringLiteral("Rotawell"));
        // Personal data: the folder and the data folder below it are the user's only.
        if (!makePrivateFolder(folder) || !makePrivateFolder(dataFolderOf(folder)))
            return {QString(), QObject::tr("%1 cannot be made.").arg(shown(folder))};
    }
    // Each installed choice ends here, so the version file is refreshed in whichever folder won,
    // and a failed refresh rejects that folder.
    const QString problem = refreshVersionFile(folder, versionFile);
    if (!problem.isEmpty())
        return {QString(), problem};
    return {folder, QString()};
}

bool enterWorkingFolder()
{
    const bool installed = installation::isInstalled();
    const WorkingFolderChoice choice =
        chooseWorkingFolder(installed, installation::installedVersionFile());
    // An empty choice and a folder that cannot be entered both fail; the detail shown is the
    // problem when there is one, else the folder's path.
    if (choice.folder.isEmpty() || !QDir::setCurrent(choice.folder)) {
        Messages::error(QObject::tr("Rotawell has no working folder to keep its data in."),
                        choice.problem.isEmpty() ? shown(choice.folder) : choice.problem);
        return false;
    }
    return true;
}

} // namespace rw
