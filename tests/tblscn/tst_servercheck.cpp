// The start-up table check when the agency's data lives on a server: what is missing is
// made through the server's catalog, a field of another type is changed back, the rows
// stay, and the steps that look after a data file are not run.
#include "TestSupport.h"
#include "database/Database.h"
#include "database/TableDefs.h"
#include "dataui/CheckTables.h"
#include "dataui/DataCheckWindow.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cstring>

using namespace rw;

namespace {

// What the check said, as "table: action" lines.
QStringList g_said;

// Records one status report as a "table: action" line in g_said and returns 1 on every call, so
// each report reaches the list in the order it was made.
uint8_t recording(const TblScnStatus* s)
{
    // Reads a length-prefixed string: byte 0 holds the length and the text follows, so the bytes
    // {3,'a','b','c'} give "abc".
    const auto text = [](const uint8_t* t) { return QString::fromUtf8(reinterpret_cast<const char*>(t + 1), t[0]); };
    g_said << text(s->table) + QStringLiteral(": ") + text(s->action);
    return 1;
}

QString one(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<none: %1>").arg(q.lastError().text());
    return q.value(0).toString();
}

// Reads the type the server shows for a live column. Dropped columns are filtered out, and the
// table name is cast to regclass, so a missing table makes the query fail.
QString columnType(const QSqlDatabase& db, const QString& table, const QString& column)
{
    return one(db, QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = '%1'::regclass "
                                  "AND attname = '%2' AND NOT attisdropped")
                       .arg(table, column));
}

bool hasIndex(const QSqlDatabase& db, const QString& name)
{
    return one(db, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = '%1'").arg(name)) ==
           QLatin1String("1");
}

} // namespace

class TestServerCheck : public QObject
{
    Q_OBJECT

private slots:
    // Skips every test in the class unless the suite runs with its data on a server.
    void initTestCase()
    {
        if (!rwtest::onServer())
            QSKIP("the check on a server runs with the data on a server");
        RW_SKIP_WITHOUT_SERVER();
    }

    void missingPartsAreMadeAndRowsKept()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        const QSqlDatabase db = Database::connection(a.data());
        // The rows go in first so the test can see whether they survive the damage that follows.
        // Results are not checked, and dropping natinsuranceno discards 'AB1'.
        for (const char* sql :
             {"INSERT INTO personaldetails (firstname, surname, natinsuranceno) VALUES ('Ann', 'Lee', 'AB1')",
              "INSERT INTO settings (priceperhour) VALUES (12.5)", "DROP TABLE appointment",
              "ALTER TABLE personaldetails DROP COLUMN natinsuranceno",
              "ALTER TABLE settings ALTER COLUMN priceperhour TYPE text", "DROP INDEX customer_idxbusinessname"}) {
            QSqlQuery q(db);
            q.exec(QString::fromLatin1(sql));
        }

        g_said.clear();
        // An empty string from the check means it finished without an error.
        QCOMPARE(checkTablesOnServer(a.data(), &recording), QString());
        // The second recorded line carries no table name. value(1) yields an empty string when
        // fewer than two lines were said, so a missing line fails here.
        QCOMPARE(g_said.value(1), QStringLiteral(": ") + serverCheckSkipLine(QString::fromLatin1(rwtest::kTestService)));
        for (const QString& made : {QStringLiteral("appointment.DB: creating table"),
                                    QStringLiteral("personaldetails.DB: adding field NatInsuranceNo"),
                                    QStringLiteral("settings.DB: changing field PricePerHour from text to double precision"),
                                    QStringLiteral("customer.DB: creating index idxBusinessName")})
            QVERIFY2(g_said.contains(made), qPrintable(made + QStringLiteral(" not in\n") + g_said.join(QLatin1Char('\n'))));

