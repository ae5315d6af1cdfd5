// An agency's Paradox tables found in a folder, read through pxlib and written into
// the data file: the tables are made here with pxlib's own writer.
#include "ParadoxFixtures.h"
#include "TestSupport.h"
#include "database/Database.h"
#include "datafile/core/ParadoxImport.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace rw;
using namespace rw::paradox;

namespace {

const TableDef& def(const char* name) { return *findTableDef(QString::fromLatin1(name)); }

const FoundTable& found(const QList<FoundTable>& tables, const char* name)
{
    for (const FoundTable& t : tables)
        if (t.definition == &def(name))
            return t;
    qFatal("no such table");
}

const TableReport& reported(const ImportReport& report, const char* name)
{
    for (const TableReport& t : report.tables)
        if (t.fileName == def(name).fileName)
            return t;
    qFatal("no such table");
}

qint64 count(const QString& data, const QString& sql)
{
    QSqlQuery q(Database::connection(data));
    q.exec(sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

void writeAll(const QString& folder, int rows)
{
    for (const TableDef& d : tableDefinitions())
        rwtest::writeFixture(folder, d, rwtest::fixtureRows(d, rows));
}

// Bytes cut from the end of a file.
void truncate(const QString& path, qint64 keep)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(keep));
}

// Every index of the data file with its statement: the import builds some again and
// must leave them as they were.
QStringList indexesOf(const QString& data)
{
    QSqlQuery q(Database::connection(data));
    q.exec(QStringLiteral("SELECT name || ': ' || coalesce(sql, '') FROM sqlite_master WHERE type = 'index' ORDER BY name"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

using namespace Qt::StringLiterals;

class TestParadoxRead : public QObject
{
    Q_OBJECT
private slots:
    // Every table of every layout, every field type, both character sets, memos in the
    // row and in the .MB file, pictures: what the data file holds afterwards is what was
    // written, row by row, auto-increment keys as they were.
    void everyTableComesAcrossRowByRow()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        writeAll(source.path(), 3);

        const QList<FoundTable> tables = findTables(source.path());
        QCOMPARE(tables.size(), tableDefinitions().size());
        for (const FoundTable& t : tables) {
            QVERIFY2(t.state == FoundTable::State::Ready, qPrintable(t.definition->fileName + QStringLiteral(": ") + t.reason));
            QCOMPARE(t.rows, 3);
            QVERIFY2(t.memoNote.isEmpty(), qPrintable(t.memoNote));
        }

        const QStringList indexes = indexesOf(a.data());
        QVERIFY(indexes.contains(u"GroupAppt_StartDate: CREATE INDEX \"GroupAppt_StartDate\" ON \"GroupAppt\" (\"StartDate\")"_s));
        const ImportReport report = importTables(a.data(), tables);
        QVERIFY2(report.written, qPrintable(report.failure));
        QVERIFY(QFile::exists(report.backupPath));
        QCOMPARE(indexesOf(a.data()), indexes);
        const QSqlDatabase db = Database::connection(a.data());
        for (const TableDef& d : tableDefinitions()) {
            const TableReport& r = reported(report, qPrintable(d.sqlName()));
            QCOMPARE(r.read, 3);
            QCOMPARE(r.written, 3);
            QCOMPARE(r.refused() + r.emptied(), 0);
            const QList<QVariantList> want = rwtest::fixtureRows(d, 3);
            const QList<QVariantList> have = rwtest::storedRows(db, d);
            QCOMPARE(have.size(), want.size());
            for (int row = 0; row < want.size(); ++row)
                for (int f = 0; f < d.fields.size(); ++f)
                    QVERIFY2(rwtest::comparable(d.fields[f], have[row][f]) == rwtest::comparable(d.fields[f], want[row][f]),
                             qPrintable(QStringLiteral("%1 row %2 %3: %4 where %5 was written")
                                            .arg(d.fileName)
                                            .arg(row)
                                            .arg(d.fields[f].name, have[row][f].toString(), want[row][f].toString())));
        }
        // The engine numbers new rows after the keys brought across.
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('New')"));
        QCOMPARE(count(a.data(), QStringLiteral("SELECT max(BusinessUnique) FROM customer")), 24);
    }

    // Names match without regard to case, .MB files too; a table that is not there, one
    // of another layout, one cut short and one that is no table at all are named with
    // why, and the others still come across.
    void tablesFoundAndRefused()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        const QString dir = source.path();
        rwtest::writeFixture(dir, def("appointment"), rwtest::fixtureRows(def("appointment"), 2), QStringLiteral("APPOINTMENT"));
        rwtest::writeFixture(dir, def("customer"), rwtest::fixtureRows(def("customer"), 2), QStringLiteral("CUSTOMER"));
        QVERIFY(QFile::rename(dir + QStringLiteral("/CUSTOMER.MB"), dir + QStringLiteral("/customer.mb")));
        QFile::remove(dir + QStringLiteral("/CUSTOMER.db"));
        QVERIFY(QFile::rename(dir + QStringLiteral("/CUSTOMER.DB"), dir + QStringLiteral("/CUSTOMER.db")));

        TableDef other = def("GroupLink");
        other.fields[0].size = 40;
        rwtest::writeFixture(dir, other, rwtest::fixtureRows(other, 2));
        TableDef moreFields = def("invoices");
        moreFields.fields << FieldDef{QStringLiteral("Extra"), FieldType::LongInt, 1};
        rwtest::writeFixture(dir, moreFields, rwtest::fixtureRows(moreFields, 2));

        rwtest::writeFixture(dir, def("settings"), rwtest::fixtureRows(def("settings"), 2));
        truncate(dir + QStringLiteral("/settings.DB"), QFileInfo(dir + QStringLiteral("/settings.DB")).size() - 100);
        rwtest::writeFixture(dir, def("needs"), rwtest::fixtureRows(def("needs"), 2));
        truncate(dir + QStringLiteral("/needs.DB"), 40);
        {
            QFile f(dir + QStringLiteral("/PersAppt.db"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        rwtest::writeFixture(dir, def("invoicedetails"), {}); // empty, but there

        const QList<FoundTable> tables = findTables(dir);
        QCOMPARE(found(tables, "appointment").state, FoundTable::State::Ready);
        QCOMPARE(found(tables, "customer").state, FoundTable::State::Ready);
        QVERIFY(found(tables, "customer").mbPath.endsWith(u"customer.mb"));
        QCOMPARE(found(tables, "GroupLink").state, FoundTable::State::OtherLayout);
        QCOMPARE(found(tables, "GroupLink").reason, QStringLiteral("field \"SchedName\" is alpha(40) where Rotawell's is alpha(30)"));
        QCOMPARE(found(tables, "invoices").state, FoundTable::State::OtherLayout);
        QCOMPARE(found(tables, "invoices").reason, QStringLiteral("it has 7 fields where Rotawell's has 6"));
        QCOMPARE(found(tables, "settings").state, FoundTable::State::Unreadable);
        QCOMPARE(found(tables, "settings").reason, QStringLiteral("the file is cut short"));
        QCOMPARE(found(tables, "needs").state, FoundTable::State::Unreadable);
        QCOMPARE(found(tables, "needs").reason, QStringLiteral("the file is cut short"));
        QCOMPARE(found(tables, "PersAppt").state, FoundTable::State::Unreadable);
        QCOMPARE(found(tables, "GroupAppt").state, FoundTable::State::Missing);
        QCOMPARE(found(tables, "invoicedetails").state, FoundTable::State::Ready);
        QCOMPARE(found(tables, "invoicedetails").rows, 0);

        const ImportReport report = importTables(a.data(), tables);
        QVERIFY2(report.written, qPrintable(report.failure));
        QCOMPARE(reported(report, "appointment").written, 2);
        QCOMPARE(reported(report, "customer").written, 2);
        QCOMPARE(reported(report, "customer").emptied(), 0);
        QCOMPARE(reported(report, "invoicedetails").written, 0);
        QCOMPARE(reported(report, "GroupLink").written, 0);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM customer WHERE length(Comments) > 100")), 1);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM GroupLink")), 0);
    }

    void noTablesAtAll()
    {
        QTemporaryDir source;
        QFile(source.path() + QStringLiteral("/readme.txt")).open(QIODevice::WriteOnly);
        const QList<FoundTable> tables = findTables(source.path());
        QCOMPARE(tables.size(), tableDefinitions().size());
        QVERIFY(!anyReady(tables));
        for (const FoundTable& t : tables)
            QCOMPARE(t.state, FoundTable::State::Missing);
    }

    // A memo or picture kept in the .MB file: without the file, or with one that is cut
    // short, the row still comes across with that field empty, and the report counts it.
    void memoFileMissingOrDamaged_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("noteWhenFound");
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("cut to its header") << "header" << false;
        QTest::newRow("cut short of its first block") << "short" << true;
    }
    void memoFileMissingOrDamaged()
    {
        QFETCH(QString, damage);
        QFETCH(bool, noteWhenFound);
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        const TableDef& people = def("personaldetails");
        rwtest::writeFixture(source.path(), people, rwtest::fixtureRows(people, 3));
        const QString mb = source.path() + QStringLiteral("/personaldetails.MB");
        if (damage == u"missing")
            QVERIFY(QFile::remove(mb));
        else
            truncate(mb, damage == u"header" ? 4096 : 100);

        const QList<FoundTable> tables = findTables(source.path());
        const FoundTable& t = found(tables, "personaldetails");
        QCOMPARE(t.state, FoundTable::State::Ready);
        QCOMPARE(!t.memoNote.isEmpty(), noteWhenFound);
        const ImportReport report = importTables(a.data(), tables);
        QVERIFY(report.written);
        const TableReport& r = reported(report, "personaldetails");
        QCOMPARE(r.written, 3);
        // Row 0: its picture is in the .MB file; its memos fit in the row. Row 1: the long
        // memos and the picture are all in the .MB file.
        QCOMPARE(r.emptied(), 4);
        QCOMPARE(damage == u"missing" ? r.memoMissing : r.memoDamaged, 4);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM personaldetails WHERE Image IS NULL")), 3);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM personaldetails WHERE Comments IS NOT NULL")), 1);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM personaldetails WHERE Surname LIKE '1 %'")), 1);
    }

    // An employee whose name is longer than a schedule name keeps the visits the Paradox
    // tables filed under the cut name: the name Rotawell forms for them is that one.
    void longNameMeetsItsLinks()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        QList<QVariantList> people = rwtest::fixtureRows(def("personaldetails"), 1);
        people[0][1] = QStringLiteral("Christopher-Alex ");
        people[0][2] = QStringLiteral(" Montgomery-Smithe");
        rwtest::writeFixture(source.path(), def("personaldetails"), people);
        rwtest::writeFixture(source.path(), def("GroupLink"),
                             {{QStringLiteral("Christopher-Alex Montgomery-Sm"), QStringLiteral("A1")}});
        QVERIFY(importTables(a.data(), findTables(source.path())).written);
        QSqlQuery q(Database::connection(a.data()));
        QVERIFY(q.exec(QStringLiteral("SELECT Firstname, Surname FROM personaldetails")) && q.next());
        const QString name = rw::schedName(q.value(0).toString(), q.value(1).toString());
        QCOMPARE(name, QStringLiteral("Christopher-Alex Montgomery-Sm"));
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM GroupLink WHERE SchedName = '%1'").arg(name)), 1);
    }

    // A key that repeats one written before it and an empty key or required field are
    // refused and counted; empty fields that have a default get it.
    void rowsRefused()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        QList<QVariantList> links = {{QStringLiteral("Ann Lee"), QStringLiteral("A1")},
                                     {QStringLiteral("Ann Lee"), QStringLiteral("A1")},
                                     {QStringLiteral("ann lee"), QStringLiteral("A1")},
                                     {QVariant(), QStringLiteral("A2")},
                                     {QStringLiteral("Bo Ray"), QVariant()}};
        rwtest::writeFixture(source.path(), def("GroupLink"), links);
        QList<QVariantList> needs = rwtest::fixtureRows(def("needs"), 2);
        for (int f = 2; f < needs[1].size(); ++f)
            needs[1][f] = QVariant();
        needs << needs[0];
        rwtest::writeFixture(source.path(), def("needs"), needs);

        const ImportReport report = importTables(a.data(), findTables(source.path()));
        QVERIFY(report.written);
        const TableReport& r = reported(report, "GroupLink");
        QCOMPARE(r.read, 5);
        QCOMPARE(r.written, 2); // primary keys are case-sensitive
        QCOMPARE(r.repeatedKey, 1);
        QCOMPARE(r.emptyRequired, 2);
        QCOMPARE(reported(report, "needs").written, 2);
        QCOMPARE(reported(report, "needs").repeatedKey, 1);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM needs WHERE NeedsUnique = 13 AND TotalMins = 0 AND N1 = 0 AND T5 = 0 AND N20 = 0")), 1);
    }

    // What the data file held goes, and the backup copy keeps it; a cancel part-way writes
    // nothing and leaves no copy; a table another program is writing to is not read.
    void replacesCancelsAndLocks()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Before')"));
        QVERIFY(holdsData(a.data()));
        QTemporaryDir source;
        const TableDef& appts = def("GroupAppt");
        rwtest::writeFixture(source.path(), def("customer"), rwtest::fixtureRows(def("customer"), 2));
        QList<QVariantList> many;
        for (int i = 0; i < 3000; ++i)
            many << QVariantList{QStringLiteral("ID%1").arg(i), QDate(2024, 1, 1), QTime(9, 0), QDate(2024, 1, 1),
                                 QTime(10, 0), QStringLiteral("Visit"), false, 0.0};
        rwtest::writeFixture(source.path(), appts, many);

        const QStringList indexes = indexesOf(a.data());
        int calls = 0;
        ImportReport cancelled = importTables(a.data(), findTables(source.path()), [&](const ImportProgress& p) {
            return ++calls < 2 || p.done == 0;
        });
        QVERIFY(cancelled.cancelled);
        QVERIFY(!cancelled.written);
        QVERIFY(cancelled.backupPath.isEmpty());
        QCOMPARE(QDir(a.data()).entryList({QStringLiteral("*before-import*")}).size(), 0);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM GroupAppt")), 0);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM customer WHERE Surname = 'Before'")), 1);
        QCOMPARE(indexesOf(a.data()), indexes);

        // Another program holds a write lock on the appointments.
        const int fd = ::open(QFile::encodeName(source.path() + QStringLiteral("/GroupAppt.DB")).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        QCOMPARE(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        const QList<FoundTable> tables = findTables(source.path());
        ::close(fd);
        QCOMPARE(found(tables, "GroupAppt").state, FoundTable::State::Unreadable);
        QVERIFY(found(tables, "GroupAppt").reason.contains(u"another program"));

        // A source that may only be read is read.
        QFile::setPermissions(source.path() + QStringLiteral("/customer.DB"), QFileDevice::ReadOwner);
        const ImportReport done = importTables(a.data(), findTables(source.path()));
        QVERIFY(done.written);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM GroupAppt")), 3000);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM customer WHERE Surname = 'Before'")), 0);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM customer")), 2);
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        copy.setDatabaseName(done.backupPath);
        QVERIFY(copy.open());
        {
            QSqlQuery q(copy);
            QVERIFY(q.exec(QStringLiteral("SELECT Surname FROM customer")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Before"));
        }
        copy.close();
        copy = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    }
};

QTEST_GUILESS_MAIN(TestParadoxRead)
#include "tst_paradoxread.moc"
