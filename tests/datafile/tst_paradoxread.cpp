// An agency's Paradox tables found in a folder, read by the reader process and written
// into the data file: the tables are made here with pxlib's own writer, and damaged
// here by changing their bytes.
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

QString table(const QString& folder, const char* name) { return QDir(folder).filePath(QLatin1String(name)); }

QByteArray le16(int v)
{
    const char bytes[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
    return QByteArray(bytes, 2);
}
QByteArray le32(quint32 v) { return le16(int(v & 0xffff)) + le16(int(v >> 16)); }

// The values of a column of a data-file table, in the order written.
QStringList column(const QString& data, const QString& sql)
{
    QSqlQuery q(Database::connection(data));
    q.exec(sql);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QList<QVariantList> links(int rows)
{
    QList<QVariantList> out;
    for (int i = 0; i < rows; ++i)
        out << QVariantList{QStringLiteral("Carer %1").arg(i), QStringLiteral("V%1").arg(i)};
    return out;
}

QVariantList visit(const char* id, QDate from, QTime start, QDate to, QTime end, const QString& text = QStringLiteral("Visit"))
{
    return {QString::fromLatin1(id), from, start, to, end, text, false, 0.0};
}

// Restores the reader and its time limit after a test that changed them.
struct ReaderGuard
{
    QString program = ParadoxReader::program();
    ~ReaderGuard()
    {
        ParadoxReader::setProgram(QString());
        ParadoxReader::setTimeLimit(10000);
    }
};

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

    // Files that do not hold together are refused with why, before pxlib reads them,
    // and the other tables still come across.
    void damagedHeadersAndChains_data()
    {
        QTest::addColumn<int>("at");       // -1: the first data block
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("a chain of blocks in a loop") << -1 << QByteArray("\x01\x00", 2)
                                                     << "its chain of blocks runs in a loop: the file is damaged";
        QTest::newRow("a chain beyond the file") << -1 << QByteArray("\x09\x00", 2)
                                                 << "its chain of blocks leads beyond the end of the file: the file is damaged";
        QTest::newRow("a header that says it is 88 bytes long")
            << 2 << QByteArray("\x58\x00", 2) << "its header is damaged (it says it is 88 bytes long, but its field names alone reach byte ";
        QTest::newRow("version 3 with the password mark") << 0x25 << QByteArray("\x00\xff\x00\xff", 4) << "its header is damaged";
        QTest::newRow("a password") << 0x5C << QByteArray("\x12\x34\x56\x78", 4)
                                    << "it is protected with a password; remove the password in Paradox and import it again";
        QTest::newRow("a field of no known type") << 0x78 << QByteArray("\x42", 1) << "its header is damaged";
        QTest::newRow("a record shorter than its fields") << 0 << QByteArray("\x10\x00", 2) << "its header does not fit its rows";
        QTest::newRow("an index file") << 4 << QByteArray("\x01", 1) << "it is not a Paradox table";
    }
    void damagedHeadersAndChains()
    {
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        const TableDef& appts = def("GroupAppt");
        rwtest::writeFixture(source.path(), appts, rwtest::fixtureRows(appts, 3));
        rwtest::writeFixture(source.path(), def("customer"), rwtest::fixtureRows(def("customer"), 2));
        const QString db = table(source.path(), "GroupAppt.DB");
        if (QTest::currentDataTag() == QByteArrayLiteral("version 3 with the password mark"))
            rwtest::patchFile(db, 0x39, QByteArray("\x03", 1));
        rwtest::patchFile(db, at < 0 ? rwtest::blockOffset(db, 1) : at, bytes);

        const QList<FoundTable> tables = findTables(source.path());
        QCOMPARE(found(tables, "GroupAppt").state, FoundTable::State::Unreadable);
        QVERIFY2(found(tables, "GroupAppt").reason.startsWith(why), qPrintable(found(tables, "GroupAppt").reason));
        QCOMPARE(found(tables, "customer").state, FoundTable::State::Ready);
        const ImportReport report = importTables(a.data(), tables);
        QVERIFY2(report.written, qPrintable(report.failure));
        QCOMPARE(reported(report, "customer").written, 2);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM GroupAppt")), 0);
    }

    // The header's count of rows is not what the blocks hold: every row the blocks hold
    // is read and checked, and the report says so, with pxlib's complaint.
    void headerCountsOtherRowsThanItsBlocks_data()
    {
        QTest::addColumn<int>("claimed");
        QTest::newRow("one fewer") << 39;
        QTest::newRow("none") << 0;
        QTest::newRow("one more") << 41;
    }
    void headerCountsOtherRowsThanItsBlocks()
    {
        QFETCH(int, claimed);
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        rwtest::writeFixture(source.path(), def("GroupLink"), links(40));
        rwtest::patchFile(table(source.path(), "GroupLink.DB"), 6, le32(quint32(claimed)));

        const QList<FoundTable> tables = findTables(source.path());
        QCOMPARE(found(tables, "GroupLink").rows, 40);
        const ImportReport report = importTables(a.data(), tables);
        QVERIFY(report.written);
        const TableReport& r = reported(report, "GroupLink");
        QCOMPARE(r.read, 40);
        QCOMPARE(r.written, 40);
        QVERIFY2(r.notes.contains(QStringLiteral("its header counts %1 rows where its blocks hold 40; the rows its blocks hold were read")
                                      .arg(claimed)),
                 qPrintable(r.notes.join(u'\n')));
        QVERIFY2(r.notes.contains(QStringLiteral("reading it reported: Number of records counted in blocks does not match "
                                                 "number of records in header (40 != %1)")
                                      .arg(claimed)),
                 qPrintable(r.notes.join(u'\n')));
    }

    // A block whose row count is larger than it can hold: its rows are not read (no row
    // is made of the bytes past it), and the rows of the other blocks all come across.
    void blockThatClaimsMoreRowsThanItHolds()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        rwtest::writeFixture(source.path(), def("GroupLink"), links(40));
        const QString db = table(source.path(), "GroupLink.DB");
        // 55-byte rows in 2 KB blocks: 37 in the first, 3 in the second.
        rwtest::patchFile(db, rwtest::blockOffset(db, 1) + 4, le16(37 * 55));

        const ImportReport report = importTables(a.data(), findTables(source.path()));
        QVERIFY(report.written);
        const TableReport& r = reported(report, "GroupLink");
        QCOMPARE(r.damagedBlocks, 1);
        QCOMPARE(r.written, 3);
        QVERIFY2(r.notes.contains(QStringLiteral("block 1 claims 38 rows where it can hold 37: its rows are not read")),
                 qPrintable(r.notes.join(u'\n')));
        QCOMPARE(column(a.data(), QStringLiteral("SELECT ApptID FROM GroupLink ORDER BY rowid")),
                 (QStringList{QStringLiteral("V37"), QStringLiteral("V38"), QStringLiteral("V39")}));
    }

    // Rows that the program that made the table could not have written are refused,
    // counted and listed by row and key: a key below 1, text outside the table's
    // character set, a logical field that is neither true nor false.
    void rowsTheProgramCouldNotHaveWritten()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        const QDate paid(2024, 5, 1);
        rwtest::writeFixture(source.path(), def("invoicedetails"),
                             {{1, QStringLiteral("A1"), true, paid, QStringLiteral("cash")},
                              {-2147474906, QStringLiteral("#k"), true, paid, QStringLiteral("((2(<")},
                              {3, QStringLiteral("A\x01"), true, paid, QStringLiteral("cheque")},
                              {4, QStringLiteral("A4"), true, paid, QStringLiteral("card")},
                              {5, QStringLiteral("A5"), false, paid, QStringLiteral("bank") + QChar(0x81)},
                              {6, QStringLiteral("A6"), false, paid, QStringLiteral("Bank £ – ok")}});
        const QString db = table(source.path(), "invoicedetails.DB");
        // Row 4's InvoicePaidYN (after its 4-byte key and 6-byte code), in 65-byte rows.
        rwtest::patchFile(db, rwtest::blockOffset(db, 1) + 6 + 3 * 65 + 10, QByteArray("\x42", 1));

        const ImportReport report = importTables(a.data(), findTables(source.path()));
        QVERIFY(report.written);
        const TableReport& r = reported(report, "invoicedetails");
        QCOMPARE(r.read, 6);
        QCOMPARE(r.written, 2);
        QCOMPARE(r.keyOutOfRange, 1);
        QCOMPARE(r.impossibleValue, 3);
        QCOMPARE(r.listed, (QStringList{
                               u"row 2 (InvoiceDetailsUniq -2147474906): refused, InvoiceDetailsUniq is out of range (-2147474906)"_s,
                               u"row 3 (InvoiceDetailsUniq 3): refused, InvoiceUniqueCode holds characters outside the table's character set"_s,
                               u"row 4 (InvoiceDetailsUniq 4): refused, InvoicePaidYN holds neither true nor false"_s,
                               u"row 5 (InvoiceDetailsUniq 5): refused, InvoicePaidMethod holds characters outside the table's character set"_s,
                           }));
        QCOMPARE(column(a.data(), QStringLiteral("SELECT InvoicePaidMethod FROM invoicedetails ORDER BY rowid")),
                 (QStringList{QStringLiteral("cash"), QStringLiteral("Bank £ – ok")}));
    }

    // The .MB file of another table beside a table (clients' comments where the carers'
    // should be): it is refused as a whole, not read, and no client's words reach a carer.
    void memoFileOfAnotherTable()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        // Memos of the same length, each the first in its file: their pointers are alike.
        QVariantList carer(18);
        carer[0] = 3;
        carer[2] = QStringLiteral("Lee");
        carer[13] = QStringLiteral("Carer's own note. ").repeated(16).left(288);
        QVariantList client(13);
        client[0] = 7;
        client[3] = QStringLiteral("Marsh");
        client[12] = QStringLiteral("Client seven's comment. ").repeated(12).left(288);
        rwtest::writeFixture(source.path(), def("personaldetails"), {carer});
        rwtest::writeFixture(source.path(), def("customer"), {client});
        QVERIFY(QFile::remove(table(source.path(), "personaldetails.MB")));
        QVERIFY(QFile::copy(table(source.path(), "customer.MB"), table(source.path(), "personaldetails.MB")));

        const QList<FoundTable> tables = findTables(source.path());
        QCOMPARE(found(tables, "personaldetails").state, FoundTable::State::Ready);
        QCOMPARE(found(tables, "personaldetails").memoNote,
                 u"its .MB file holds other memos than its rows point to (it belongs to another table), so it is not read"_s);
        QVERIFY(found(tables, "customer").memoNote.isEmpty());
        const ImportReport report = importTables(a.data(), tables);
        QVERIFY(report.written);
        QCOMPARE(reported(report, "personaldetails").written, 1);
        QCOMPARE(reported(report, "personaldetails").memoForeign, 1);
        QCOMPARE(count(a.data(), QStringLiteral("SELECT count(*) FROM personaldetails WHERE Comments IS NULL")), 1);
        QCOMPARE(column(a.data(), QStringLiteral("SELECT Comments FROM customer")), QStringList{client[12].toString()});
    }

    // A memo the .MB file no longer holds whole (the start of its block written over) is
    // left empty, counted and listed; the table's other memos come across.
    void memoThatCannotBeReadWhole_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("a memo in a block of its own") << 2580;
        QTest::newRow("memos sharing a block") << 300;
    }
    void memoThatCannotBeReadWhole()
    {
        QFETCH(int, length);
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        const QDate day(2024, 3, 10);
        const QString longText = QStringLiteral("Key in the safe; check the boiler. ").repeated(80).left(length);
        rwtest::writeFixture(source.path(), def("GroupAppt"),
                             {visit("V1", day, QTime(9, 0), day, QTime(10, 0), QStringLiteral("Short")),
                              visit("V2", day, QTime(11, 0), day, QTime(12, 0), longText),
                              visit("V3", day, QTime(13, 0), day, QTime(14, 0), QStringLiteral("Also short"))});
        rwtest::patchFile(table(source.path(), "GroupAppt.MB"), 4096, QByteArray(64, char(0x5A)));

        const QList<FoundTable> tables = findTables(source.path());
        QVERIFY(found(tables, "GroupAppt").memoNote.isEmpty());
        const ImportReport report = importTables(a.data(), tables);
        QVERIFY(report.written);
        const TableReport& r = reported(report, "GroupAppt");
        QCOMPARE(r.written, 3);
        QCOMPARE(r.memoDamaged, 1);
        QCOMPARE(r.listed, QStringList{u"row 2 (ApptID V2): Description cannot be read whole from the .MB file, left empty"_s});
        QCOMPARE(column(a.data(), QStringLiteral("SELECT coalesce(Description, '-') FROM GroupAppt ORDER BY ApptID")),
                 (QStringList{QStringLiteral("Short"), QStringLiteral("-"), QStringLiteral("Also short")}));
    }

    // Visits whose end is not after their start break the appointment store's rule: they
    // are refused and listed, as the schedules could not open them. An end at midnight is
    // the end of the day, and a visit over midnight ends the next day.
    void visitsWhoseEndIsNotAfterTheirStart()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        QTemporaryDir source;
        const QDate day(2024, 3, 10), next(2024, 3, 11);
        rwtest::writeFixture(source.path(), def("GroupAppt"),
                             {visit("V1", day, QTime(9, 0), day, QTime(10, 0)),
                              visit("V2", day, QTime(10, 0), day, QTime(9, 0)),
                              visit("V3", day, QTime(10, 0), day, QTime(10, 0)),
                              visit("V4", next, QTime(8, 0), day, QTime(9, 0)),
                              visit("V5", day, QTime(22, 0), day, QTime(0, 0)),
                              visit("V6", day, QTime(22, 0), next, QTime(6, 0))});

        const ImportReport report = importTables(a.data(), findTables(source.path()));
        QVERIFY(report.written);
        const TableReport& r = reported(report, "GroupAppt");
        QCOMPARE(r.badPeriod, 3);
        QCOMPARE(r.listed, (QStringList{
                               u"row 2 (ApptID V2): refused, its end (10/03/2024 09:00) is not after its start (10/03/2024 10:00)"_s,
                               u"row 3 (ApptID V3): refused, its end (10/03/2024 10:00) is not after its start (10/03/2024 10:00)"_s,
                               u"row 4 (ApptID V4): refused, its end (10/03/2024 09:00) is not after its start (11/03/2024 08:00)"_s,
                           }));
        QCOMPARE(column(a.data(), QStringLiteral("SELECT ApptID FROM GroupAppt ORDER BY ApptID")),
                 (QStringList{QStringLiteral("V1"), QStringLiteral("V5"), QStringLiteral("V6")}));
    }

    // A reader that hangs, crashes or talks nonsense is stopped and its table reported as
    // unreadable; the tables after it are looked at by a new reader.
    void readerThatHangsOrCrashes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("why");
        QTest::newRow("hangs") << QByteArray("exec sleep 60")
                               << "reading it did not finish (it made no progress and was stopped): the file is probably damaged";
        QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << "reading it stopped unexpectedly: the file is probably damaged";
        QTest::newRow("talks nonsense") << QByteArray("printf 'T\\377\\377\\377\\377'; exec sleep 60")
                                        << "Rotawell's Paradox reader gave an answer that cannot be read";
    }
    void readerThatHangsOrCrashes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, why);
        ReaderGuard guard;
        QTemporaryDir source, programs;
        rwtest::writeFixture(source.path(), def("customer"), rwtest::fixtureRows(def("customer"), 2));
        rwtest::writeFixture(source.path(), def("GroupLink"), links(3));
        ParadoxReader::setProgram(rwtest::fakeReader(programs.path(), body));
        ParadoxReader::setTimeLimit(500);
        const QList<FoundTable> tables = findTables(source.path());
        for (const char* name : {"customer", "GroupLink"}) {
            QCOMPARE(found(tables, name).state, FoundTable::State::Unreadable);
            QCOMPARE(found(tables, name).reason, why);
        }
    }

    // A table that stops being readable part-way through the import: nothing is written,
    // and no copy of the unchanged data file is left.
    void tableUnreadableWhileImporting()
    {
        ReaderGuard guard;
        rwtest::TempAgency a;
        a.createDatabase();
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Before')"));
        QTemporaryDir source, programs;
        rwtest::writeFixture(source.path(), def("customer"), rwtest::fixtureRows(def("customer"), 2));
        rwtest::writeFixture(source.path(), def("GroupLink"), links(3));
        const QList<FoundTable> tables = findTables(source.path());
        ParadoxReader::setProgram(rwtest::fakeReader(
            programs.path(), "if [ \"$1\" = --rows ]; then exec sleep 60; fi\nexec '" + guard.program.toLocal8Bit() + "' \"$@\""));
        ParadoxReader::setTimeLimit(500);
        const ImportReport report = importTables(a.data(), tables);
        QVERIFY(!report.written);
        QCOMPARE(report.failure, u"customer.DB could not be read: reading it did not finish (it made no progress and was stopped): "
                                 u"the file is probably damaged"_s);
        QVERIFY(report.backupPath.isEmpty());
        QCOMPARE(QDir(a.data()).entryList({QStringLiteral("*before-import*")}).size(), 0);
        QCOMPARE(column(a.data(), QStringLiteral("SELECT Surname FROM customer")), QStringList{QStringLiteral("Before")});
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
