// The start-up table check end to end: CheckTables with the real table-scan library on
// temporary data folders, the wrong or missing library, and the Data Check window.
#include "DamagedFiles.h"
#include "TestSupport.h"
#include "database/KeptPages.h"
#include "database/PrivateFiles.h"
#include "database/WholeFileCheck.h"
#include "database/Table.h"
#include "database/TableDefs.h"
#include "dataui/CheckTables.h"
#include "dataui/DataCheckWindow.h"
#include "support/ScriptedRegistry.h"

#include <QDirIterator>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <QScopeGuard>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

using namespace rw;

namespace {

// One status report as the library passed it: its code, the position and count of tables, and the
// length-prefixed table and action texts turned into strings.
struct Record
{
    int code, number, total;
    QString table, action;
};
// Filled by recordingCallback and cleared at the start of each runCheck, so the tests read only
// the last run's reports.
QList<Record> g_records;

// The first byte is the length and the bytes after it are UTF-8; a zero first byte gives an empty
// string.
QString lengthPrefixed(const uint8_t* p) { return QString::fromUtf8(reinterpret_cast<const char*>(p + 1), p[0]); }

// Copies total and number out with memcpy, which does not depend on how those fields are aligned
// in the structure. It then hands the report on to statusEntry, so the window and the repair
// questions behave as in the program, and returns its answer.
uint8_t recordingCallback(const TblScnStatus* s)
{
    int32_t total, number;
    std::memcpy(&total, &s->total, 4);
    std::memcpy(&number, &s->number, 4);
    g_records.append({s->code, number, total, lengthPrefixed(s->table), lengthPrefixed(s->action)});
    return statusEntry(s);
}

// Runs the check as the program does, recording what the library reports.
QString runCheck(const QString& folder)
{
    // Cleared first, so a failed run does not leave records from an earlier run in place.
    g_records.clear();
    TblScnValues p;
    // The list has the same shape as the program's: a false Boolean, the data folder as a long
    // text, then the callback routine.
    p.boolean(false).longText(folder).routine(reinterpret_cast<const void*>(&recordingCallback));
    try {
        runTableCheck(p.span());
        return {};
    } catch (const CheckTablesError& e) {
        return e.text();
    }
}

// With the default -1, every record is listed; otherwise only those with the given code, each as
// "table: action".
QStringList actions(int code = -1)
{
    QStringList out;
    for (const auto& r : g_records)
        if (code < 0 || r.code == code)
            out << r.table + QStringLiteral(": ") + r.action;
    return out;
}

// A connection of its own, closed again before the check runs.
class Sql
{
public:
    // The static counter gives every instance its own connection name, so several can be open at
    // once and none clashes with the program's connection. A failure to open is not reported here;
    // it shows later through exec's warning.
    explicit Sql(const QString& file)
    {
        static int n = 0;
        m_name = QStringLiteral("test%1").arg(++n);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.open();
    }
    // database(m_name, false) only looks the connection up without opening it. The connection is
    // closed before it is removed.
    ~Sql()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    // On failure, prints the statement and the engine's error, and returns false so that the
    // caller's QVERIFY fails with that text in the log.
    bool exec(const QString& sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
        return true;
    }
    // Gives the first column of the first row. It gives an invalid QVariant when the statement
    // fails or has no rows, which toInt turns into 0.
    QVariant value(const QString& sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    // Gives the first column of every row; a failing statement gives an empty list.
    QStringList column(const QString& sql) const
    {
        QStringList out;
        QSqlQuery q(db());
        q.exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private:
    QString m_name;
};

QString dbFile(const QString& folder) { return Database::filePath(folder); }

// Every table and index with its text: the schema the program's own createAll makes.
QStringList schema(const QString& folder)
{
    // sqlite_sequence is left out because the engine keeps it itself for AUTOINCREMENT tables.
    // Sorting by type and by lower-cased name makes the list independent of creation order and of
    // name case.
    Sql s(dbFile(folder));
    return s.column(QStringLiteral("SELECT type || ' ' || lower(name) || ': ' || coalesce(sql, '') FROM sqlite_master "
                                   "WHERE name <> 'sqlite_sequence' ORDER BY type, lower(name)"));
}

// Built once per test run from a database made by TempAgency::createDatabase and closed first,
// then cached in the static for every later comparison.
QStringList referenceSchema()
{
    static QStringList ref;
    if (ref.isEmpty()) {
        rwtest::TempAgency a;
        a.createDatabase();
        Database::close(a.data());
        ref = schema(a.data());
    }
    return ref;
}

QStringList filesIn(const QString& folder)
{
    // Only plain files, sorted by name; subfolders are not listed.
    QStringList out = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    return out;
}

QByteArray readAll(const QString& file) { return rwtest::fileBytes(file); }
using rwtest::leftmostChild;
using rwtest::overwritePage;
using rwtest::pageSize;
using rwtest::rootPage;

// Inserts all n rows in one transaction. Business names are zero-padded to five digits (7 gives
// "Business 00007"). The long address makes the rows fill many pages. Failures of single inserts
// are not checked.
void addCustomers(const QString& folder, int n)
{
    Sql s(dbFile(folder));
    s.db().transaction();
    QSqlQuery q(s.db());
    q.prepare(QStringLiteral("INSERT INTO customer (BusinessName, Firstname, Surname, Address1, Email) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < n; ++i) {
        q.addBindValue(QStringLiteral("Business %1").arg(i, 5, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("First%1").arg(i));
        q.addBindValue(QStringLiteral("Surname%1").arg(i));
        q.addBindValue(QStringLiteral("%1 Long Road, Somewhere In The Middle Of The County").arg(i));
        q.addBindValue(QStringLiteral("client%1@example.org").arg(i));
        q.exec();
    }
    s.db().commit();
}

// True when none of the group or other permission bits is set.
bool ownerOnly(const QString& path)
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    return (QFileInfo(path).permissions() & others) == 0;
}

// A healthy file gives the single row "ok"; any other findings come back one per line.
QString integrity(const QString& folder)
{
    Sql s(dbFile(folder));
    return s.column(QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char('\n'));
}

// RTLD_NOLOAD returns a handle only when the library is already loaded and never loads it. The
// dlclose gives back the reference that the handle took.
bool libraryLoaded(const QString& path)
{
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

// Resolved from the real library in aRefusedDefinitionRecordIsAnError, so that wrongDefinition can
// call back into it.
TblScnDefEntry g_def = nullptr;
// Always answers 1, so the run goes on with no window and no questions.
uint8_t silentCallback(const TblScnStatus*) { return 1; }
// Runs as the definition routine registered for customer.DB, but sends a table record named
// someother.DB.
void wrongDefinition()
{
    TblScnValues table;
    table.integer(TBLSCN_TABLE).shortText(QStringLiteral("someother.DB")).shortText(QString())
        .shortText(QStringLiteral("DBWINUS0")).integer(1).integer(1).integer(0).integer(0).integer(0);
    g_def(table.data(), table.last());
}

// The real library is expected beside the test executable.
QString realLibrary() { return QDir(QCoreApplication::applicationDirPath()).filePath(tableScanLibraryName()); }

// Builds the situation named by kind in a folder that holds a complete database.
void prepare(const QString& kind, const QString& data)
{
    const QString file = dbFile(data);
    // A file the check has no business with; the test requires it to be left as it is.
    if (kind == QLatin1String("stray file")) {
        QFile f(QDir(data).filePath(QStringLiteral("notes.txt")));
        f.open(QIODevice::WriteOnly);
        f.write("not for the check");
        return;
    }
    if (kind == QLatin1String("damaged index") || kind == QLatin1String("damaged table") ||
        kind == QLatin1String("truncated file")) {
        // 500 rows give the table and its index more than one page, so one page can be spoilt
        // without losing the whole table.
        addCustomers(data, 500);
        qint64 page = 0;
        {
            Sql s(file);
            const QString name = kind == QLatin1String("damaged index") ? QStringLiteral("customer_idxBusinessName")
                                                                        : QStringLiteral("customer");
            // The root page of the index or table, as the engine lists it, is read through a
            // connection that is closed again before the file is written.
            page = s.value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(name)).toLongLong();
        }
        if (kind == QLatin1String("damaged index")) {
            overwritePage(file, page);
        } else if (kind == QLatin1String("damaged table")) {
            const qint64 leaf = leftmostChild(file, page);
            // A QVERIFY or QFAIL here returns from prepare only; the caller checks
            // QTest::currentTestFailed before going on.
            QVERIFY(leaf > 0);
            overwritePage(file, leaf);
        } else {
            QFile f(file);
            // Cuts the last three pages off the end of the file.
            QVERIFY(f.resize(f.size() - 3 * pageSize(file)));
        }
        return;
    }
    Sql s(file);
    if (kind == QLatin1String("missing table")) {
        QVERIFY(s.exec(QStringLiteral("DROP TABLE PersAppt")));
    } else if (kind == QLatin1String("missing field")) {
        // The table is rebuilt with fewer columns than the program defines, among them no Email
        // column.
        QVERIFY(s.exec(QStringLiteral("DROP TABLE customer")));
        QVERIFY(s.exec(QStringLiteral("CREATE TABLE customer (BusinessUnique INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "BusinessName TEXT, Firstname TEXT, Surname TEXT, Comments TEXT)")));
        QVERIFY(s.exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Firstname, Surname, Comments) VALUES "
                                      "(3, 'Ann', 'Able', 'keep me'), (7, 'Bob', 'Baker', NULL), (9, 'Cy', 'Cole', 'x')")));
        // Row 9 is deleted after it was inserted, so AUTOINCREMENT's sequence stays at 9 and the
        // next insert gets 10. The kept query checks that Dale still has id 10 after the
        // restructure.
        QVERIFY(s.exec(QStringLiteral("DELETE FROM customer WHERE BusinessUnique = 9")));
        QVERIFY(s.exec(QStringLiteral("INSERT INTO customer (Firstname, Surname) VALUES ('Di', 'Dale')")));
    } else if (kind == QLatin1String("extra field")) {
        QVERIFY(s.exec(QStringLiteral("ALTER TABLE needs ADD COLUMN Extra TEXT")));
        // Two rows with TotalMins 30 and 15; afterwards their sum must still be 45 with the Extra
        // column gone.
        QVERIFY(s.exec(QStringLiteral("INSERT INTO needs (CustomerID, T1, TotalMins, Extra) VALUES (1, 30, 30, 'a'), "
                                      "(2, 15, 15, 'b')")));
    } else if (kind == QLatin1String("dropped index")) {
        QVERIFY(s.exec(QStringLiteral("DROP INDEX needs_idxCustID")));
    } else if (kind == QLatin1String("dropped lookup index")) {
        QVERIFY(s.exec(QStringLiteral("DROP INDEX GroupAppt_StartDate")));
    } else if (kind == QLatin1String("retired index")) {
        QVERIFY(s.exec(QStringLiteral("CREATE INDEX GroupLink_ApptID_exact ON GroupLink (ApptID)")));
    } else if (kind == QLatin1String("extra index")) {
        QVERIFY(s.exec(QStringLiteral("CREATE INDEX customer_byMobile ON customer (Mobile)")));
    } else if (kind == QLatin1String("changed index")) {
        // Recreated under the same name over BusinessName alone, so the name matches the program's
        // but the index is expected to be rebuilt.
        QVERIFY(s.exec(QStringLiteral("DROP INDEX customer_idxBusinessName")));
        QVERIFY(s.exec(QStringLiteral("CREATE INDEX customer_idxBusinessName ON customer (BusinessName)")));
    } else {
        // Guards against a misspelt kind in the data table.
        QFAIL(qPrintable(QStringLiteral("unknown case ") + kind));
    }
}

} // namespace

class TestCheckTables : public QObject
{
    Q_OBJECT

private slots:
    // The display name is what the status window shows as its title (statusWindow checks it).
    // Every test needs the real library beside the executable.
    void initTestCase()
    {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Rotawell"));
        QVERIFY2(QFileInfo::exists(realLibrary()), qPrintable(realLibrary()));
    }
    // After each test, the real library must be unloaded again, whether the check succeeded or
    // failed.
    void cleanup() { QVERIFY(!libraryLoaded(realLibrary())); }

