#pragma once
// Shared test fixture: a temporary working folder with a fresh database, and the
// scripted platform services installed.
#include "database/Database.h"
#include "database/Engine.h"
#include "database/Shared.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace rwtest {

// Tests run as <name>_server keep the agency's data on the private PostgreSQL cluster
// that CTest starts (see tests/CMakeLists.txt), one new database per agency.
inline bool onServer() { return qEnvironmentVariable("RW_TEST_ENGINE") == QLatin1String("postgresql"); }
inline const char* kTestService = "rotawell-test";

// Why the tests on a server cannot run here; empty when they can (or run on the file).
inline QString serverMissing()
{
    if (!onServer())
        return {};
    if (!QFileInfo::exists(qEnvironmentVariable("PGSERVICEFILE")))
        return QStringLiteral("no PostgreSQL cluster for the tests (the server's binaries are not installed)");
    return {};
}

// In initTestCase() of a test that runs on both engines.
#define RW_SKIP_WITHOUT_SERVER()                                                                                       \
    do {                                                                                                               \
        if (const QString why = rwtest::serverMissing(); !why.isEmpty())                                               \
            QSKIP(qPrintable(why));                                                                                    \
    } while (false)

// Runs one statement on the cluster's own database (making and dropping databases).
inline void onCluster(const QString& sql)
{
    const QString name = QStringLiteral("rwtest:cluster");
    QSqlDatabase admin = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    admin.setConnectOptions(QStringLiteral("service=") + QLatin1String(kTestService));
    if (!admin.isOpen() && !admin.open())
        qFatal("the test cluster cannot be reached: %s", qPrintable(admin.lastError().text()));
    QSqlQuery q(admin);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Runs a statement of the test's own as the program's are run on the agency's engine.
inline bool exec(QSqlQuery& q, const QString& sql)
{
    const bool server = q.driver() && q.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    return q.exec((server ? rw::serverEngine() : rw::sqliteEngine()).statementText(sql));
}
inline bool prepare(QSqlQuery& q, const QString& sql)
{
    const bool server = q.driver() && q.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    return q.prepare((server ? rw::serverEngine() : rw::sqliteEngine()).statementText(sql));
}

// A trigger that makes inserts into table fail with message while condition (on NEW)
// holds: a fault injected by a test, on the agency's engine.
inline QString refusingTrigger(const QString& name, const QString& table, const QString& condition,
                               const QString& message)
{
    if (!onServer())
        return QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
            .arg(name, table, condition, message);
    return QStringLiteral("CREATE FUNCTION %1_refuses() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF %3 THEN "
                          "RAISE EXCEPTION '%4'; END IF; RETURN NEW; END $$; CREATE TRIGGER %1 BEFORE INSERT ON %2 "
                          "FOR EACH ROW EXECUTE FUNCTION %1_refuses()")
        .arg(name, table, condition, message);
}

inline QString droppingTrigger(const QString& name, const QString& table)
{
    return onServer() ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table) : QStringLiteral("DROP TRIGGER ") + name;
}

struct TempAgency
{
    QTemporaryDir dir;
    QString serverDatabase;
    TempAgency()
    {
        if (!onServer() || !serverMissing().isEmpty())
            return;
        static int made = 0;
        serverDatabase = QStringLiteral("agency_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        onCluster(QStringLiteral("CREATE DATABASE ") + serverDatabase);
        rw::Database::useServer(data(), {QString::fromLatin1(kTestService), serverDatabase});
    }
    QString working() const { return dir.path(); }
    QString data() const { return rw::dataFolderOf(dir.path()); }
    // A second connection to the same data, as another program (or desk) has.
    QSqlDatabase otherConnection(const QString& name) const
    {
        QSqlDatabase other;
        if (serverDatabase.isEmpty()) {
            other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(rw::Database::filePath(data()));
        } else {
            other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            other.setDatabaseName(serverDatabase);
            other.setConnectOptions(QStringLiteral("service=") + QLatin1String(kTestService));
        }
        return other;
    }
    // Creates the database with every table.
    void createDatabase() const { rw::Database::createAll(data()); }
    ~TempAgency()
    {
        rw::Database::close(data());
        if (!serverDatabase.isEmpty()) {
            rw::Database::useFile(data());
            onCluster(QStringLiteral("DROP DATABASE ") + serverDatabase + QStringLiteral(" WITH (FORCE)"));
        }
    }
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
