#pragma once
// A connection of the engine's own, apart from the program's Qt SQL connections: for
// whole-file work (backups, checks, restores) that may run on any thread. It waits up to
// three seconds for a lock, as the program's connections do.
#include "database/DbError.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace rw {

class EngineHandle
{
public:
    EngineHandle(const QString& path, int flags)
    {
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, 3000);
    }
    ~EngineHandle() { sqlite3_close(m_db); }
    EngineHandle(const EngineHandle&) = delete;
    EngineHandle& operator=(const EngineHandle&) = delete;
    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3* get() const { return m_db; }
    QString message() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }
    // Runs statements that return no rows; throws DbError with the engine's text.
    void run(const char* sql) const
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(message());
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_OK;
};

} // namespace rw
