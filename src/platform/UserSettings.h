#pragma once
// The user's own choices, kept through the registry layer under one key.
#include <QString>

namespace rw::userSettings {

inline QString key()
{
    return QStringLiteral("Software\\Rotawell");
}
// The folder the last backup was written to.
inline QString backupFolderValue()
{
    return QStringLiteral("BackupFolder");
}
// The working folder the installed program uses in place of the user's data folder.
inline QString workingFolderValue()
{
    return QStringLiteral("WorkingFolder");
}

} // namespace rw::userSettings