    void freshFolderGetsEveryTableAsDefined()
    {
        rwtest::ScriptedServices services;
        QTemporaryDir dir;
        // The data folder does not exist yet; the check must create it along with every table.
        const QString data = QDir(dir.path()).filePath(QStringLiteral("data"));

        QCOMPARE(runCheck(data), QString());
        QCOMPARE(schema(data), referenceSchema());
        // Nothing but the database file: no log, journal, copy or note is left behind.
        QCOMPARE(filesIn(data), QStringList{databaseFileName()});
        QCOMPARE(g_records.first().code, int(TBLSCN_START));
        QCOMPARE(g_records.last().code, int(TBLSCN_FINISH));
        // Created tables are reported in the program's order, so created.at(9) is the tenth,
        // settings.DB.
        const QStringList created = actions(TBLSCN_CREATE);
        // The ten tables, then Rotawell's own beside them.
        const int tables = int(allTableDefinitions().size());
        QCOMPARE(tables, 11);
        QCOMPARE(created.size(), tables);
        QCOMPARE(created.first(), QStringLiteral("appointment.DB: creating table"));
        QCOMPARE(created.at(9), QStringLiteral("settings.DB: creating table"));
        QCOMPARE(created.last(), QStringLiteral("invoicelines.db: creating table"));
        // Reports from code 2 upward are expected to carry the table count and a 1-based position.
        // In statusWindow, code 2 shows as Verify.
        for (const Record& r : std::as_const(g_records))
            if (r.code >= 2)
                QVERIFY(r.total == tables && r.number >= 1 && r.number <= tables);
        // The status window must be gone once the check has finished.
        QCOMPARE(activeDataCheckWindow, nullptr);

        // A healthy database: verified only, nothing changed, no copy made.
        const QByteArray before = readAll(dbFile(data));
        QCOMPARE(runCheck(data), QString());
        QCOMPARE(actions(TBLSCN_VERIFY).size(), tables); // the quick look only
        QVERIFY(actions(TBLSCN_CREATE).isEmpty() && actions(TBLSCN_MODIFY).isEmpty() && actions(TBLSCN_FIX).isEmpty());
        QCOMPARE(readAll(dbFile(data)), before);
        QCOMPARE(filesIn(data), QStringList{databaseFileName()});
        QVERIFY(services.messages.shown.isEmpty());
    }

    void bringsTablesToTheirDefinition_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("answer");
        // Matched against every reported line, so the action may appear anywhere in the run.
        QTest::addColumn<QString>("action");  // a pattern that one reported action must match
        QTest::addColumn<int>("questions");   // repair questions asked
        QTest::addColumn<bool>("backup");
        // Each query must return 1. "SELECT 1" is used where only the schema matters.
        QTest::addColumn<QString>("kept");    // SQL that must give 1 afterwards

