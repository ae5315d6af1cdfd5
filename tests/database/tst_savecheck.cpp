// Saving a record that another desk changed or deleted after it was read, and a save
// whose connection to the server was lost: nothing of the other desk's is overwritten
// unseen, the typing stays, and the user's choice is what is stored.
#include "TestSupport.h"
#include "database/Table.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace rw;

namespace {

// Column names used both through the table and in the other desk's SQL; kTown is the Address3
// column.
const QString kSurname = QStringLiteral("Surname");
const QString kTown = QStringLiteral("Address3");

// One record, a table open on it, and a second connection to the same data as another
// desk has.
struct Desks
{
    // Owns the temporary database that both connections reach; it is declared first, so it is
    // built before the table opens on it and destroyed after it.
    rwtest::TempAgency agency;
    // The table under test, left in Browse on the one record that the constructor posts.
    Table people;
    // A separate connection, registered under the name "otherdesk", whose statements stand in for
    // a change made at another desk.
    QSqlDatabase other;
    // PersonalUnique of the posted record; elsewhere and stored bind it as the row to act on.
    qint64 key = 0;
    // Opens the table with rereading on each step, posts Ann Able of Leeds, and keeps her key. A
    // failed second connection stops the run with qFatal, because every test depends on it.
    Desks()
    {
        agency.createDatabase();
        people.setTableName(QStringLiteral("personaldetails.DB"));
        people.setIndexName(QStringLiteral("surnamefirstname"));
        people.setDatabaseName(agency.data());
        people.setRereadOnStep(true);
        people.open();
        people.insert();
        people.setValue(QStringLiteral("Firstname"), QStringLiteral("Ann"));
        people.setValue(kSurname, QStringLiteral("Able"));
        people.setValue(kTown, QStringLiteral("Leeds"));
        people.post();
        key = people.field(QStringLiteral("PersonalUnique")).asLargeInt();
        other = agency.otherConnection(QStringLiteral("otherdesk"));
        if (!other.open())
            qFatal("the other desk cannot connect: %s", qPrintable(other.lastError().text()));
    }
    // The handle is closed and then cleared before removeDatabase, since Qt warns about a named
    // connection that a live QSqlDatabase copy still uses.
    ~Desks()
    {
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("otherdesk"));
    }
    // Another desk's statement on the record.
    void elsewhere(const QString& sql, const QVariant& value = {})
    {
        // The value is bound before the key, so the SQL must have the value placeholder ahead of
        // the key placeholder. With no value, as for a DELETE, only the key is bound.
        QSqlQuery q(other);
        QVERIFY2(rwtest::prepare(q, sql), qPrintable(q.lastError().text()));
        if (value.isValid())
            q.addBindValue(value);
        q.addBindValue(key);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // Reads one column straight from the server through the named data connection, bypassing the
    // table's buffer, so it shows what was really written.
    QVariant stored(const QString& field)
    {
        QSqlQuery q(Database::connection(agency.data()));
        // The field name is pasted into the SQL, so only the column constants and literals in this
        // file are passed.
        q.prepare(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM personaldetails WHERE PersonalUnique = ?"));
        q.addBindValue(key);
        // A missing row or failed query returns a marker string, so comparisons against real
        // values fail visibly rather than matching a null.
        if (!q.exec() || !q.next())
            return QStringLiteral("<no row>");
        return q.value(0);
    }
};

} // namespace

class TestSaveCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void refused_data();
    void refused();
    void keepMineAfterChange();
    void keepMineAfterDelete();
    void takeTheirs();
    void pageReadsOtherDesksChanges();
    void lostConnection();
};

// Each row gives the other desk's statement, the value bound into it, the DbError cause expected,
// and the field names the error must report.
void TestSaveCheck::refused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QStringList>("fields");
    // Address3 is untouched by the user, so the check must cover the whole row and not just the
    // edited fields.
    QTest::newRow("a field the user did not touch")
        << "UPDATE personaldetails SET Address3 = ? WHERE PersonalUnique = ?" << QVariant(QStringLiteral("York"))
        << int(DbError::Cause::RowChanged) << QStringList{kTown};
    QTest::newRow("the field the user typed in")
        << "UPDATE personaldetails SET Surname = ? WHERE PersonalUnique = ?" << QVariant(QStringLiteral("Abel"))
        << int(DbError::Cause::RowChanged) << QStringList{kSurname};
    QTest::newRow("an empty field filled")
        << "UPDATE personaldetails SET Mobile = ? WHERE PersonalUnique = ?" << QVariant(QStringLiteral("0777"))
        << int(DbError::Cause::RowChanged) << QStringList{QStringLiteral("Mobile")};
    // The length is given explicitly, so the whole literal is bound as binary data.
    QTest::newRow("the picture") << "UPDATE personaldetails SET Image = ? WHERE PersonalUnique = ?"
                                 << QVariant(QByteArray("\x89PNG picture", 11)) << int(DbError::Cause::RowChanged)
                                 << QStringList{QStringLiteral("Image")};
    // An invalid QVariant makes elsewhere bind only the key. A deleted row reports no changed
    // fields.
    QTest::newRow("deleted") << "DELETE FROM personaldetails WHERE PersonalUnique = ?" << QVariant()
                             << int(DbError::Cause::RowDeleted) << QStringList{};
}