        QVERIFY(serverEngine().hasTable(db, QStringLiteral("appointment")));
        QCOMPARE(columnType(db, QStringLiteral("personaldetails"), QStringLiteral("natinsuranceno")), QStringLiteral("text"));
        QCOMPARE(columnType(db, QStringLiteral("settings"), QStringLiteral("priceperhour")), QStringLiteral("double precision"));
        QVERIFY(hasIndex(db, QStringLiteral("customer_idxbusinessname")));
        // The rows stay, with the values the new type reads.
        QCOMPARE(one(db, QStringLiteral("SELECT surname FROM personaldetails")), QStringLiteral("Lee"));
        // 12.5 went in as a number, became text, and is read back as double precision; 12.5 * 2 =
        // 25, which the server prints as "25".
        QCOMPARE(one(db, QStringLiteral("SELECT priceperhour * 2 FROM settings")), QStringLiteral("25"));

        // A second run finds everything as defined and changes nothing.
        g_said.clear();
        QCOMPARE(checkTablesOnServer(a.data(), &recording), QString());
        // Any line that creates, adds or changes something would mean the first run left the
        // tables unlike their definitions.
        for (const QString& line : std::as_const(g_said))
            QVERIFY2(!line.contains(QLatin1String("creating")) && !line.contains(QLatin1String("adding")) &&
                         !line.contains(QLatin1String("changing")),
                     qPrintable(line));
    }

    // A value the defined type cannot read ends the change with the table as it was.
    void aChangeTheServerRefusesChangesNothing()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        const QSqlDatabase db = Database::connection(a.data());
        QSqlQuery q(db);
        // The column becomes text holding 'twelve', which cannot be converted back to double
        // precision.
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE settings ALTER COLUMN priceperhour TYPE text")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO settings (priceperhour) VALUES ('twelve')")));
        // The error is returned as text. recording still appends to g_said, which this test
        // neither clears nor reads.
        const QString error = checkTablesOnServer(a.data(), &recording);
        QVERIFY2(error.startsWith(QStringLiteral("The data on the server %1 could not be checked: ")
                                      .arg(QString::fromLatin1(rwtest::kTestService))),
                 qPrintable(error));
        // The type and the value are both as they were before the check, so the refused change was
        // not partly applied.
        QCOMPARE(columnType(db, QStringLiteral("settings"), QStringLiteral("priceperhour")), QStringLiteral("text"));
        QCOMPARE(one(db, QStringLiteral("SELECT priceperhour FROM settings")), QStringLiteral("twelve"));
    }

    // The start-up entry takes the server's way: nothing beside the folder's local file is
    // replayed, kept or repaired, and the window is gone afterwards.
    void startUpCheckLeavesTheLocalFolderAlone()
    {
        rwtest::ScriptedServices services;
        rwtest::TempAgency a;
        QVERIFY(QDir().mkpath(a.data()));
        // Puts a 512-byte journal file next to the local data file and lists the folder first. Any
        // replay, backup or repair of it would change that listing.
        const QString journal = Database::filePath(a.data()) + QStringLiteral("-journal");
        QFile f(journal);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(512, 'x'));
        f.close();
        const QStringList before = QDir(a.data()).entryList(QDir::Files);

        // Runs the full start-up entry rather than checkTablesOnServer, with no callback of its
        // own.
        checkTablesIn(a.data());

        QCOMPARE(QDir(a.data()).entryList(QDir::Files), before);
        QCOMPARE(activeDataCheckWindow, nullptr);
        // No message may have been shown through the scripted services.
        QVERIFY(services.messages.texts().isEmpty());
        const QSqlDatabase db = Database::connection(a.data());
        // Every defined table must now exist on the server, although the agency was never created
        // beforehand.
        for (const TableDef& t : allTableDefinitions())
            QVERIFY2(serverEngine().hasTable(db, t.sqlName()), qPrintable(t.sqlName()));
    }
};

QTEST_MAIN(TestServerCheck)
#include "tst_servercheck.moc"