        // The stray file must neither stop the check nor be touched; the pattern only confirms
        // that tables were still verified.
        QTest::newRow("stray file") << "stray file" << "" << "^appointment.DB: verifying table$" << 0 << false
                                    << "SELECT 1";
        QTest::newRow("missing table") << "missing table" << "" << "^PersAppt.db: creating table$" << 0 << false
                                       << "SELECT 1";
        QTest::newRow("missing field") << "missing field" << "" << "^customer.DB: adding field Email$" << 0 << true
                                       << "SELECT count(*) = 3 AND sum(Comments = 'keep me') = 1 AND "
                                          "sum(Surname = 'Dale' AND BusinessUnique = 10) = 1 FROM customer";
        QTest::newRow("extra field") << "extra field" << "" << "^needs.DB: dropping field Extra$" << 0 << true
                                     << "SELECT count(*) = 2 AND sum(TotalMins) = 45 FROM needs";
        QTest::newRow("dropped index") << "dropped index" << "" << "^needs.DB: creating index idxCustID$" << 0 << true
                                       << "SELECT 1";
        QTest::newRow("dropped lookup index") << "dropped lookup index" << ""
                                              << "^GroupAppt.db: creating index GroupAppt_StartDate$" << 0 << true
                                              << "SELECT 1";
        // A file made before keeps working: an index of our own that no statement needs
        // any more goes, without a copy of the file.
        QTest::newRow("retired index") << "retired index" << ""
                                       << "^GroupLink.db: dropping index GroupLink_ApptID_exact$" << 0 << false
                                       << "SELECT 1";
        QTest::newRow("extra index") << "extra index" << "" << "^customer.DB: dropping index customer_byMobile$" << 0
                                     << true << "SELECT 1";
        QTest::newRow("changed index") << "changed index" << "" << "^customer.DB: rebuilding index idxBusinessName$"
                                       << 0 << true << "SELECT 1";
        // Only damage asks a question, so these rows queue a Yes and expect exactly one question
        // and one FIX record.
        QTest::newRow("damaged index") << "damaged index" << "Yes" << "^customer.DB: rebuilding index idxBusinessName$"
                                       << 1 << true << "SELECT count(*) = 500 FROM customer";
        // One leaf page of 500 rows is lost, so 400 to 499 rows survive. max(BusinessUnique) = 500
        // and a sequence of 500 show that the last row and the sequence were kept, so new rows
        // cannot reuse an id.
        QTest::newRow("damaged table") << "damaged table" << "Yes"
                                       << "^customer.DB: salvaged 4\\d\\d of 500 rows; the copy made before the repair "
                                          "is rotawell-[-\\d]+\\.sqlite$" << 1 << true
                                       << "SELECT count(*) BETWEEN 400 AND 499 AND max(BusinessUnique) = 500 AND "
                                          "(SELECT seq FROM sqlite_sequence WHERE name = 'customer') = 500 FROM customer";
        // Three pages cut from the end can cost more rows, so this row allows as few as 300
        // survivors.
        QTest::newRow("truncated file") << "truncated file" << "Yes" << "^customer.DB: salvaged \\d+ of 500 rows; the copy made before the repair is "
                                           "rotawell-[-\\d]+\\.sqlite$" << 1
                                        << true << "SELECT count(*) BETWEEN 300 AND 499 FROM customer";
    }
    void bringsTablesToTheirDefinition()
    {
        QFETCH(QString, kind);
        QFETCH(QString, answer);
        QFETCH(QString, action);
        QFETCH(int, questions);
        QFETCH(bool, backup);
        QFETCH(QString, kept);

        rwtest::ScriptedServices services;
        rwtest::TempAgency agency;
        agency.createDatabase();
        Database::close(agency.data());
        // The program's connection is closed first, so prepare edits a file that nothing else
        // holds open.
        prepare(kind, agency.data());
        if (QTest::currentTestFailed())
            return;
        // Files present before the check, including prepare's stray one, so that only files the
        // check adds are counted afterwards.
        const QStringList strays = filesIn(agency.data());
        if (answer == QLatin1String("Yes"))
            services.messages.queueAnswer(MsgButton::Yes);

        const QString error = runCheck(agency.data());
        const QStringList reported = actions();
        // On failure, prints the error together with every reported action, to show how far the
        // check got.
        QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + reported.join(QLatin1Char('\n'))));
        QVERIFY2(!reported.filter(QRegularExpression(action)).isEmpty(), qPrintable(reported.join(QLatin1Char('\n'))));
        QCOMPARE(actions(TBLSCN_FIX).size(), questions);
        QCOMPARE(services.messages.shown.size(), questions);

        // Every case must end with the reference schema and a file the engine finds whole.
        QCOMPARE(schema(agency.data()), referenceSchema());
        QCOMPARE(integrity(agency.data()), QStringLiteral("ok"));
        {
            Sql s(dbFile(agency.data()));
            QCOMPARE(s.value(kept).toInt(), 1);
        }
        QStringList files = filesIn(agency.data());
        for (const QString& f : strays)
            QVERIFY(files.removeOne(f));
        // With backup set, exactly one new file is expected: the copy made before the change. Its
        // name must follow the date-and-time pattern and be reported in an action.
        QCOMPARE(files.size(), backup ? 1 : 0);
        if (backup) {
            QVERIFY(QRegularExpression(QStringLiteral("^rotawell-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.sqlite$")).match(files.first()).hasMatch());
            QVERIFY(!actions().filter(QStringLiteral("saved a copy of the database as ") + files.first()).isEmpty());
        }