// Each case edits the surname, lets the other desk act, then posts. The save must be refused with
// the expected cause and fields, and it must leave both the stored row and the edit buffer as they
// were.
void TestSaveCheck::refused()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, value);
    QFETCH(int, cause);
    QFETCH(QStringList, fields);
    Desks d;
    d.people.edit();
    d.people.setValue(kSurname, QStringLiteral("Mine"));
    d.elsewhere(sql, value);
    // Taken after the other desk's change, so any write made by the refused post would show as a
    // difference.
    const QVariant before = d.stored(kSurname);
    try {
        d.people.post();
        QFAIL("the save went through over the other desk's change");
    } catch (const DbError& e) {
        QCOMPARE(int(e.cause()), cause);
        QVERIFY(e.rowChangedElsewhere());
        QCOMPARE(e.fieldsChanged(), fields);
    }
    // Nothing written; the typing is still there, in editing.
    QCOMPARE(d.stored(kSurname), before);
    // After the refusal the table is still editing, and the untouched town still reads Leeds, not
    // the other desk's value.
    QCOMPARE(d.people.state(), Dataset::State::Edit);
    QCOMPARE(d.people.field(kSurname).asString(), QStringLiteral("Mine"));
    QCOMPARE(d.people.field(kTown).asString(), QStringLiteral("Leeds"));
}

// After a refusal, keepMine followed by post writes the whole screen row. The other desk's
// Address3 goes back to Leeds and its Mobile goes back to null.
void TestSaveCheck::keepMineAfterChange()
{
    Desks d;
    d.people.edit();
    d.people.setValue(kSurname, QStringLiteral("Mine"));
    d.elsewhere(QStringLiteral("UPDATE personaldetails SET Address3 = ?, Mobile = '0777' WHERE PersonalUnique = ?"),
                QStringLiteral("York"));
    QVERIFY_THROWS_EXCEPTION(DbError, d.people.post());
    d.people.keepMine();
    d.people.post();
    // What was on screen is the record now, the other desk's fields included.
    QCOMPARE(d.people.state(), Dataset::State::Browse);
    QCOMPARE(d.stored(kSurname).toString(), QStringLiteral("Mine"));
    QCOMPARE(d.stored(kTown).toString(), QStringLiteral("Leeds"));
    QVERIFY(d.stored(QStringLiteral("Mobile")).isNull());
    QCOMPARE(d.people.field(kTown).asString(), QStringLiteral("Leeds"));

    // Saved over the row as read again: a further change there is caught too.
    d.people.edit();
    d.people.setValue(kSurname, QStringLiteral("Mine again"));
    d.elsewhere(QStringLiteral("UPDATE personaldetails SET Address3 = ? WHERE PersonalUnique = ?"),
                QStringLiteral("Hull"));
    QVERIFY_THROWS_EXCEPTION(DbError, d.people.post());
    // The refused second save left the first kept surname in place.
    QCOMPARE(d.stored(kSurname).toString(), QStringLiteral("Mine"));
}

// After a delete, keepMine and post put the record back with its old key. recordCount shows one
// row and no duplicate.
void TestSaveCheck::keepMineAfterDelete()
{
    Desks d;
    d.people.edit();
    d.people.setValue(kSurname, QStringLiteral("Mine"));
    d.elsewhere(QStringLiteral("DELETE FROM personaldetails WHERE PersonalUnique = ?"));
    QVERIFY_THROWS_EXCEPTION(DbError, d.people.post());
    d.people.keepMine();
    d.people.post();
    // The record is back under its own key, as it was on screen.
    QCOMPARE(d.stored(kSurname).toString(), QStringLiteral("Mine"));
    QCOMPARE(d.stored(kTown).toString(), QStringLiteral("Leeds"));
    QCOMPARE(d.people.field(QStringLiteral("PersonalUnique")).asLargeInt(), d.key);
    QCOMPARE(d.people.recordCount(), 1);
}

