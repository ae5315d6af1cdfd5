#pragma once
// Shared test fixture: a temporary working folder with a fresh database, and the
// scripted platform services installed.
#include "database/Database.h"
#include "database/Shared.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QTemporaryDir>

namespace rwtest {

struct TempAgency
{
    QTemporaryDir dir;
    QString working() const { return dir.path(); }
    QString data() const { return rw::dataFolderOf(dir.path()); }
    // Creates the database with every table.
    void createDatabase() const { rw::Database::createAll(data()); }
    ~TempAgency() { rw::Database::close(data()); }
};

// The files of a folder, without the write-ahead log and its index that a connection
// open on the data file keeps beside it while it is open.
inline QStringList filesWithoutLog(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.removeIf([](const QString& f) { return f.endsWith(QLatin1String("-wal")) || f.endsWith(QLatin1String("-shm")); });
    return files;
}

// Installs scripted message and file-dialog services for the lifetime of the object.
struct ScriptedServices
{
    ScriptedMessageService messages;
    ScriptedFileDialogService files;
    ScriptedServices()
    {
        rw::Messages::setService(&messages);
        rw::FileDialogs::setService(&files);
    }
    ~ScriptedServices()
    {
        rw::Messages::setService(nullptr);
        rw::FileDialogs::setService(nullptr);
    }
};

} // namespace rwtest