        // Once mended, the next start finds nothing to do.
        QCOMPARE(runCheck(agency.data()), QString());
        // The second run proves that the repair is lasting: nothing is created, modified or fixed.
        QVERIFY(actions(TBLSCN_CREATE).isEmpty() && actions(TBLSCN_MODIFY).isEmpty() && actions(TBLSCN_FIX).isEmpty());
    }

    // A copy taken in the middle of a write: the database with its hot journal (a file of
    // the older journal mode) or with its write-ahead log. Before the replay, the journal
    // and the present contents of the pages it changes are kept, never the whole file, and
    // the file as it lay is rebuilt from them byte for byte. A rollback journal is checked
    // at once: damage the crash left elsewhere is mended (Yes), or the file and its journal
    // are put back as they were (No). A log is not checked at start: the whole file is due
    // for the check beside the work.
    void journalLeftBehind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("answer");
        QTest::newRow("healthy file") << "healthy" << "";
        QTest::newRow("a damaged page elsewhere, repaired") << "damaged" << "Yes";
        QTest::newRow("a damaged page elsewhere, not repaired") << "damaged" << "No";
        QTest::newRow("write-ahead log") << "log" << "";
    }

    void journalLeftBehind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, answer);
        rwtest::ScriptedServices services;
        rwtest::TempAgency agency;
        agency.createDatabase();
        Database::close(agency.data());
        // Enough rows in customer and needs that an update touching every row changes many pages.
        addCustomers(agency.data(), 300);
        {
            Sql s(dbFile(agency.data()));
            QVERIFY(s.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                          "INSERT INTO needs (CustomerID) SELECT i FROM n")));
        }
        const bool log = kind == QLatin1String("log");
        // The crashed copy is given a write-ahead log or a rollback journal, with the engine's
        // usual suffix.
        const QString leftover = log ? QStringLiteral("-wal") : QStringLiteral("-journal");
        QTemporaryDir crashed;
        const QString file = dbFile(crashed.path());
        const QString journal = file + leftover;
        {
            Sql s(dbFile(agency.data()));
            // For the journal cases, journal_mode DELETE gives a rollback journal beside the file
            // during the transaction. For the log case, autocheckpoint 0 keeps committed changes
            // in the log instead of the file.
            QVERIFY(s.exec(log ? QStringLiteral("PRAGMA wal_autocheckpoint = 0") : QStringLiteral("PRAGMA journal_mode = DELETE")));
            // A one-page cache makes the engine write changed pages out before commit, so the
            // copied file holds an unfinished change that the journal or log must undo.
            QVERIFY(s.exec(QStringLiteral("PRAGMA cache_size = 1")));
            // Committed, but only in the log when the copy is taken.
            if (log)
                QVERIFY(s.exec(QStringLiteral("UPDATE customer SET Email = NULL WHERE BusinessUnique <= 50")));
            QVERIFY(s.exec(QStringLiteral("BEGIN")));
            QVERIFY(s.exec(QStringLiteral("UPDATE customer SET Address2 = Address1 || Address1")));
            QVERIFY(s.exec(QStringLiteral("DELETE FROM customer WHERE BusinessUnique > 100")));
            // The file and its journal or log are copied while the transaction is still open,
            // which is the crashed state. The original is then rolled back.
            for (const QString& suffix : {QString(), leftover})
                QVERIFY(QFile::copy(dbFile(agency.data()) + suffix, file + suffix));
            QVERIFY(s.exec(QStringLiteral("ROLLBACK")));
        }
        // Proves the copy really caught a journal or log with content.
        QVERIFY(QFileInfo(journal).size() > 0);
        if (kind == QLatin1String("damaged")) {
            // The page numbers are read from the original file, which the copy matches in layout.
            // A leaf of needs is spoilt in the copy only, away from the pages the journal
            // restores.
            const qint64 leaf = leftmostChild(file, rootPage(dbFile(agency.data()), QStringLiteral("needs")));
            QVERIFY(leaf > 0);
            overwritePage(file, leaf);
        }
        if (!answer.isEmpty())
            services.messages.queueAnswer(answer == QLatin1String("Yes") ? MsgButton::Yes : MsgButton::No);
        // Kept so that the No case can prove the file and journal are put back byte for byte.
        const QByteArray fileBefore = readAll(file);
        const QByteArray journalBefore = readAll(journal);

        const QString error = runCheck(crashed.path());
        // Only a rollback journal triggers the page-by-page check at start; a log does not.
        QCOMPARE(actions(TBLSCN_VERIFY).filter(QStringLiteral("checking every page after undoing an unfinished change")).size(),
                 log ? 0 : 1);
        // Either way, a whole-file check is noted as due for the unclean stop.
        QCOMPARE(WholeFileCheck::dueReason(crashed.path()), QStringLiteral("unclean stop"));
        const QStringList notes{QStringLiteral("rotawell.checks"), QStringLiteral("rotawell.damaged")};
        QStringList files = filesIn(crashed.path());
        // Note files the check leaves in the folder are removed before the remaining files are
        // compared.
        for (const QString& note : notes)
            files.removeOne(note);
        if (answer == QLatin1String("No")) {
            // Refusing the repair is an error, and the folder holds only the file and its journal
            // as they were.
            QCOMPARE(error, QStringLiteral("Table needs is damaged and was not repaired."));
            QCOMPARE(files, (QStringList{databaseFileName(), databaseFileName() + QStringLiteral("-journal")}));
            QCOMPARE(readAll(file), fileBefore);
            QCOMPARE(readAll(journal), journalBefore);
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // What the replay changed, kept: the journal as it was and far less than the file.
        const QStringList kept = files.filter(QRegularExpression(QStringLiteral("^rotawell-[-\\d]+\\.sqlite-pages$")));
        QCOMPARE(kept.size(), 1);
        // The kept pages file and the journal copy share a base name; chopping "-pages" gives it,
        // and base name plus suffix names the journal copy.
        const QString name = kept.first().chopped(int(strlen("-pages")));
        QCOMPARE(readAll(QDir(crashed.path()).filePath(name + leftover)), journalBefore);
        // Only the pages the journal touches are kept, so they take less than half the file's
        // size.
        QVERIFY(QFileInfo(QDir(crashed.path()).filePath(kept.first())).size() < fileBefore.size() / 2);
        QVERIFY(!actions(TBLSCN_VERIFY).filter(name + leftover + QStringLiteral(" and ") + kept.first()).isEmpty());
        QVERIFY(integrity(crashed.path()) == QLatin1String("ok"));

        const QStringList fixes = actions(TBLSCN_FIX);
        if (kind == QLatin1String("damaged")) {
            QCOMPARE(fixes.size(), 1);
            QVERIFY2(fixes.first().contains(QLatin1String("needs")), qPrintable(fixes.first()));
            // The repair of needs must report how many of its 400 rows it salvaged and where the
            // copy made before it is.
            QVERIFY2(!actions(TBLSCN_REDO)
                          .filter(QRegularExpression(QStringLiteral("^needs.DB: salvaged \\d+ of 400 rows; the copy made "
                                                                    "before the repair is rotawell-[-\\d]+\\.sqlite$")))
                          .isEmpty(),
                     qPrintable(actions().join(QLatin1Char('\n'))));
        } else {
            // Nothing wrong: no table is read page by page and nothing is asked; the file
            // as it lay comes back from what was kept.
            QVERIFY(actions(TBLSCN_VERIFY).filter(QStringLiteral("checking every page of the table")).isEmpty());
            QVERIFY(fixes.isEmpty());
            QVERIFY(services.messages.shown.isEmpty());
            QTemporaryDir apart;
            const QString rebuilt = QDir(apart.path()).filePath(QStringLiteral("before.sqlite"));
            // Builds the file as it was before the replay, from the kept journal and pages, into a
            // folder of its own, and compares it with the crashed copy.
            KeptPages::rebuild(crashed.path(), name, rebuilt);
            QVERIFY(readAll(rebuilt) == fileBefore);
        }
        Sql s(file);
        // The unfinished update was undone for all 300 customers. In the log case, the committed
        // change to 50 Emails survives, and in the journal cases it never happened.
        QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM customer WHERE Address2 IS NULL")).toInt(), 300);
        QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM customer WHERE Email IS NULL")).toInt(), log ? 50 : 0);
    }

    // The stale journal at a real start: the file is damaged right after the replay, so
    // the user is offered the file as it was before it, rebuilt from what was kept, with
    // what each holds. Whichever is chosen, the other stays in the data folder where the
    // question said.
    void staleJournalOffersTheFileFromBefore_data()
    {
        QTest::addColumn<bool>("goBack");
        QTest::newRow("back to the file from before") << true;
        QTest::newRow("the replayed file, repaired") << false;
    }
    void staleJournalOffersTheFileFromBefore()
    {
        QFETCH(bool, goBack);
        rwtest::ScriptedServices services;
        rwtest::TempAgency agency;
        agency.createDatabase();
        // Three visits and, below, 400 clients: the counts the offer text must state for the file
        // as it was.
        Database::exec(agency.data(), QStringLiteral("INSERT INTO appointment (ApptID, ClientName) VALUES "
                                                     "('V1', 'one'), ('V2', 'two'), ('V3', 'three')"));
        Database::close(agency.data());
        addCustomers(agency.data(), 400);
        const QString file = dbFile(agency.data());
        QByteArray staleJournal;
        {
            Sql s(file);
            QVERIFY(s.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
            QVERIFY(s.exec(QStringLiteral("PRAGMA cache_size = 1")));
            QVERIFY(s.exec(QStringLiteral("BEGIN")));
            QVERIFY(s.exec(QStringLiteral("UPDATE customer SET Address2 = Address1 || Address1")));
            QVERIFY(s.exec(QStringLiteral("DELETE FROM customer WHERE BusinessUnique > 100")));
            // The journal is read while the transaction is open, then the transaction is rolled
            // back, so the journal belongs to an older state of the file.
            staleJournal = readAll(file + QStringLiteral("-journal"));
            QVERIFY(s.exec(QStringLiteral("ROLLBACK")));
        }
        addCustomers(agency.data(), 20);
        // Two batches of 20 move the file on, giving 400 + 20 + 20 = 440 clients. Replaying the
        // stale journal on top of that takes the file back or damages it.
        addCustomers(agency.data(), 20);
        QVERIFY(!staleJournal.isEmpty());
        // Written back as if a crash had left it beside the newer file.
        QVERIFY(writePrivateFile(file + QStringLiteral("-journal"), staleJournal));

        // The first answer is for the offer of the earlier file. The ten Yes answers are more than
        // the repair questions can use.
        services.messages.queueAnswer(goBack ? MsgButton::Yes : MsgButton::No);
        for (int i = 0; i < 10; ++i)
            services.messages.queueAnswer(MsgButton::Yes); // to every repair question
        try {
            checkTablesIn(agency.data());
        } catch (const CheckTablesError& e) {
            QFAIL(qPrintable(e.text()));
        }
        QVERIFY(!services.messages.shown.isEmpty());
        const ShownMessage offer = services.messages.shown.first();
        QCOMPARE(offer.type, MsgType::Warning);
        // Group 1 is the present state, which must differ from 440 clients and 3 visits. Group 2
        // is where Yes keeps the present file, and group 3 is where No keeps the earlier one.
        const QRegularExpression pattern(QStringLiteral(
            "^Rotawell was not closed properly last time, and the change it left unfinished belonged to an older "
            "copy of the data file: undoing it has taken the file back or damaged it\\.\n\n"
            "As the data file was before: 440 clients and 3 visits\\.\nAs it is now: (.+)\\.\n\n"
            "Do you want to go back to the data file as it was before\\? Yes puts it back and keeps the present one "
            "as (\\S+)\\. No keeps the present one \\(repaired where it is damaged\\), and keeps the one from "
            "before as (\\S+)\\.$"));
        const QRegularExpressionMatch m = pattern.match(offer.text);
        QVERIFY2(m.hasMatch(), qPrintable(offer.text));
        QVERIFY(m.captured(1) != QLatin1String("440 clients and 3 visits"));
        QVERIFY(!offer.detail.isEmpty()); // what was found
        // Only the file named for the chosen answer may exist; the path for the other answer must
        // not.
        const QString other = goBack ? m.captured(2) : m.captured(3);
        QVERIFY2(!QFileInfo::exists(goBack ? m.captured(3) : m.captured(2)), "only the one not chosen is kept");
        QCOMPARE(integrity(agency.data()), QStringLiteral("ok"));
        QVERIFY(!Database::damageMarked(agency.data()));
        // No kept pages file may be left once the question is settled.
        QVERIFY(filesIn(agency.data()).filter(QStringLiteral("-pages")).isEmpty());
        {
            Sql s(file);
            // With Yes, the data file is the earlier one again, with its 440 clients.
            if (goBack)
                QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM customer")).toInt(), 440);
        }
        QVERIFY(QFileInfo::exists(other));
        if (!goBack) {
            // With No, the earlier file is kept aside and still holds the 440 clients.
            Sql s(other);
            QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM customer")).toInt(), 440);
        }
    }

    // Damage met while the program ran (a read that failed, the background verify)
    // is noted in the data folder; the next start checks every page of every table,
    // repairs what it finds and drops the note. A key held twice is found as well:
    // the first row of the key is kept, the other stays in the copy, and the repair
    // says so.
    void markedDamageIsMended_data()
    {
        QTest::addColumn<QString>("kind");
        // The pattern's first group captures the copy's file name, which the test opens
        // afterwards.
        QTest::addColumn<QString>("action"); // the repair's last word, a pattern; empty: no repair
        // -1 means the count must lie strictly between 400 and 500, since one leaf page is lost.
        QTest::addColumn<int>("customers");  // rows afterwards
        QTest::addColumn<int>("visits");
        QTest::newRow("nothing wrong") << "none" << "" << 500 << 3;
        QTest::newRow("a page in the middle") << "page"
                                              << "^customer.DB: salvaged 4\\d\\d of 500 rows; the copy made before "
                                                 "the repair is (rotawell-[-\\d]+\\.sqlite)$"
                                              << -1 << 3;
        // Four appointment rows share three keys, so one row is left out and stays in the copy.
        QTest::newRow("a key held twice") << "key"
                                          << "^appointment.DB: salvaged 3 of 4 rows; left out and kept in the copy "
                                             "(rotawell-[-\\d]+\\.sqlite): 1 row whose key another row has$"
                                          << 500 << 3;
    }
    void markedDamageIsMended()
    {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        QFETCH(int, customers);
        QFETCH(int, visits);
        rwtest::ScriptedServices services;
        rwtest::TempAgency agency;
        agency.createDatabase();
        Database::exec(agency.data(), QStringLiteral("INSERT INTO appointment (ApptID, ClientName) VALUES "
                                                     "('V1', 'one'), ('V2', 'two'), ('V3', 'three')"));
        Database::close(agency.data());
        addCustomers(agency.data(), 500);
        const QString file = dbFile(agency.data());
        if (kind == QLatin1String("none")) {
            // A mark with no damage: the full check must still run and change nothing.
            QVERIFY(Database::markDamaged(agency.data()));
        } else if (kind == QLatin1String("page")) {
            const QList<qint64> leaves = rwtest::childPages(file, rootPage(file, QStringLiteral("customer")));
            QVERIFY(leaves.size() >= 3);
            // A middle leaf among at least three, so rows survive on both sides of it.
            overwritePage(file, leaves.at(leaves.size() / 2));
            // A section walking the clients meets the page.
            Table clients;
            clients.setTableName(QStringLiteral("customer.DB"));
            clients.setDatabaseName(agency.data());
            try {
                clients.open();
                for (clients.first(); !clients.eof(); clients.next()) {
                }
                QFAIL("the walk met no damage");
            } catch (const DbError& e) {
                QVERIFY(e.damaged());
            }
            // Both the table and the database connection are closed, so the check gets the file to
            // itself.
            clients.close();
            Database::close(agency.data());
        } else {
            QVERIFY(rwtest::duplicateFirstKey(file, QStringLiteral("appointment"), QStringLiteral("ApptID"),
                                              QStringLiteral("ClientName = 'copy'")));
            // The verify must report a finding; the mark that the check relies on is expected to
            // follow from it.
            QVERIFY(!verifyDatabase(agency.data()).isEmpty());
        }
        QVERIFY(Database::damageMarked(agency.data()));
        if (!action.isEmpty())
            services.messages.queueAnswer(MsgButton::Yes);
        // The repair's copy must match these bytes exactly, so it is a copy of the file as the
        // check found it.
        const QByteArray before = readAll(file);

        const QString error = runCheck(agency.data());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The check removes the mark, whether or not it found anything.
        QVERIFY(!Database::damageMarked(agency.data()));
        // A marked folder has every page of every table read, one report per defined table.
        QCOMPARE(actions(TBLSCN_VERIFY).filter(QStringLiteral("checking every page of the table")).size(),
                 allTableDefinitions().size());
        QCOMPARE(integrity(agency.data()), QStringLiteral("ok"));
        if (action.isEmpty()) {
            QVERIFY(actions(TBLSCN_FIX).isEmpty());
            QCOMPARE(readAll(file), before);
            QCOMPARE(filesIn(agency.data()), QStringList{databaseFileName()});
        } else {
            QCOMPARE(actions(TBLSCN_FIX).size(), 1);
            const QStringList last = actions(TBLSCN_REDO).filter(QRegularExpression(action));
            QVERIFY2(last.size() == 1, qPrintable(actions().join(QLatin1Char('\n'))));
            const QString copy = QRegularExpression(action).match(last.first()).captured(1);
            QCOMPARE(readAll(QDir(agency.data()).filePath(copy)), before);
            // The copy holds client data, so only its owner may read it.
            QVERIFY(ownerOnly(QDir(agency.data()).filePath(copy)));
        }
        Sql s(file);
        const int clients = s.value(QStringLiteral("SELECT count(*) FROM customer")).toInt();
        if (customers >= 0)
            QCOMPARE(clients, customers);
        else
            QVERIFY(clients > 400 && clients < 500);
        QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM appointment")).toInt(), visits);
        // The first row of the key is the one kept.
        QCOMPARE(s.value(QStringLiteral("SELECT ClientName FROM appointment WHERE ApptID = 'V1'")).toString(),
                 QStringLiteral("one"));
    }

    // Personal data: the folder Rotawell makes and every file it writes there are the
    // owner's only, whatever the umask; a folder or file other accounts can read is
    // narrowed once, group access is left as set.
    void dataStaysPrivate_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 0;
    }
    void dataStaysPrivate()
    {
        QFETCH(int, mask);
        // The scope guard puts the old umask back on every exit, including a failed QCOMPARE.
        const mode_t previous = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
        auto mode = [](const QString& path) {
            struct stat st;
            // Keeps the setuid, setgid, sticky and permission bits, and gives -1 when stat fails.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        rwtest::ScriptedServices services;
        QTemporaryDir dir;
        const QString data = QDir(dir.path()).filePath(QStringLiteral("data"));
        const QString file = dbFile(data);

        QCOMPARE(runCheck(data), QString());
        // Even with umask 000, the new folder is 0700 and the database 0600.
        QCOMPARE(mode(data), 0700);
        QCOMPARE(mode(file), 0600);
        {
            // The engine's log and its index take the database's mode.
            Sql s(file);
            // Inside a write transaction the log and shared-memory files exist, so their modes can
            // be read before the rollback.
            QVERIFY(s.exec(QStringLiteral("BEGIN")));
            QVERIFY(s.exec(QStringLiteral("INSERT INTO needs (CustomerID) VALUES (1)")));
            QCOMPARE(mode(file + QStringLiteral("-wal")), 0600);
            QCOMPARE(mode(file + QStringLiteral("-shm")), 0600);
            QVERIFY(s.exec(QStringLiteral("ROLLBACK")));
        }
        // The copy taken before a restructure.
        prepare(QStringLiteral("extra field"), data);
        QCOMPARE(runCheck(data), QString());
        QStringList files = filesIn(data);
        QVERIFY(files.removeOne(databaseFileName()));
        QCOMPARE(files.size(), 1);
        const QString copy = QDir(data).filePath(files.first());
        QCOMPARE(mode(copy), 0600);
        // The program's own connection makes a new database the same way.
        const QString other = QDir(dir.path()).filePath(QStringLiteral("other/data"));
        // createAll run directly, outside the check, must give the same modes.
        Database::createAll(other);
        Database::close(other);
        QCOMPARE(mode(other), 0700);
        QCOMPARE(mode(dbFile(other)), 0600);

        // Made readable by everyone elsewhere: narrowed once, group access kept.
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0666) == 0);
        // Only the other-users bits are cleared: 0755 becomes 0750, 0644 becomes 0640 and 0666
        // becomes 0660. The result is true because something changed.
        QVERIFY(narrowDataFolderAccess(data));
        QCOMPARE(mode(data), 0750);
        QCOMPARE(mode(file), 0640);
        QCOMPARE(mode(copy), 0660);
        // A second call finds nothing to narrow and returns false.
        QVERIFY(!narrowDataFolderAccess(data));
        // Group access alone is left as it is.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0660) == 0);
        // Group-only access counts as nothing to narrow and is left at 0660.
        QVERIFY(!narrowDataFolderAccess(data));
        QCOMPARE(mode(file), 0660);
    }

    void noToTheRepairQuestionLeavesTheFileAlone()
    {
        rwtest::ScriptedServices services;
        rwtest::TempAgency agency;
        agency.createDatabase();
        Database::close(agency.data());
        prepare(QStringLiteral("damaged index"), agency.data());
        const QByteArray before = readAll(dbFile(agency.data()));
        services.messages.queueAnswer(MsgButton::No);

        // Refusing gives this error text and a closing message, and the file is left byte for byte
        // as it was.
        QCOMPARE(runCheck(agency.data()), QStringLiteral("Table customer is damaged and was not repaired."));
        QCOMPARE(services.messages.texts().last(), QStringLiteral("Operation terminated by user"));
        QCOMPARE(readAll(dbFile(agency.data())), before);
        QCOMPARE(filesIn(agency.data()), QStringList{databaseFileName()});
        QCOMPARE(g_records.last().code, int(TBLSCN_FINISH));
        // settings.DB comes after customer.DB in the order, so no report for it means the run
        // stopped at the refused table.
        QVERIFY(actions(TBLSCN_VERIFY).filter(QStringLiteral("settings.DB")).isEmpty()); // stopped at once
    }

    void cancelStopsTheCheck()
    {
        rwtest::ScriptedServices services;
        QTemporaryDir dir;
        const QString data = QDir(dir.path()).filePath(QStringLiteral("data"));
        // The library lets window messages through between its steps: Cancel acts there.
        QTimer::singleShot(0, [] {
            QVERIFY(activeDataCheckWindow);
            QTest::mouseClick(activeDataCheckWindow->findChild<QPushButton*>(QStringLiteral("BitBtnCancel")), Qt::LeftButton);
        });

        // A cancel is not an error: the check returns no text, says once that it was stopped, and
        // still ends with FINISH.
        QCOMPARE(runCheck(data), QString());
        QCOMPARE(services.messages.texts(), QStringList{QStringLiteral("Operation terminated by user")});
        QCOMPARE(g_records.last().code, int(TBLSCN_FINISH));
        QVERIFY(actions(TBLSCN_CREATE).size() <= 1);
        // At most one table was made before the cancel took effect, so the schema is incomplete.
        QVERIFY(schema(data).size() < referenceSchema().size());
        QCOMPARE(activeDataCheckWindow, nullptr);
    }

    void aFailureOfTheProgramsOwnStepGoesOn()
    {
        // The message service fails while the check ends after a cancel; the library
        // reports nothing, so that failure reaches the caller.
        struct Failing : MessageService
        {
            // Every message the check tries to show throws instead.
            MsgButton show(const ShownMessage&) override { throw std::runtime_error("no message box"); }
        } failing;
        Messages::setService(&failing);
        QTemporaryDir dir;
        // Cancels straight through the window's slot, so the closing message is what fails.
        QTimer::singleShot(0, [] { activeDataCheckWindow->onCancelClicked(); });
        QString text;
        try {
            checkTablesIn(dir.path());
        } catch (const CheckTablesError& e) {
            text = e.text();
        }
        // The service is unset before the comparisons, since a failing QCOMPARE returns at once
        // and would leave the throwing service in place.
        Messages::setService(nullptr);
        // The thrown text reaches the caller as the CheckTablesError text.
        QCOMPARE(text, QStringLiteral("no message box"));
        QCOMPARE(activeDataCheckWindow, nullptr);
    }

    void aRefusedDefinitionRecordIsAnError()
    {
        // A definition routine that names another table than the one registered: the
        // library refuses the record, ends the run and reports it through GET.
        QLibrary lib(realLibrary());
        QVERIFY(lib.load());
        g_def = reinterpret_cast<TblScnDefEntry>(lib.resolve("DEF"));
        auto get = reinterpret_cast<TblScnGetEntry>(lib.resolve("GET"));
        QVERIFY(g_def && get);
        QTemporaryDir dir;
        // The same three-step sequence that records.txt shows: parameters, one registration, then
        // the run command.
        TblScnValues params;
        params.boolean(false).longText(dir.path()).routine(reinterpret_cast<const void*>(&silentCallback));
        g_def(params.data(), params.last());
        TblScnValues reg;
        // wrongDefinition is registered under customer.DB, so the library meets a record for
        // another table.
        reg.routine(reinterpret_cast<const void*>(&wrongDefinition)).shortText(QStringLiteral("customer.DB"));
        g_def(reg.data(), reg.last());
        TblScnValues run;
        run.integer(0);
        g_def(run.data(), run.last());
        // 256 bytes: a length byte plus up to 255 characters.
        uint8_t buffer[256] = {};
        get(buffer, 255);
        // Unloaded before the check, so a failing QVERIFY cannot leave the library loaded for
        // cleanup to find.
        lib.unload();
        QVERIFY2(buffer[0] > 0, "no error text for a refused definition");
    }

    void failuresGiveTheirText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error"); // a pattern
        QTest::newRow("not a database") << "not a database" << "^The file .*rotawell.sqlite is not a database\\.";
        QTest::newRow("folder cannot be created") << "folder cannot be created"
                                                  << "^The data folder .*data cannot be created\\.$";
        QTest::newRow("locked") << "locked" << "^The database .*rotawell.sqlite is locked by another program\\.";
        QTest::newRow("read-only folder") << "read-only folder" << "^The data folder .*data is read-only";
        QTest::newRow("damaged beyond repair") << "damaged beyond repair"
                                               << "^The database .* is damaged beyond repair: its list of tables";
    }
    void failuresGiveTheirText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        rwtest::ScriptedServices services;
        rwtest::TempAgency agency;
        QString data = agency.data();
        std::unique_ptr<Sql> holder;
        if (kind == QLatin1String("not a database")) {
            QDir().mkpath(data);
            QFile f(dbFile(data));
            f.open(QIODevice::WriteOnly);
            // 20 copies of a line of text: a file of the right name that is not a database.
            f.write(QByteArray("Staff rota, week 12\n").repeated(20));
        } else if (kind == QLatin1String("folder cannot be created")) {
            QFile f(QDir(agency.working()).filePath(QStringLiteral("blocked")));
            f.open(QIODevice::WriteOnly);
            // The path goes through a plain file, so no folder can be made there.
            data = QDir(f.fileName()).filePath(QStringLiteral("data"));
        } else if (kind == QLatin1String("locked")) {
            agency.createDatabase();
            Database::close(data);
            holder = std::make_unique<Sql>(dbFile(data));
            QVERIFY(holder->exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
            // The exclusive lock is held until holder is reset after the check.
            QVERIFY(holder->exec(QStringLiteral("BEGIN EXCLUSIVE")));
        } else if (kind == QLatin1String("read-only folder")) {
            if (::geteuid() == 0)
                QSKIP("file permissions do not bind the superuser");
            QDir().mkpath(data);
            QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner);
        } else if (kind == QLatin1String("damaged beyond repair")) {
            agency.createDatabase();
            Database::close(data);
            QFile f(dbFile(data));
            f.open(QIODevice::ReadWrite);
            // Bytes 100 onwards of page 1, after the file header, are overwritten with 3000 filler
            // bytes.
            f.seek(100); // page 1 after the file header: the list of tables
            f.write(QByteArray(3000, char(0xA5)));
        }
        // The log of the connection holding the file goes when it closes.
        const auto withoutLog = [](QStringList files) {
            files.removeIf([](const QString& f) { return f.endsWith(QLatin1String("-wal")) || f.endsWith(QLatin1String("-shm")); });
            return files;
        };
        // Where the folder could not be made, there is nothing to compare.
        const QStringList before = QFileInfo(data).isDir() ? withoutLog(filesIn(data)) : QStringList();
        const QByteArray bytes = readAll(dbFile(data));

        const QString text = runCheck(data);
        QVERIFY2(QRegularExpression(error).match(text).hasMatch(), qPrintable(text));
        QCOMPARE(g_records.last().code, int(TBLSCN_FINISH));
        QCOMPARE(activeDataCheckWindow, nullptr);
        // Releases the lock before the folder is compared, so that holder's files are gone.
        holder.reset();
        if (QFileInfo(data).isDir()) {
            QCOMPARE(withoutLog(filesIn(data)), before); // nothing left behind, nothing made
            QCOMPARE(readAll(dbFile(data)), bytes);
        }
        // Gives the owner write access back, so the read-only case's folder is writable again
        // afterwards.
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A repair the user agreed to ends with a word on what was kept and where the copy
    // made before it is.
    void repairEndsWithWhatWasKept()
    {
        rwtest::ScriptedServices services;
        rwtest::TempAgency agency;
        agency.createDatabase();
        Database::close(agency.data());
        addCustomers(agency.data(), 500);
        const QString file = dbFile(agency.data());
        const QList<qint64> leaves = rwtest::childPages(file, rootPage(file, QStringLiteral("customer")));
        QVERIFY(leaves.size() >= 3);
        overwritePage(file, leaves.at(leaves.size() / 2));
        // The mark makes the check read every page, so it finds the spoilt leaf and asks; the
        // queued Yes agrees to the repair.
        QVERIFY(Database::markDamaged(agency.data()));
        services.messages.queueAnswer(MsgButton::Yes);
        checkTablesIn(agency.data());
        // The last message is the summary, shown as information after the repair.
        const ShownMessage said = services.messages.shown.last();
        QCOMPARE(said.type, MsgType::Information);
        QVERIFY2(said.text.startsWith(QStringLiteral("Rotawell repaired its data file:\n")), qPrintable(said.text));
        QVERIFY2(said.text.contains(QRegularExpression(QStringLiteral("salvaged 4\\d\\d of 500 rows"))), qPrintable(said.text));
        QVERIFY2(said.text.contains(QRegularExpression(QStringLiteral("rotawell-[-\\d]+\\.sqlite"))), qPrintable(said.text));
        // A check that finds nothing says nothing.
        services.messages.clear();
        checkTablesIn(agency.data());
        QVERIFY(services.messages.shown.isEmpty());
    }

    void checkTablesInRaisesTheText()
    {
        rwtest::ScriptedServices services;
        rwtest::TempAgency agency;
        QDir().mkpath(agency.data());
        QFile f(dbFile(agency.data()));
        f.open(QIODevice::WriteOnly);
        // 200 bytes of 'x': not a database.
        f.write(QByteArray(200, 'x'));
        f.close();
        try {
            checkTablesIn(agency.data());
            QFAIL("no error");
        } catch (const std::exception& e) {
            // The error is caught as a std::exception and must be a CheckTablesError carrying the
            // text.
            const auto* check = dynamic_cast<const CheckTablesError*>(&e);
            QVERIFY(check);
            QVERIFY(check->text().contains(QStringLiteral("is not a database")));
        }
        QTemporaryDir fresh;
        // checkTablesIn on a folder that does not exist yet makes the full schema.
        checkTablesIn(QDir(fresh.path()).filePath(QStringLiteral("data")));
        QCOMPARE(schema(QDir(fresh.path()).filePath(QStringLiteral("data"))), referenceSchema());
    }

    void findingTheLibrary_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a Boolean") << "not a Boolean" << "CheckTables invalid parameter";
        QTest::newRow("missing") << "missing" << "Could not find TBLSCN.DLL";
        // The library built without DEF is refused, with its full path in the text.
        QTest::newRow("without DEF") << "without DEF"
                                     << QStringLiteral(RW_TEST_NODEF_DIR "/libtblscn.so Invalid version");
        QTest::newRow("long error text") << "long error text"
                                         << QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(10).left(255);
        QTest::newRow("busy") << "busy" << "TBLSCN.DLL is busy";
        // An empty error means success; the schema is then compared below.
        QTest::newRow("engine's folder") << "engine's folder" << "";
    }
    void findingTheLibrary()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        rwtest::ScriptedServices services;
        rwtest::ScriptedRegistry registry;
        // Every registry read goes to the scripted registry, which records it.
        Registry::setService(&registry);
        // The registry key that the program reads for the library folder, value DLLPath.
        const QString key = QStringLiteral("Software\\Borland\\Database Engine");
        QTemporaryDir empty;
        rwtest::TempAgency agency;
        void* held = nullptr;
        TblScnValues p;
        p.boolean(false).longText(agency.data()).routine(reinterpret_cast<const void*>(&statusEntry));

        if (kind == QLatin1String("not a Boolean")) {
            p = TblScnValues();
            // An integer where the Boolean belongs must fail before any library lookup.
            p.integer(0).longText(agency.data()).routine(reinterpret_cast<const void*>(&statusEntry));
        } else if (kind == QLatin1String("missing")) {
            registry.setValue(RegistryRoot::LocalMachine, key, QStringLiteral("DLLPath"), empty.path());
        } else if (kind == QLatin1String("without DEF")) {
            registry.setValue(RegistryRoot::LocalMachine, key, QStringLiteral("DLLPath"), QStringLiteral(RW_TEST_NODEF_DIR));
        } else if (kind == QLatin1String("long error text")) {
            registry.setValue(RegistryRoot::LocalMachine, key, QStringLiteral("DLLPath"),
                              QStringLiteral(RW_TEST_LONGERROR_DIR));
        } else if (kind == QLatin1String("busy")) {
            // The real library is loaded here first, so that the check finds it already in use.
            held = dlopen(QFile::encodeName(realLibrary()).constData(), RTLD_NOW);
            QVERIFY(held);
        } else if (kind == QLatin1String("engine's folder")) {
            // The value is stored under a differently cased name; the read is still expected to be
            // for DLLPath, and the check must succeed.
            registry.setValue(RegistryRoot::LocalMachine, key, QStringLiteral("dllpath"),
                              QCoreApplication::applicationDirPath());
        }

        QString text;
        try {
            runTableCheck(p.span());
        } catch (const CheckTablesError& e) {
            text = e.text();
        }
        // Released and unset before any comparison, so a failure cannot leave the library loaded
        // or the scripted registry in place.
        if (held)
            dlclose(held);
        Registry::setService(nullptr);
        QCOMPARE(text, error);
        // None of the three libraries may stay loaded after the check, whatever happened.
        for (const QString& lib : {realLibrary(), QStringLiteral(RW_TEST_NODEF_DIR "/libtblscn.so"),
                                   QStringLiteral(RW_TEST_LONGERROR_DIR "/libtblscn.so")})
            QVERIFY2(!libraryLoaded(lib), qPrintable(lib));
        if (kind == QLatin1String("not a Boolean")) {
            QVERIFY(registry.reads.isEmpty()); // failed before looking for the library
        } else {
            // Each other case reads the registry exactly once, for DLLPath under the key.
            QCOMPARE(registry.reads.size(), 1);
            QCOMPARE(registry.reads.first().key, key);
            QCOMPARE(registry.reads.first().name, QStringLiteral("DLLPath"));
        }
        if (error.isEmpty())
            QCOMPARE(schema(agency.data()), referenceSchema());
    }

    void sendsTheDefinitionsAsRecords()
    {
        rwtest::ScriptedServices services;
        rwtest::ScriptedRegistry registry;
        Registry::setService(&registry);
        // Points the library lookup at the recording build, which writes every list it gets to
        // records.txt in the data folder.
        registry.setValue(RegistryRoot::LocalMachine, QStringLiteral("Software\\Borland\\Database Engine"),
                          QStringLiteral("DLLPath"), QStringLiteral(RW_TEST_RECORDING_DIR));
        QTemporaryDir data;
        QString error;
        try {
            checkTablesIn(data.path());
        } catch (const CheckTablesError& e) {
            error = e.text();
        }
        Registry::setService(nullptr);
        QCOMPARE(error, QString());

        const QStringList lines = QString::fromUtf8(readAll(QDir(data.path()).filePath(QStringLiteral("records.txt"))))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // 13 = 1 parameter line + 11 registration lines + 1 run line. Each table then adds one
        // table line, one line per field, one per index and one per check.
        int expected = 13;
        for (const TableDef& t : allTableDefinitions())
            expected += 1 + int(t.fields.size()) + t.indexCount() + int(t.checks.size());
        QCOMPARE(lines.size(), expected);
        // The parameter list as in runCheck: Boolean false, folder as long text, routine.
        QCOMPARE(lines[0], QStringLiteral("1:0 11:%1 5:routine").arg(data.path()));
        const QStringList order{"appointment.DB", "customer.DB",  "GroupAppt.db", "GroupLink.db",       "invoicedetails.db",
                                "invoices.DB",    "needs.DB",     "PersAppt.db",  "personaldetails.DB", "settings.DB",
                                "invoicelines.db"};
        // One registration per table, routine then name as short text, in the program's order.
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(lines[1 + i], QStringLiteral("5:routine 4:") + order[i]);
        // The run command: a lone integer 0.
        QCOMPARE(lines[12], QStringLiteral("0:0"));
        // The definitions sent for appointment start here, in order: the table line, then its
        // first fields.
        QCOMPARE(lines[13], QStringLiteral("0:1 4:appointment.DB 4: 4:DBWINUS0 0:4 0:1 0:0 0:0 0:0"));
        QCOMPARE(lines[14], QStringLiteral("0:2 4:ApptID 0:257 0:0 0:25 0:0"));
        QCOMPARE(lines[15], QStringLiteral("0:2 4:ClientID 0:267 0:0 0:1 0:0"));
        QCOMPARE(lines[18], QStringLiteral("0:3 4: 4: 4: 4: 0:1 0:-1 0:0 0:1 0:0 0:2048 0:6"));
        for (const char* line : {
                 "0:1 4:needs.DB 4: 4:DBWINUS0 0:43 0:2 0:41 0:0 0:0",
                 "0:1 4:GroupLink.db 4: 4:ascii 0:2 0:3 0:2 0:0 0:0",
                 "0:3 4: 4: 4: 4: 0:1 0:2 0:-1 0:0 0:2 0:0 0:2048 0:6",
                 "0:4 0:1 0:2 0:0 0:-1 0:0 0:-1 0:0 0:-1 11:\\0 4: 0:0",
                 "0:4 0:3 0:16 0:0 0:-1 0:0 0:-1 0:0 0:-1 11:\\0 4: 0:0",
                 "0:4 0:4 0:16 0:0 0:0 0:0 0:128 0:-1 0:0 0:0 0:0 0:128 0:-1 0:0 0:-1 11:\\0 4: 0:0",
                 "0:2 4:Image 0:266 0:0 0:5 0:0",
                 "0:2 4:Logo 0:266 0:0 0:0 0:0",
                 "0:2 4:PricePerHour 0:259 0:0 0:1 0:0",
             })
            QVERIFY2(lines.contains(QLatin1String(line)), line);
        // Secondary indexes in their defined order, after the primary index.
        const int byName = int(lines.indexOf(QStringLiteral("0:3 4:idxBusinessName 4: 4: 4: 0:2 0:-1 0:257 0:1 0:0 0:2048 0:64")));
        const int bySurname =
            int(lines.indexOf(QStringLiteral("0:3 4:surnamefirstname 4: 4: 4: 0:4 0:3 0:-1 0:256 0:2 0:0 0:2048 0:64")));
        // The two secondary indexes come after the primary index and next to each other, in their
        // defined order.
        QVERIFY(byName > 13 && bySurname == byName + 1);
    }

    void statusWindow_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("tables");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("operation");
        // The expected widths match 325 × number / total, rounded down: 3/10 gives 97 and 7/9
        // gives 252.
        QTest::newRow("third of ten") << 2 << 3 << 10 << "3/10" << 97 << "Verify";
        QTest::newRow("ten of ten") << 3 << 10 << 10 << "10/10" << 325 << "Create";
        QTest::newRow("modify") << 4 << 1 << 10 << "1/10" << 32 << "Modify";
        QTest::newRow("redo") << 5 << 7 << 9 << "7/9" << 252 << "Redo";
        // A code outside the known ones is expected to show Start.
        QTest::newRow("unknown code") << 7 << 5 << 10 << "5/10" << 162 << "Start";
    }
    void statusWindow()
    {
        QFETCH(int, code);
        QFETCH(int, number);
        QFETCH(int, total);
        QFETCH(QString, tables);
        QFETCH(int, bar);
        QFETCH(QString, operation);
        rwtest::ScriptedServices services;

        TblScnStatus s;
        std::memset(&s, 0, sizeof s);
        s.code = TBLSCN_START;
        // A zeroed report has code START, which opens the window, empty and on top.
        QCOMPARE(statusEntry(&s), uint8_t(1));
        QVERIFY(activeDataCheckWindow && activeDataCheckWindow->isVisible());
        QCOMPARE(activeDataCheckWindow->windowTitle(), QStringLiteral("Rotawell"));
        QVERIFY(activeDataCheckWindow->windowFlags() & Qt::WindowStaysOnTopHint);
        auto label = [](const char* name) { return activeDataCheckWindow->findChild<QLabel*>(QLatin1String(name))->text(); };
        QCOMPARE(label("LabelOperation"), QStringLiteral("Start"));
        QCOMPARE(activeDataCheckWindow->findChild<QFrame*>(QStringLiteral("ShapeProgress"))->width(), 0);

        s.code = uint8_t(code);
        s.total = total;
        s.number = number;
        const QByteArray name("customer.DB"), action("verifying table");
        // Table and action are length-prefixed: "customer.DB" is stored as the byte 11 followed by
        // its 11 characters.
        s.table[0] = uint8_t(name.size());
        std::memcpy(s.table + 1, name.constData(), size_t(name.size()));
        s.action[0] = uint8_t(action.size());
        std::memcpy(s.action + 1, action.constData(), size_t(action.size()));
        QCOMPARE(statusEntry(&s), uint8_t(1));
        QCOMPARE(label("LabelTables"), tables);
        QCOMPARE(label("LabelCurrent"), QStringLiteral("customer.DB"));
        QCOMPARE(label("LabelOperation"), operation);
        QCOMPARE(label("LabelAction"), QStringLiteral("verifying table"));
        QCOMPARE(activeDataCheckWindow->findChild<QFrame*>(QStringLiteral("ShapeProgress"))->width(), bar);

        s.code = TBLSCN_FINISH;
        QCOMPARE(statusEntry(&s), uint8_t(1));
        // FINISH closes the window; a run that went well shows no message.
        QCOMPARE(activeDataCheckWindow, nullptr);
        QVERIFY(services.messages.shown.isEmpty());
    }

    void repairQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("yes") << int(MsgButton::Yes) << true;
        QTest::newRow("no") << int(MsgButton::No) << false;
        // None stands for closing the question without choosing, which counts as No.
        QTest::newRow("closed") << int(MsgButton::None) << false;
    }
    void repairQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, goOn);
        rwtest::ScriptedServices services;
        services.messages.queueAnswer(MsgButton(answer));
        TblScnStatus s;
        std::memset(&s, 0, sizeof s);
        // A START report opens the window that the question appears over.
        statusEntry(&s);

        s.code = TBLSCN_FIX;
        s.total = 10;
        s.number = 7;
        // Length byte 8, then the 8 characters of needs.DB. The question names the table without
        // its extension.
        std::memcpy(s.table, "\x08needs.DB", 9);
        QCOMPARE(statusEntry(&s), uint8_t(goOn));
        QCOMPARE(activeDataCheckWindow->findChild<QLabel*>(QStringLiteral("LabelOperation"))->text(), QStringLiteral("Fix"));
        QVERIFY(activeDataCheckWindow->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(services.messages.shown.size(), 1);
        const ShownMessage& m = services.messages.shown.first();
        QCOMPARE(m.text, QStringLiteral("Table needs seems to be corrupted. Rotawell is now going to try to fix it. "
                                        "CAUTION: it's strongly advisable to back the table up before procceeding."
                                        "\n\nDo you wish to procceed?"));
        QCOMPARE(m.caption, QStringLiteral("Warning"));
        QCOMPARE(m.type, MsgType::Warning);
        QCOMPARE(m.buttons, (QList<MsgButton>{MsgButton::Yes, MsgButton::No}));
        QCOMPARE(m.defaultButton, MsgButton::No);

        // Once refused, every later step is refused too, and the end says so.
        s.code = TBLSCN_VERIFY;
        QCOMPARE(statusEntry(&s), uint8_t(goOn));
        s.code = TBLSCN_FINISH;
        QCOMPARE(statusEntry(&s), uint8_t(goOn));
        QCOMPARE(services.messages.shown.size(), goOn ? 1 : 2);
        if (!goOn)
            QCOMPARE(services.messages.shown.last().text, QStringLiteral("Operation terminated by user"));
        QCOMPARE(activeDataCheckWindow, nullptr);
    }

    void escapeCancelsWithoutClosing()
    {
        rwtest::ScriptedServices services;
        TblScnStatus s;
        std::memset(&s, 0, sizeof s);
        statusEntry(&s);
        // Escape sets the window's tag to -1, which marks a cancel, while the window stays open.
        QTest::keyClick(activeDataCheckWindow, Qt::Key_Escape);
        QCOMPARE(activeDataCheckWindow->tag(), -1);
        QVERIFY(activeDataCheckWindow->isVisible());
        s.code = TBLSCN_FINISH;
        // The cancel shows at the end: FINISH returns 0 and says that the run was stopped.
        QCOMPARE(statusEntry(&s), uint8_t(0));
        QCOMPARE(services.messages.texts(), QStringList{QStringLiteral("Operation terminated by user")});
    }
};

// Creates the application object and runs every private slot as a test, with init and cleanup
// around each.
QTEST_MAIN(TestCheckTables)
#include "tst_checktables.moc"