// takeTheirs drops the typing, returns to Browse and loads the other desk's row. The stored
// surname is already Abel from the other desk.
void TestSaveCheck::takeTheirs()
{
    Desks d;
    d.people.edit();
    d.people.setValue(kSurname, QStringLiteral("Mine"));
    d.elsewhere(QStringLiteral("UPDATE personaldetails SET Surname = ? WHERE PersonalUnique = ?"), QStringLiteral("Abel"));
    QVERIFY_THROWS_EXCEPTION(DbError, d.people.post());
    d.people.takeTheirs();
    QCOMPARE(d.people.state(), Dataset::State::Browse);
    QCOMPARE(d.people.field(kSurname).asString(), QStringLiteral("Abel"));
    QCOMPARE(d.stored(kSurname).toString(), QStringLiteral("Abel"));
    // Edited again, it saves: their row is now the one read.
    d.people.edit();
    d.people.setValue(kTown, QStringLiteral("Ripon"));
    d.people.post();
    QCOMPARE(d.stored(kTown).toString(), QStringLiteral("Ripon"));
    QCOMPARE(d.stored(kSurname).toString(), QStringLiteral("Abel"));
}

// Baker is added so the window has two rows. Under the surnamefirstname index, first lands on
// Able.
void TestSaveCheck::pageReadsOtherDesksChanges()
{
    Desks d;
    d.people.insert();
    d.people.setValue(kSurname, QStringLiteral("Baker"));
    d.people.post();
    d.people.first();
    QCOMPARE(d.people.field(kSurname).asString(), QStringLiteral("Able"));
    d.elsewhere(QStringLiteral("UPDATE personaldetails SET Address3 = ? WHERE PersonalUnique = ?"), QStringLiteral("York"));
    // Read again on purpose (a section entered again) on both engines.
    d.people.rereadCurrent();
    QCOMPARE(d.people.field(kTown).asString(), QStringLiteral("York"));
    // Editing starts from the row as it is now.
    d.elsewhere(QStringLiteral("UPDATE personaldetails SET Address3 = ? WHERE PersonalUnique = ?"), QStringLiteral("Hull"));
    // The checks below rely on behaviour shown only on the server engine, so they run only there.
    if (rwtest::onServer()) {
        // Entering Edit reads the row again, so it shows Hull, not the York read earlier.
        d.people.edit();
        QCOMPARE(d.people.field(kTown).asString(), QStringLiteral("Hull"));
        d.people.setValue(kSurname, QStringLiteral("Able-Smith"));
        d.people.post();
        QCOMPARE(d.stored(kTown).toString(), QStringLiteral("Hull"));
        // Stepping back onto a row of the window shows what another desk saved since.
        d.people.next();
        d.elsewhere(QStringLiteral("UPDATE personaldetails SET Address3 = ? WHERE PersonalUnique = ?"),
                    QStringLiteral("Selby"));
        d.people.prior();
        QCOMPARE(d.people.field(kSurname).asString(), QStringLiteral("Able-Smith"));
        QCOMPARE(d.people.field(kTown).asString(), QStringLiteral("Selby"));
        // A row deleted meanwhile gives way to the next.
        d.people.next();
        d.elsewhere(QStringLiteral("DELETE FROM personaldetails WHERE PersonalUnique = ?"));
        // Able is gone when the table steps back, so the cursor lands on the next row, Baker.
        d.people.prior();
        QCOMPARE(d.people.field(kSurname).asString(), QStringLiteral("Baker"));
    }
}

void TestSaveCheck::lostConnection()
{
    if (!rwtest::onServer())
        QSKIP("a file's connection cannot be lost; the server run covers this");
    Desks d;
    d.people.edit();
    d.people.setValue(kSurname, QStringLiteral("Mine"));
    {
        QSqlQuery q(d.other);
        // Ends every other session on this database except the other desk's own, which cuts the
        // table's connection.
        QVERIFY2(q.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                       "current_database() AND pid <> pg_backend_pid()")),
                 qPrintable(q.lastError().text()));
    }
    try {
        d.people.post();
        QFAIL("a save on a lost connection passed for written");
    } catch (const DbError& e) {
        // The error must say that the connection was lost, not report a conflict.
        QVERIFY2(e.connectionLost(), qPrintable(e.text()));
    }
    QCOMPARE(d.people.state(), Dataset::State::Edit);
    QCOMPARE(d.people.field(kSurname).asString(), QStringLiteral("Mine"));
    // The next use connects again, with the statements prepared anew.
    d.people.post();
    QCOMPARE(d.stored(kSurname).toString(), QStringLiteral("Mine"));
    d.people.first();
    d.people.next();
    QCOMPARE(d.people.field(kSurname).asString(), QStringLiteral("Mine"));
}

QTEST_GUILESS_MAIN(TestSaveCheck)
#include "tst_savecheck.moc"
