// The record model's rules, master/detail, nearest positioning, the engine's refusals
// and the stored schema, on a real database in a temporary folder.
#include "DamagedFiles.h"
#include "TestSupport.h"
#include "database/DatasetModel.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Table.h"
#include "database/TableDefs.h"
#include "dataui/DBGrid.h"
#include "dataui/DataControls.h"
#include "database/DataSource.h"
#include "database/TableModel.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>

using namespace rw;

namespace {

QSqlDatabase db(const rwtest::TempAgency& a) { return Database::connection(a.data()); }

// Runs a one-value query and returns its first column as an int. It returns -1 when the SQL fails
// or yields no row, so a comparison against a real count fails instead of passing on 0.
// readBackAfterPost also uses it to read a key value rather than a count.
int countRows(const rwtest::TempAgency& a, const QString& sql)
{
    QSqlQuery q(db(a));
    if (!rwtest::exec(q, sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The table is left on the posted row; readBackAfterPost reads the new key and name straight after
// this call.
void addPerson(Table& t, const QString& first, const QString& surname)
{
    t.insert();
    t.setValue(QStringLiteral("Firstname"), first);
    t.setValue(QStringLiteral("Surname"), surname);
    t.post();
}

QString currentName(Table& t)
{
    if (t.recordCount() == 0 && t.state() != Dataset::State::Insert)
        return QStringLiteral("<none>");
    return t.field(QStringLiteral("Firstname")).asString() + QLatin1Char(' ') +
           t.field(QStringLiteral("Surname")).asString();
}

// A fresh database in a temporary folder, with the people table opened in surnamefirstname order,
// optionally filled from "First Surname" strings and left on the first row.
struct Fixture
{
    rwtest::TempAgency agency;
    Table people;
    // window 0 leaves the Table's own window size. Each name is split at its first space, so an
    // entry "A B C" gives first name "A" and surname "B C".
    Fixture(const QStringList& names = {}, int window = 0)
    {
        agency.createDatabase();
        // Set before open(), as every test here does with setWindowSize.
        if (window)
            people.setWindowSize(window);
        // The table is named in its file form with an extension; caseInsensitiveOrderAndNames
        // checks that other spellings reach the same definition.
        people.setTableName(QStringLiteral("personaldetails.DB"));
        people.setIndexName(QStringLiteral("surnamefirstname"));
        people.setDatabaseName(agency.data());
        people.open();
        for (const QString& n : names)
            addPerson(people, n.section(QLatin1Char(' '), 0, 0), n.section(QLatin1Char(' '), 1));
        // After the last post the cursor sits on the last added row, so first() puts every test on
        // the first row in name order.
        people.first();
    }
};

} // namespace

// Each slot builds its own temporary agency and database, so no test sees another's rows; several
// slots also skip when rwtest::onServer() is true because they read SQLite's own catalog, plans or
// file pages.
class TestRecordModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    // Each *_data slot feeds rows to the slot of the same name without the suffix; QFETCH there
    // reads the columns in the order they were added.
    void rules_data();
    void rules();
    void cursorWalk_data();
    void cursorWalk();
    void cursorEdges_data();
    void cursorEdges();
    void failedPostKeepsRow();
    void readBackAfterPost();
    void masterDetail_data();
    void masterDetail();
    void nearest_data();
    void nearest();
    void requiredAndPrimaryKey();
    void caseInsensitiveOrderAndNames();
    void alphaCutAndTypes();
    void needsDefaults();
    void schemaMatchesDefinitions();
    void parametersAreNeverSql();
    void quotedQueriesRun();
    void liveQueryAppends();
    void rowsOneAtATime_data();
    void rowsOneAtATime();
    void itemModel();
    void engineErrors();
    void damagedPageIsAnError_data();
    void damagedPageIsAnError();
    void gridSaysWhenRowsCannotBeRead();
    void verifyFindsDamageAnywhere_data();
    void verifyFindsDamageAnywhere();
    void boundControls();
    void lookupsUseIndexes_data();
    void lookupsUseIndexes();
};

// Each script runs on Ann Adams, Bob Baker, Cy Cole (name order), starting on the
// first row. Steps: first, next, last, prior, edit, insert, post, cancel, delete,
// close+open ("reopen"), "set <Field>=<value>", "go <Surname>".
void TestRecordModel::rules_data()
{
    QTest::addColumn<int>("window"); // rows a table holds at a time; 0: the default
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("stored"); // surnames in the database, in name order

    // The stored surnames when a script leaves the table as it began.
    const QString abc = QStringLiteral("Adams,Baker,Cole");
    // Every rule holds whatever the window: small windows make each step cross an edge.
    for (int window : {0, 2, 3}) {
    const QString suffix = window ? QStringLiteral(" [window %1]").arg(window) : QString();
    // Starts a row and supplies its first column, the window, so each row below lists script,
    // state, count, current and stored after it.
    auto row = [&](const char* name) -> QTestData& {
        return QTest::newRow(qPrintable(QString::fromLatin1(name) + suffix)) << window;
    };
    row("insert begins an empty row") << "insert" << "Insert" << 3 << " " << abc;
    row("post writes the new row in its place")
        << "insert;set Firstname=Bea;set Surname=Bryant;post" << "Browse" << 4 << "Bea Bryant"
        << "Adams,Baker,Bryant,Cole";
    row("cancel drops a row begun by insert")
        << "go Baker;insert;set Surname=Zed;cancel" << "Browse" << 3 << "Bob Baker" << abc;
    // The set makes the new row a change, so first() posts it before moving: the count goes from 3
    // to 4 and the new surname, sorting last, ends the stored list.
    row("moving posts a changed new row")
        << "insert;set Surname=Zed;first" << "Browse" << 4 << "Ann Adams" << "Adams,Baker,Cole,Zed";
    // An insert with nothing set is dropped when the cursor moves, so the count stays 3 and last()
    // lands on the third row.
    row("moving drops an unchanged new row") << "insert;last" << "Browse" << 3 << "Cy Cole" << abc;
    // The posted row takes its new place in the order; the move starts from there.
    row("moving posts a changed row")
        << "edit;set Surname=Young;next" << "Browse" << 3 << "Ann Young" << "Baker,Cole,Young";
    // An edit with nothing set posts nothing; next() simply moves from the first to the second
    // row.
    row("moving leaves an unchanged edit") << "edit;next" << "Browse" << 3 << "Bob Baker" << abc;
    row("cancel drops pending changes")
        << "edit;set Surname=Young;cancel" << "Browse" << 3 << "Ann Adams" << abc;
    row("closing drops pending changes")
        << "edit;set Surname=Young;reopen" << "Browse" << 3 << "Ann Adams" << abc;
    // Only the first name changes, so stored surnames are unchanged, but locate must post before
    // moving: the state ends as Browse on the located row.
    row("locate posts first")
        << "edit;set Firstname=Al;go Cole" << "Browse" << 3 << "Cy Cole" << abc;
    // Deleting the second of three leaves the old third row current and two rows stored.
    row("delete moves to the next row")
        << "go Baker;delete" << "Browse" << 2 << "Cy Cole" << "Adams,Cole";
    row("delete of the last row moves to the new last")
        << "last;delete" << "Browse" << 2 << "Bob Baker" << "Adams,Baker";
    // In Insert state delete drops only the pending row: nothing stored is removed and the cursor
    // returns to the row it was on.
    row("delete in insert mode only drops the new row")
        << "insert;set Surname=Zed;delete" << "Browse" << 3 << "Ann Adams" << abc;
    // Three deletes empty the table; edit then begins a new row in Insert state. The stored column
    // is empty because joining an empty list gives an empty string.
    row("edit on an empty table begins a new row")
        << "delete;delete;delete;edit" << "Insert" << 0 << " " << "";
    row("next at the end stays") << "last;next;next" << "Browse" << 3 << "Cy Cole" << abc;
    row("prior at the start stays") << "prior;prior" << "Browse" << 3 << "Ann Adams" << abc;
    }
}

void TestRecordModel::rules()
{
    QFETCH(int, window);
    QFETCH(QString, script);
    Fixture f({QStringLiteral("Bob Baker"), QStringLiteral("Cy Cole"), QStringLiteral("Ann Adams")}, window);
    Table& t = f.people;
    // Steps are split at ';', so a value in a "set" step cannot hold one; an unknown step fails
    // the row rather than being skipped.
    for (const QString& step : script.split(QLatin1Char(';'))) {
        if (step == u"first") t.first();
        else if (step == u"next") t.next();
        else if (step == u"last") t.last();
        else if (step == u"prior") t.prior();
        else if (step == u"edit") t.edit();
        else if (step == u"insert") t.insert();
        else if (step == u"post") t.post();
        else if (step == u"cancel") t.cancel();
        else if (step == u"delete") t.remove();
        else if (step == u"reopen") { t.close(); t.open(); }
        else if (step.startsWith(u"set ")) {
            const QString kv = step.mid(4);
            // section(…, 1) keeps everything after the first '=', so "set Surname=A=B" would set
            // "A=B".
            t.setValue(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        } else if (step.startsWith(u"go ")) QVERIFY(t.locate(QStringLiteral("Surname"), step.mid(3)));
        else QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    QFETCH(QString, state);
    QFETCH(int, count);
    QFETCH(QString, current);
    QFETCH(QString, stored);
    // The state is compared by enumerator name through QMetaEnum, which needs Dataset::State
    // registered with Q_ENUM; the expected strings are names such as "Browse" and "Insert".
    QCOMPARE(QString::fromLatin1(QMetaEnum::fromType<Dataset::State>().valueToKey(int(t.state()))), state);
    QCOMPARE(t.recordCount(), count);
    // In Insert state both sides become a single space, so a pending row's field contents are
    // never compared; otherwise the expected name is compared as written.
    QCOMPARE(t.state() == Dataset::State::Insert ? QStringLiteral(" ") : currentName(t),
             current == u" " ? QStringLiteral(" ") : current);
    QStringList surnames;
    QSqlQuery q(db(f.agency));
    // Stored order comes from the database itself, sorted without case, so only rows actually
    // written count here, whatever the Table's cursor shows.
    QVERIFY(rwtest::exec(q, QStringLiteral("SELECT Surname FROM personaldetails ORDER BY Surname COLLATE NOCASE")));
    while (q.next())
        surnames << q.value(0).toString();
    QCOMPARE(surnames.join(QLatin1Char(',')), stored);
}

// People with blank, missing and repeated names in both orders, walked through small
// windows: every step crosses a window's edge, and NULL keys and ties on the whole key
// must keep their places.
void TestRecordModel::cursorWalk_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("index");
    // Six rows: windows 2, 3 and 5, each with the name index and with an empty index name, which
    // the row name calls "primary key" and which cursorWalk orders by rowid.
    for (int window : {2, 3, 5})
        for (const char* index : {"surnamefirstname", ""})
            QTest::addRow("window %d, %s", window, *index ? index : "primary key") << window << QString::fromLatin1(index);
}

void TestRecordModel::cursorWalk()
{
    QFETCH(int, window);
    QFETCH(QString, index);
    rwtest::TempAgency a;
    a.createDatabase();
    QSqlQuery q(db(a));
    // Thirteen rows holding NULL names, an empty first name, surnames that differ only in case,
    // two rows both with a NULL surname and the same first name, and four rows equal on both names
    // once case is ignored; only rowid separates those ties.
    QVERIFY(rwtest::exec(q, QStringLiteral(
        "INSERT INTO personaldetails (Firstname, Surname) VALUES ('Ann','Lee'), (NULL,'Lee'), ('Bob',NULL), "
        "(NULL,NULL), ('ann','LEE'), ('Ann','Lee'), ('Cy','Cole'), ('Al','cole'), ('','Lee'), ('Zed','Young'), "
        "('Ann','Lee'), ('Bea','Bryant'), ('Bob',NULL)")));
    QList<int> want;
    // The expected order comes from SQL alone: by rowid without an index, else surname then first
    // name, both NOCASE, then rowid. SQLite sorts NULL before any text, including the empty
    // string, in ascending order.
    QVERIFY(rwtest::exec(q, index.isEmpty() ? QStringLiteral("SELECT PersonalUnique FROM personaldetails ORDER BY rowid")
                                   : QStringLiteral("SELECT PersonalUnique FROM personaldetails ORDER BY Surname "
                                                    "COLLATE NOCASE, Firstname COLLATE NOCASE, rowid")));
    while (q.next())
        want << q.value(0).toInt();

    Table t;
    t.setTableName(QStringLiteral("personaldetails.DB"));
    t.setIndexName(index);
    t.setWindowSize(window);
    t.setDatabaseName(a.data());
    t.open();
    // Keys are compared rather than names because names repeat in this data.
    auto key = [&] { return t.field(QStringLiteral("PersonalUnique")).asInteger(); };

    QList<int> forward;
    // On every row hasPrior is false only for the first and hasNext false only for the last,
    // whatever window boundary the row sits on.
    for (t.first(); !t.eof(); t.next()) {
        QCOMPARE(t.hasPrior(), !forward.isEmpty());
        forward << key();
        QCOMPARE(t.hasNext(), forward.size() < want.size());
    }
    QCOMPARE(forward, want);
    // next() past the last row sets eof but leaves the cursor on that row, and bof stays false.
    QCOMPARE(key(), want.last()); // eof stays on the last row
    QVERIFY(!t.bof());

    QList<int> backward;
    // The mirror walk: prior() past the first row sets bof and leaves the first row current.
    for (t.last(); !t.bof(); t.prior())
        backward.prepend(key());
    QCOMPARE(backward, want);
    QCOMPARE(key(), want.first());
    // recordCount gives all thirteen rows, not the number a window holds.
    QCOMPARE(t.recordCount(), want.size());

    // Back and forth across the edges, from the middle.
    int at = int(want.size()) / 2;
    t.first();
    for (int i = 0; i < at; ++i)
        t.next();
    // The positions go 7, 6, 5, 6, 7, 8, 7, 6, 5, 4, 6, 3; qBound keeps the expected index within
    // 0..12 as next and prior stay put at the ends.
    for (int step : {1, -1, -1, 1, 1, 1, -1, -1, -1, -1, 2, -3}) {
        for (int i = 0; i < qAbs(step); ++i)
            step > 0 ? t.next() : t.prior();
        at = qBound(0, at + step, int(want.size()) - 1);
        QCOMPARE(key(), want[at]);
    }
}

// Each script runs with a window of two rows on eight people, starting on the first.
// Besides the steps of the rules table: "nearest <Surname>"; "other <First> <Surname>"
// and "otherdelete <Surname>", a write by another connection. Afterwards the current
// row and a walk from it both ways must match the table as stored.
void TestRecordModel::cursorEdges_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("current");
    // From the first of eight rows, three nexts reach the fourth; with a window of two that
    // crosses two edges.
    QTest::newRow("walk forward across windows") << "next;next;next" << "Di Dean";
    // The second row, the last of the first window, is renamed to sort after every other row, so
    // the post moves it from the first window to the end and the cursor follows it.
    QTest::newRow("edit and post at a window's edge") << "next;edit;set Surname=Zane;post" << "Bob Zane";
    // The new row sorts fifth, between the fourth and fifth rows, outside the window the table
    // held.
    QTest::newRow("a new row that sorts into another window")
        << "insert;set Firstname=Eve;set Surname=Eddy;post" << "Eve Eddy";
    // Deleting the second row moves to the old third, which lies in the next window.
    QTest::newRow("delete the last row of a window") << "next;delete" << "Cy Cole";
    QTest::newRow("locate outside the window") << "go Green" << "Gus Green";
    // A partial surname with an empty first name reaches the sixth row, several windows from the
    // start.
    QTest::newRow("nearest outside the window") << "nearest F" << "Flo Ford";
    QTest::newRow("back from a located row") << "go Green;prior;prior;prior" << "Di Dean";
    QTest::newRow("last, then back") << "last;prior;prior" << "Flo Ford";
    QTest::newRow("delete the last row") << "last;delete" << "Gus Green";
    // The other connection adds a row sorting between the second and third; the next() from the
    // second crosses into a new read and must meet it.
    QTest::newRow("a row written by another connection shows on the next read")
        << "next;other Bea Cobb;next" << "Bea Cobb";
    // The other connection deletes the third row, so next() from the second goes straight to the
    // fourth.
    QTest::newRow("a row deleted by another connection is not met")
        << "next;otherdelete Cole;next" << "Di Dean";
    // The last row is renamed to sort between the second and third; prior() posts it first and
    // moves from its new place to the second row.
    QTest::newRow("moving posts a row that sorts elsewhere")
        << "last;edit;set Surname=Cobb;prior" << "Bob Baker";
}

void TestRecordModel::cursorEdges()
{
    QFETCH(QString, script);
    QFETCH(QString, current);
    Fixture f({QStringLiteral("Ann Adams"), QStringLiteral("Bob Baker"), QStringLiteral("Cy Cole"),
               QStringLiteral("Di Dean"), QStringLiteral("Ed Evans"), QStringLiteral("Flo Ford"),
               QStringLiteral("Gus Green"), QStringLiteral("Hal Hill")},
              2);
    Table& t = f.people;
    t.close(); // start from a fresh first window
    t.open();
    // A second named connection to the same database, so its writes come from outside the Table.
    QSqlDatabase other = f.agency.otherConnection(QStringLiteral("other"));
    QVERIFY(other.open());
    for (const QString& step : script.split(QLatin1Char(';'))) {
        // A fresh query per step; only the "other" and "otherdelete" steps use it.
        QSqlQuery o(other);
        if (step == u"next") t.next();
        else if (step == u"prior") t.prior();
        else if (step == u"last") t.last();
        else if (step == u"edit") t.edit();
        else if (step == u"insert") t.insert();
        else if (step == u"post") t.post();
        else if (step == u"delete") t.remove();
        else if (step.startsWith(u"set ")) {
            const QString kv = step.mid(4);
            t.setValue(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        } else if (step.startsWith(u"go ")) QVERIFY(t.locate(QStringLiteral("Surname"), step.mid(3)));
        else if (step.startsWith(u"nearest ")) t.findNearest({step.mid(8), QString()});
        else if (step.startsWith(u"other ")) {
            rwtest::prepare(o, QStringLiteral("INSERT INTO personaldetails (Firstname, Surname) VALUES (?, ?)"));
            // section(' ', 1, 1) and (2, 2) pick the second and third words, so "other X Y"
            // inserts first name X and surname Y.
            o.addBindValue(step.section(QLatin1Char(' '), 1, 1));
            o.addBindValue(step.section(QLatin1Char(' '), 2, 2));
            QVERIFY(o.exec());
        } else if (step.startsWith(u"otherdelete ")) {
            rwtest::prepare(o, QStringLiteral("DELETE FROM personaldetails WHERE Surname = ?"));
            o.addBindValue(step.mid(12));
            QVERIFY(o.exec());
        } else QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    // The handle is cleared before removeDatabase; Qt warns and keeps the connection if a
    // QSqlDatabase copy is still alive when it is removed.
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    QCOMPARE(currentName(t), current);
    QStringList stored;
    QSqlQuery q(db(f.agency));
    QVERIFY(rwtest::exec(q, QStringLiteral("SELECT Firstname || ' ' || Surname FROM personaldetails "
                                  "ORDER BY Surname COLLATE NOCASE, Firstname COLLATE NOCASE, rowid")));
    while (q.next())
        stored << q.value(0).toString();
    // The names in this data are unique, so indexOf gives the current row's place in the stored
    // order.
    const int at = int(stored.indexOf(current));
    QVERIFY(at >= 0);
    QCOMPARE(t.recordCount(), stored.size());
    QStringList after, before;
    // Kept so the backward walk can start from the same row after the forward walk has left the
    // cursor at the end.
    const qint64 key = t.field(QStringLiteral("PersonalUnique")).asInteger();
    // Both walks start by stepping off the current row, so it appears in neither list; together
    // they must equal every other stored row, with no row skipped or repeated at a window edge.
    for (t.next(); !t.eof(); t.next())
        after << currentName(t);
    QVERIFY(t.locate(QStringLiteral("PersonalUnique"), key));
    for (t.prior(); !t.bof(); t.prior())
        before.prepend(currentName(t));
    QCOMPARE(after, stored.mid(at + 1));
    QCOMPARE(before, stored.mid(0, at));
}

void TestRecordModel::failedPostKeepsRow()
{
    rwtest::TempAgency a;
    a.createDatabase();
    Table links;
    links.setTableName(QStringLiteral("GroupLink.db"));
    links.setDatabaseName(a.data());
    links.open();
    // GroupLink refuses a row without SchedName, so this post throws while the pending row keeps
    // its state and the value set.
    links.insert();
    links.setValue(QStringLiteral("ApptID"), QStringLiteral("A1"));
    QVERIFY_THROWS_EXCEPTION(DbError, links.post());
    QCOMPARE(links.state(), Dataset::State::Insert);
    QCOMPARE(links.field(QStringLiteral("ApptID")).asString(), QStringLiteral("A1"));
    QCOMPARE(countRows(a, QStringLiteral("SELECT count(*) FROM GroupLink")), 0);
    // Moving away with the refused row pending raises too and keeps it.
    QVERIFY_THROWS_EXCEPTION(DbError, links.first());
    QCOMPARE(links.state(), Dataset::State::Insert);
    // Supplying the missing field lets the same pending row post; the stored count goes from 0 to
    // 1.
    links.setValue(QStringLiteral("SchedName"), QStringLiteral("Ann Lee"));
    links.post();
    QCOMPARE(countRows(a, QStringLiteral("SELECT count(*) FROM GroupLink")), 1);
}

void TestRecordModel::readBackAfterPost()
{
    Fixture f({QStringLiteral("Ann Adams")});
    addPerson(f.people, QStringLiteral("Bob"), QStringLiteral("Baker"));
    // The key is numbered by the engine, so this reads it straight after the post; countRows here
    // returns that row's PersonalUnique value, not a count.
    const int key = f.people.field(QStringLiteral("PersonalUnique")).asInteger();
    QVERIFY(key > 0);
    QCOMPARE(countRows(f.agency, QStringLiteral("SELECT PersonalUnique FROM personaldetails WHERE Surname='Baker'")),
             key);
    QCOMPARE(currentName(f.people), QStringLiteral("Bob Baker"));
}

void TestRecordModel::masterDetail_data()
{
    QTest::addColumn<int>("window");
    QTest::newRow("default window") << 0;
    QTest::newRow("window of 2") << 2;
}

void TestRecordModel::masterDetail()
{
    QFETCH(int, window);
    rwtest::TempAgency a;
    a.createDatabase();
    DataModule data;
    data.setDataFolder(a.data());
    // The window is set on every table of the module, the detail tables included.
    if (window)
        for (Table* t : data.tables())
            t->setWindowSize(window);
    data.customerTable()->open();
    data.needsTable()->open();
    Table& c = *data.customerTable();
    Table& n = *data.needsTable();

    // minutes below zero add a client with no needs row; the third client is added that way.
    auto addClient = [&](const QString& surname, int minutes) {
        c.insert();
        c.setValue(QStringLiteral("Surname"), surname);
        c.post();
        if (minutes < 0)
            return;
        n.insert(); // the detail takes the master's key
        n.setValue(QStringLiteral("TotalMins"), minutes);
        n.post();
    };
    addClient(QStringLiteral("Adams"), 30);
    addClient(QStringLiteral("Baker"), 45);
    addClient(QStringLiteral("Cole"), -1);

    c.first();
    // Only the first client's needs row is shown, and its CustomerID equals the master's
    // BusinessUnique, the key that ties detail to master.
    QCOMPARE(n.recordCount(), 1);
    QCOMPARE(n.field(QStringLiteral("TotalMins")).asInteger(), 30);
    QCOMPARE(n.field(QStringLiteral("CustomerID")).asInteger(), c.field(QStringLiteral("BusinessUnique")).asInteger());
    c.next();
    QCOMPARE(n.field(QStringLiteral("TotalMins")).asInteger(), 45);
    c.next();
    QVERIFY(n.isEmpty()); // a client without a needs row
    // A master beginning a new row has no key: its detail shows nothing.
    c.first();
    c.insert();
    QVERIFY(n.isEmpty());
    c.cancel();
    // Cancelling the master's new row returns the detail to the first client's row.
    QCOMPARE(n.field(QStringLiteral("TotalMins")).asInteger(), 30);
    // Locating in the detail stays within the master's rows.
    QVERIFY(!n.locate(QStringLiteral("TotalMins"), 45));

    // A walk with the controls disabled moves neither the bound control nor the detail
    // until the last enable; then both show where the walk ended.
    DataSource source;
    // The line edit is bound through the DataSource, so it shows the master's current Surname.
    source.setDataset(&c);
    QLineEdit surname;
    bindLineEdit(&surname, &source, QStringLiteral("Surname"));
    QCOMPARE(surname.text(), QStringLiteral("Adams"));
    // Disables are counted: two calls need two enableControls before bound controls update again.
    c.disableControls();
    c.disableControls();
    QStringList walked;
    for (c.first(); !c.eof(); c.next()) {
        walked << c.field(QStringLiteral("Surname")).asString();
        QCOMPARE(surname.text(), QStringLiteral("Adams"));
        // During the walk the detail stays on the first client's row: it does not follow the
        // master while controls are disabled.
        QCOMPARE(n.field(QStringLiteral("TotalMins")).asInteger(), 30);
    }
    QCOMPARE(walked, QStringList({QStringLiteral("Adams"), QStringLiteral("Baker"), QStringLiteral("Cole")}));
    c.enableControls(); // still disabled once
    QCOMPARE(surname.text(), QStringLiteral("Adams"));
    c.enableControls();
    // The last enable shows where the walk ended: the cursor stayed on the third row at eof, and
    // that client has no needs row, so the detail is empty.
    QCOMPARE(surname.text(), QStringLiteral("Cole"));
    QVERIFY(n.isEmpty());
    {
        // The block disables controls while ControlsDisabled lives; once it ends, the edit and the
        // detail show the first row again.
        ControlsDisabled quiet(&c);
        c.first();
    }
    QCOMPARE(surname.text(), QStringLiteral("Adams"));
    QCOMPARE(n.field(QStringLiteral("TotalMins")).asInteger(), 30);

    // A detail with more rows than a window: each move of the master reads the
    // detail's rows again, all of them and only its own.
    QSqlQuery sql(db(a));
    QVERIFY(rwtest::exec(sql, QStringLiteral("INSERT INTO invoices (InvoiceDateYear, InvoiceDateMonth, InvoiceUniqueCode) "
                                    "VALUES ('2024','05','X1'), ('2024','06','X2'), ('2024','07','X3')")));
    // Four details belong to X1, one written with a lower-case code, one to X2, and X3's has a
    // NULL method; with a window of two the first invoice's details span two windows.
    QVERIFY(rwtest::exec(sql, QStringLiteral("INSERT INTO invoicedetails (InvoiceUniqueCode, InvoicePaidMethod) VALUES "
                                    "('X1','a'), ('x1','b'), ('X2','c'), ('X1','d'), ('X1','e'), ('X3', NULL)")));
    data.invoicesTable()->open();
    data.invoiceDetailsTable()->open();
    QStringList seen;
    // Each master move rereads the detail, and the inner first() restarts it from its first row.
    for (data.invoicesTable()->first(); !data.invoicesTable()->eof(); data.invoicesTable()->next()) {
        QString methods;
        for (data.invoiceDetailsTable()->first(); !data.invoiceDetailsTable()->eof(); data.invoiceDetailsTable()->next())
            methods += data.invoiceDetailsTable()->field(QStringLiteral("InvoicePaidMethod")).asString() + QLatin1Char('.');
        seen << methods;
    }
    // The lower-case code is still read with X1, so the link ignores case; X3's NULL method reads
    // as an empty string, giving a lone ".".
    QCOMPARE(seen, QStringList({"a.b.d.e.", "c.", "."}));
}

void TestRecordModel::nearest_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("found");
    // In name order the rows are the four stored ones; (Smi, Q) sorts before (Smith, anything)
    // because the surnames are compared first, so the nearest row at or after it is the first
    // Smith.
    QTest::newRow("partial surname") << "Smi" << "Q" << "Adam Smith";
    QTest::newRow("partial surname, any case") << "sMI" << "" << "Adam Smith";
    // (Smith, J) falls after Adam and at or before John, so the second Smith is found.
    QTest::newRow("full surname and first name") << "Smith" << "J" << "John Smith";
    // (Smith, Z) is past both Smiths, so the nearest is the next surname.
    QTest::newRow("first name after all of the surname") << "Smith" << "Z" << "Tom Taylor";
    // A key after every row gives the last row rather than none.
    QTest::newRow("after every name: the last") << "Zz" << "" << "Tom Taylor";
    // A key before every row gives the first.
    QTest::newRow("before every name: the first") << "A" << "" << "Ann Adams";
    QTest::newRow("surname only") << "smith" << "" << "Adam Smith";
    QTest::newRow("exact, case ignored") << "TAYLOR" << "tom" << "Tom Taylor";
}

void TestRecordModel::nearest()
{
    QFETCH(QString, surname);
    QFETCH(QString, first);
    QFETCH(QString, found);
    Fixture f({QStringLiteral("John Smith"), QStringLiteral("Tom Taylor"), QStringLiteral("Ann Adams"),
               QStringLiteral("Adam Smith")});
    f.people.findNearest({surname, first});
    QCOMPARE(currentName(f.people), found);
}

void TestRecordModel::requiredAndPrimaryKey()
{
    rwtest::TempAgency a;
    a.createDatabase();
    QSqlQuery q(db(a));
    // Each of the two key fields is required: leaving either out is refused.
    QVERIFY(!rwtest::exec(q, QStringLiteral("INSERT INTO GroupLink (ApptID) VALUES ('A1')")));
    QVERIFY(!rwtest::exec(q, QStringLiteral("INSERT INTO GroupLink (SchedName) VALUES ('Ann Lee')")));
    // An empty string in SchedName is refused too, not only a missing value.
    QVERIFY(!rwtest::exec(q, QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES ('', 'A1')")));
    QVERIFY(rwtest::exec(q, QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES ('Ann Lee', 'A1')")));
    // The primary key is the pair, so the same ApptID with another name is accepted while the
    // repeated pair below is refused.
    QVERIFY(rwtest::exec(q, QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES ('Bob Bell', 'A1')")));
    QVERIFY(!rwtest::exec(q, QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES ('Ann Lee', 'A1')")));
    // The primary key compares exactly: another case is another key.
    QVERIFY(rwtest::exec(q, QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES ('ann lee', 'A1')")));

    Table links;
    // A lower-case file-form name opens the same table.
    links.setTableName(QStringLiteral("grouplink.DB"));
    links.setDatabaseName(a.data());
    links.open();
    links.insert();
    links.setValue(QStringLiteral("SchedName"), QStringLiteral("Ann Lee"));
    links.setValue(QStringLiteral("ApptID"), QStringLiteral("A1"));
    QVERIFY_THROWS_EXCEPTION(DbError, links.post());
    QCOMPARE(links.state(), Dataset::State::Insert);
    links.cancel();
    // Three stored rows: two names for A1 and the lower-case copy; neither the refused post nor
    // the cancel added one.
    QCOMPARE(links.recordCount(), 3);
}

void TestRecordModel::caseInsensitiveOrderAndNames()
{
    Fixture f({QStringLiteral("ann carter"), QStringLiteral("Bob baker"), QStringLiteral("cy Adams"),
               QStringLiteral("al BAKER")});
    QStringList order;
    for (f.people.first(); !f.people.eof(); f.people.next())
        order << currentName(f.people);
    // The order ignores case in both parts; the two BAKER spellings tie on surname and are settled
    // by first name, "al" before "Bob".
    QCOMPARE(order, QStringList({"cy Adams", "al BAKER", "Bob baker", "ann carter"}));

    // Different case, with or without an extension, all open the same table, whose first field is
    // ApptID.
    for (const QString& spelling : {QStringLiteral("Appointment.db"), QStringLiteral("appointment.DB"),
                                    QStringLiteral("APPOINTMENT")}) {
        Table t;
        t.setTableName(spelling);
        t.setDatabaseName(f.agency.data());
        t.open();
        QCOMPARE(t.fieldNames().first(), QStringLiteral("ApptID"));
    }
    // Spellings that differ in case give the same definition pointer; an unknown name gives
    // nullptr.
    QVERIFY(findTableDef(QStringLiteral("NEEDS.db")) == findTableDef(QStringLiteral("needs.DB")));
    QVERIFY(findTableDef(QStringLiteral("nothing.db")) == nullptr);
}

void TestRecordModel::alphaCutAndTypes()
{
    Fixture f;
    Table& t = f.people;
    t.insert();
    // setValue cuts alpha text to the field's size at once: 60 characters read back as 25 before
    // any post.
    t.setValue(QStringLiteral("Firstname"), QString(60, QLatin1Char('x')));
    QCOMPARE(t.field(QStringLiteral("Firstname")).asString().size(), 25);
    // DOB is a date field, so the time of day is dropped on write.
    t.setValue(QStringLiteral("DOB"), QDateTime(QDate(1980, 1, 1), QTime(13, 45)));
    // Accented letters, a hyphen and an apostrophe are stored unchanged.
    t.setValue(QStringLiteral("Surname"), QStringLiteral("Élodie-Ø'Brien"));
    t.post();
    QSqlQuery q(db(f.agency));
    QVERIFY(rwtest::exec(q, QStringLiteral("SELECT Firstname, DOB, Surname FROM personaldetails")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString(25, QLatin1Char('x')));
    QCOMPARE(q.value(1).toString(), QStringLiteral("1980-01-01")); // no time of day
    QCOMPARE(q.value(2).toString(), QStringLiteral("Élodie-Ø'Brien"));
    QCOMPARE(t.field(QStringLiteral("DOB")).asDate(), QDate(1980, 1, 1));

    Table s;
    s.setTableName(QStringLiteral("settings.DB"));
    s.setDatabaseName(f.agency.data());
    s.open();
    s.insert();
    // StartTime is a time field, so the date part is dropped on write.
    s.setValue(QStringLiteral("StartTime"), QDateTime(QDate(2020, 5, 5), QTime(9, 30)));
    // Text that is not a number throws at setValue and leaves the field at its default, which is
    // what gets posted.
    QVERIFY_THROWS_EXCEPTION(DbError, s.setValue(QStringLiteral("PricePerHour"), QStringLiteral("abc")));
    s.post();
    QVERIFY(rwtest::exec(q, QStringLiteral("SELECT StartTime, PricePerHour FROM settings")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("09:30:00")); // no date
    QCOMPARE(q.value(1).toDouble(), 0.0);                         // the default
}

void TestRecordModel::needsDefaults()
{
    rwtest::TempAgency a;
    a.createDatabase();
    Table n;
    n.setTableName(QStringLiteral("needs.db"));
    n.setDatabaseName(a.data());
    n.open();
    n.insert();
    // A new needs row starts with every N1..N20 false and every T1..T20 zero before anything is
    // set.
    for (int k = 1; k <= 20; ++k) {
        QCOMPARE(n.field(QStringLiteral("N%1").arg(k)).value(), QVariant(false));
        QCOMPARE(n.field(QStringLiteral("T%1").arg(k)).value(), QVariant(0));
    }
    n.setValue(QStringLiteral("CustomerID"), 7);
    n.post();
    // Also a row written by SQL alone gets the defaults from the engine.
    QSqlQuery q(db(a));
    QVERIFY(rwtest::exec(q, QStringLiteral("INSERT INTO needs (CustomerID) VALUES (8)")));
    QVERIFY(rwtest::exec(q, QStringLiteral("SELECT * FROM needs ORDER BY CustomerID")));
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QSqlRecord r = q.record();
        for (int k = 1; k <= 20; ++k) {
            // The engine stores the flags as integers 0, and the counters as 0 rather than NULL.
            QCOMPARE(r.value(QStringLiteral("N%1").arg(k)).toInt(), 0);
            QVERIFY(!r.value(QStringLiteral("T%1").arg(k)).isNull());
            QCOMPARE(r.value(QStringLiteral("T%1").arg(k)).toInt(), 0);
        }
        QCOMPARE(r.value(QStringLiteral("TotalMins")).toInt(), 0);
    }
    // One row posted through the Table and one written by SQL.
    QCOMPARE(rows, 2);
}

void TestRecordModel::schemaMatchesDefinitions()
{
    if (rwtest::onServer())
        QSKIP("the file's schema, read through SQLite's own catalog: the file's engine only");
    rwtest::TempAgency a;
    a.createDatabase();
    QSqlQuery q(db(a));
    // The program defines ten tables, each checked against the stored schema.
    QCOMPARE(tableDefinitions().size(), 10);
    for (const TableDef& t : tableDefinitions()) {
        QVERIFY2(rwtest::exec(q, QStringLiteral("PRAGMA table_info(\"%1\")").arg(t.sqlName())), qPrintable(t.fileName));
        int i = 0;
        while (q.next()) {
            QVERIFY(i < t.fields.size());
            const FieldDef& f = t.fields[i];
            QCOMPARE(q.value(1).toString(), f.name);
            QCOMPARE(q.value(2).toString(), declaredType(f));
            // isRequired and the primary key's field list both use 1-based field numbers, hence i
            // + 1.
            QCOMPARE(q.value(3).toInt() != 0, t.isRequired(i + 1));
            // table_info's pk is the column's 1-based place in the primary key, 0 when absent;
            // indexOf gives -1 for fields not in the key, so +1 yields 0, and a field second in
            // the key gives 1 + 1 = 2.
            QCOMPARE(q.value(5).toInt(), t.primary.fields.indexOf(i + 1) + 1); // pk position
            ++i;
        }
        QCOMPARE(i, t.fields.size());
        for (const IndexDef& ix : t.secondary) {
            // index_xinfo yields seqno, cid, name, desc, coll and key; only rows with key = 1 are
            // the index's own columns, the rest such as rowid are extra.
            QVERIFY(rwtest::exec(q, QStringLiteral("PRAGMA index_xinfo(\"%1\")").arg(storedIndexName(t, ix))));
            QStringList cols, colls;
            while (q.next())
                if (q.value(5).toInt() == 1) { // key columns only
                    cols << q.value(2).toString();
                    colls << q.value(4).toString();
                }
            QStringList want, wantColl;
            for (int no : ix.fields) {
                want << t.fields[no - 1].name;
                // Alpha key fields are indexed with NOCASE, every other type BINARY.
                wantColl << (isAlphaKeyType(t.fields[no - 1].type) ? QStringLiteral("NOCASE") : QStringLiteral("BINARY"));
            }
            QCOMPARE(cols, want);
            QCOMPARE(colls, wantColl);
        }
    }
    // Two tables share an index name; both exist under recognisable stored names.
    QCOMPARE(countRows(a, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                                         "name LIKE '%surnamefirstname'")),
             2);
    // PersAppt is stored under its own name.
    QCOMPARE(countRows(a, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'PersAppt'")), 1);
}

void TestRecordModel::parametersAreNeverSql()
{
    rwtest::TempAgency a;
    a.createDatabase();
    // The value holds a quote, a statement separator and a comment marker; spliced into SQL text
    // it would end the string and start another statement.
    const QString evil = QStringLiteral("x'); drop table customer; --");
    Query put;
    put.setDatabaseName(a.data());
    // Named parameters are bound, not pasted; execSql returns the number of rows written, here 1.
    put.setSql(QStringLiteral("Insert Into Customer (Surname, Firstname) Values (:S, :F)"));
    put.setParam(QStringLiteral("S"), evil);
    put.setParam(QStringLiteral("F"), QStringLiteral("Robert"));
    QCOMPARE(put.execSql(), 1);

    Query find;
    find.setDatabaseName(a.data());
    // A quoted file-form table name and SQL split over a string list still run; the bound value
    // matches the stored row exactly.
    find.setSql(QStringList{QStringLiteral("Select * From \"customer.DB\""), QStringLiteral("  Where Surname = :S")});
    find.setParam(QStringLiteral("S"), evil);
    find.open();
    QCOMPARE(find.recordCount(), 1);
    QCOMPARE(find.field(QStringLiteral("Surname")).asString(), evil);
    // The customer table still holds its one row, so nothing in the value ran.
    QCOMPARE(countRows(a, QStringLiteral("SELECT count(*) FROM customer")), 1);

    // The Fixture opens its own database; the table is closed before moving it to this one, since
    // engineErrors shows setDatabaseName throws while open.
    Fixture f;
    f.people.close();
    f.people.setDatabaseName(a.data());
    f.people.open();
    addPerson(f.people, QStringLiteral("' or 1=1 --"), evil);
    // This database's people table holds only the row just added, so the nearest row is that one;
    // its surname reads back cut to 25 characters.
    f.people.findNearest({evil, QString()});
    QCOMPARE(f.people.field(QStringLiteral("Surname")).asString(), evil.left(25)); // cut to the field's size
    // locate compares the quote-laden first name by value and finds the row.
    QVERIFY(f.people.locate(QStringLiteral("Firstname"), QStringLiteral("' or 1=1 --")));
}

void TestRecordModel::quotedQueriesRun()
{
    rwtest::TempAgency a;
    a.createDatabase();
    QSqlQuery q(db(a));
    // Three appointments: A1 on the 1st, A2 from the 2nd to the 3rd, and A3 on 30 April; the first
    // name is linked to all three and the second to A1.
    for (const char* sql : {
             "INSERT INTO GroupAppt VALUES ('A1','2024-05-01','09:00:00','2024-05-01','10:00:00','visit',0,0)",
             "INSERT INTO GroupAppt VALUES ('A2','2024-05-02','09:00:00','2024-05-03','10:00:00','long',0,0)",
             "INSERT INTO GroupAppt VALUES ('A3','2024-04-30','09:00:00','2024-04-30','10:00:00','before',0,0)",
             "INSERT INTO GroupLink VALUES ('Ann Lee','A1')", "INSERT INTO GroupLink VALUES ('Ann Lee','A2')",
             "INSERT INTO GroupLink VALUES ('Ann Lee','A3')", "INSERT INTO GroupLink VALUES ('Bob Bell','A1')"})
        QVERIFY2(rwtest::exec(q, QString::fromLatin1(sql)), sql);

    Query names;
    names.setDatabaseName(a.data());
    // Distinct written as a call with parentheses still runs, giving the two names with the
    // alphabetically first one first.
    names.setSql(QStringLiteral("Select Distinct(SchedName) From GroupLink Order By SchedName"));
    names.open();
    QCOMPARE(names.recordCount(), 2);
    QCOMPARE(names.fieldAt(0).asString(), QStringLiteral("Ann Lee"));

    Query appts;
    appts.setDatabaseName(a.data());
    appts.setSql(QStringList{QStringLiteral("Select * From GroupLink, GroupAppt"),
                             QStringLiteral("  Where (SchedName = :SchedName)"),
                             QStringLiteral("    And (GroupLink.ApptID = GroupAppt.ApptID)"),
                             QStringLiteral("    And ((StartDate >= :D1) and (EndDate <= :D2))")});
    appts.setParam(QStringLiteral("SchedName"), QStringLiteral("Ann Lee"));
    // Date-time parameters compared with date fields.
    appts.setParam(QStringLiteral("D1"), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    appts.setParam(QStringLiteral("D2"), QDateTime(QDate(2024, 5, 3), QTime(23, 59, 59)));
    appts.open();
    QStringList ids;
    for (appts.first(); !appts.eof(); appts.next())
        ids << appts.field(QStringLiteral("ApptID")).asString();
    ids.sort();
    // The join has no ORDER BY, so the ids are sorted before comparing; A1 and A2 lie within the
    // range and A3 starts before it.
    QCOMPARE(ids, QStringList({"A1", "A2"}));
    QCOMPARE(appts.field(QStringLiteral("StartDate")).asDate().isValid(), true);
    // A date-time within the day still compares after that day's date.
    appts.close();
    appts.setParam(QStringLiteral("D1"), QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
    appts.open();
    QCOMPARE(appts.recordCount(), 1); // only A2 starts after 08:00 on the 1st

    Query del;
    del.setDatabaseName(a.data());
    del.setSql(QStringLiteral("Delete From GroupLink Where ApptID = :ApptID"));
    del.setParam(QStringLiteral("ApptID"), QStringLiteral("A1"));
    // Both links to A1 are deleted, so execSql reports 2.
    QCOMPARE(del.execSql(), 2);

    // Every name the program writes into SQL is quoted the one way, a quote inside doubled.
    const QString odd = QStringLiteral("say \"when\"");
    // The odd name is used as an alias and again in WHERE; if its quoting went wrong the statement
    // fails and the engine's error text is shown.
    QVERIFY2(rwtest::exec(q, QStringLiteral("SELECT * FROM (SELECT 7 AS %1) AS t WHERE %1 = 7").arg(quotedIdentifier(odd))),
             qPrintable(q.lastError().text()));
    QVERIFY(q.next());
}

// A date or time field's stored text, read through a query that holds its rows and
// one that walks them: both give the same value.
void TestRecordModel::rowsOneAtATime_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("read");
    QTest::newRow("date") << "StartDate" << "2024-05-01" << QVariant(QDate(2024, 5, 1));
    QTest::newRow("date with a time") << "StartDate" << "2024-05-01 10:00:00" << QVariant(QDate(2024, 5, 1));
    QTest::newRow("day first") << "StartDate" << "01/05/2024" << QVariant(QDate(2024, 5, 1));
    // A stored date that does not exist is read back as its raw text rather than an invalid date;
    // the same holds for the impossible time below.
    QTest::newRow("no such date") << "StartDate" << "2024-02-30" << QVariant(QStringLiteral("2024-02-30"));
    QTest::newRow("time") << "StartTime" << "09:05:07" << QVariant(QTime(9, 5, 7));
    QTest::newRow("time with ms") << "StartTime" << "09:05:07.250" << QVariant(QTime(9, 5, 7, 250));
    QTest::newRow("hours, minutes") << "StartTime" << "09:05" << QVariant(QTime(9, 5));
    QTest::newRow("no such time") << "StartTime" << "25:00:00" << QVariant(QStringLiteral("25:00:00"));
}

void TestRecordModel::rowsOneAtATime()
{
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QVariant, read);
    rwtest::TempAgency a;
    a.createDatabase();
    QSqlQuery q(db(a));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('A1','2024-05-01','09:00:00','2024-05-01','10:00:00','x',0,0)")));
    // The field name comes from the data table and is pasted; the stored text is bound, so only
    // the first row, A1, holds the value under test.
    QVERIFY(q.prepare(QStringLiteral("UPDATE GroupAppt SET %1 = ?").arg(field)));
    q.addBindValue(stored);
    QVERIFY(q.exec());
    // Two more ordinary rows give the walks three rows to read.
    for (const char* id : {"A2", "A3"})
        QVERIFY(q.exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('%1','2024-05-02','09:00:00','2024-05-02','10:00:00','y',0,0)")
                           .arg(QLatin1String(id))));

    Query appts;
    appts.setDatabaseName(a.data());
    appts.setSql(QStringLiteral("Select * From GroupAppt Order By ApptID"));
    appts.open();
    const int column = appts.fieldIndex(field);
    // Ordered by ApptID, row 0 is A1, whose field holds the text under test.
    QCOMPARE(appts.valueAt(0, column), read);
    // Walked while open: refused, nothing read.
    QVERIFY_THROWS_EXCEPTION(LogicError, appts.forEachRow([](const Query::Cursor&) {}));
    appts.close();
    QList<QVariant> walked;
    // On a closed query forEachRow reads every row through its Cursor and leaves the query
    // inactive afterwards.
    appts.forEachRow([&](const Query::Cursor& row) { walked << row.value(row.fieldIndex(field)); });
    QCOMPARE(walked.size(), 3);
    QCOMPARE(walked.first(), read);
    QVERIFY(!appts.isActive());
    // A reader that stops part way: its error reaches the caller, and the next walk reads
    // every row again.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, appts.forEachRow([](const Query::Cursor&) {
        throw std::runtime_error("stop");
    }));
    int rows = 0;
    appts.forEachRow([&](const Query::Cursor& row) {
        ++rows;
        // A column index of -1 throws LogicError inside the reader; the walk still counts all
        // three rows.
        QVERIFY_THROWS_EXCEPTION(LogicError, row.value(-1));
    });
    QCOMPARE(rows, 3);
}

void TestRecordModel::liveQueryAppends()
{
    rwtest::TempAgency a;
    a.createDatabase();
    Query links;
    links.setDatabaseName(a.data());
    // Live makes the query's rows writable; the query opened below without it refuses insert.
    links.setLive(true);
    links.setSql(QStringList{QStringLiteral("Select * From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")});
    links.setParam(QStringLiteral("ApptID"), QStringLiteral("A9"));
    links.open();
    // No link has ApptID A9 yet, so the live query opens empty.
    QVERIFY(links.isEmpty());
    for (const QString& who : {QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell")}) {
        links.append();
        links.setValue(QStringLiteral("SchedName"), who);
        links.setValue(QStringLiteral("ApptID"), QStringLiteral("A9"));
        links.post();
    }
    // Both appended rows are now part of the query's result.
    QCOMPARE(links.recordCount(), 2);
    links.first();
    links.edit();
    links.setValue(QStringLiteral("SchedName"), QStringLiteral("Cy Cole"));
    links.post();
    // The edit of the first row was written to the table.
    QCOMPARE(countRows(a, QStringLiteral("SELECT count(*) FROM GroupLink WHERE SchedName='Cy Cole'")), 1);

    Query readOnly;
    readOnly.setDatabaseName(a.data());
    readOnly.setSql(QStringLiteral("Select * From GroupLink"));
    readOnly.open();
    QVERIFY_THROWS_EXCEPTION(DbError, readOnly.insert());
}

void TestRecordModel::itemModel()
{
    rwtest::TempAgency a;
    a.createDatabase();
    QSqlQuery q(db(a));
    // A1 has its alarm on with 15, A2 a NULL description.
    QVERIFY(rwtest::exec(q, QStringLiteral("INSERT INTO GroupAppt VALUES ('A1','2024-05-01','09:00:00','2024-05-01','10:30:00',"
                                  "'visit',1,15), ('A2','2024-05-02','14:00:00','2024-05-02','15:00:00',NULL,0,0)")));
    Query appts;
    appts.setDatabaseName(a.data());
    appts.setSql(QStringLiteral("Select ApptID, StartDate, EndTime, Description, AlarmEnabled From GroupAppt "
                                "Where StartDate >= :D1 Order By StartDate"));
    DatasetModel model(&appts);
    // The tester checks the model's invariants on every change and reports breaches as QtTest
    // failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // What a view learns: the rows counted when it is told the model changed.
    QList<int> told;
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { told << model.rowCount(); });
    QCOMPARE(model.rowCount(), 0); // closed
    appts.setParam(QStringLiteral("D1"), QDate(2024, 5, 1));
    appts.open();
    // Opening gives one reset, seen with two rows.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(told, QList<int>{2});
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("EndTime"));
    // Dates are shown as day/month/year text and times as hh:mm:ss; EditRole gives the QTime
    // itself; a stored 1 in AlarmEnabled shows as "True".
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("01/05/2024"));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("10:30:00"));
    QCOMPARE(model.index(0, 2).data(Qt::EditRole).toTime(), QTime(10, 30));
    QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("True"));
    QCOMPARE(model.index(1, 3).data().toString(), QString()); // null
    appts.close();
    QCOMPARE(model.rowCount(), 0);
    appts.setParam(QStringLiteral("D1"), QDate(2024, 5, 2));
    appts.open();
    QCOMPARE(model.rowCount(), 1);
    // Close reset the model to 0 rows and the reopen to 1, giving three resets in all.
    QCOMPARE(told, QList<int>({2, 0, 1}));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("A2"));
}

void TestRecordModel::engineErrors()
{
    if (rwtest::onServer())
        QSKIP("a file locked by another program: the file's engine only");
    rwtest::TempAgency a;
    // The folder exists but holds no database yet.
    QDir().mkpath(a.data());
    Table t;
    t.setTableName(QStringLiteral("customer.DB"));
    t.setDatabaseName(a.data());
    QVERIFY_THROWS_EXCEPTION(DbError, t.open()); // no database at all
    Database::connection(a.data(), true);
    QVERIFY_THROWS_EXCEPTION(DbError, t.open()); // the table is missing
    a.createDatabase();
    // After createDatabase the same Table opens.
    t.open();
    QVERIFY_THROWS_EXCEPTION(DbError, t.setDatabaseName(a.data())); // not while open
    QVERIFY_THROWS_EXCEPTION(LogicError, t.field(QStringLiteral("NoSuchField"))); // a programming mistake
    // The engine numbers new rows: a key given by the program is refused.
    t.insert();
    QVERIFY_THROWS_EXCEPTION(LogicError, t.setValue(QStringLiteral("BusinessUnique"), 77));
    t.cancel();
    QVERIFY_THROWS_EXCEPTION(DbError, t.setValue(QStringLiteral("Surname"), QStringLiteral("x"))); // browse mode

    // Locked by another program: the post fails with the engine's text and keeps the row.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
    other.setDatabaseName(Database::filePath(a.data()));
    QVERIFY(other.open());
    QSqlQuery lock(other);
    QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    t.insert();
    t.setValue(QStringLiteral("Surname"), QStringLiteral("Locked"));
    try {
        t.post();
        QFAIL("post on a locked database succeeded");
    } catch (const DbError& e) {
        // The error text must carry the engine's own wording, which contains "locked".
        QVERIFY2(e.text().contains(QStringLiteral("locked"), Qt::CaseInsensitive), qPrintable(e.text()));
    }
    // The failed post keeps the Insert row, so the same row posts once the lock is released and
    // the count is 1.
    QCOMPARE(t.state(), Dataset::State::Insert);
    QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
    t.post();
    QCOMPARE(t.recordCount(), 1);
    // Query and connection are released before removeDatabase, so Qt finds the connection unused.
    lock = QSqlQuery();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
}

namespace {
// 300 carers on several pages of the personnel table, with no connection left open.
void addCarers(const rwtest::TempAgency& a, int n = 300)
{
    {
        // One transaction for all rows; the block ends before Database::close, so the query and
        // transaction are gone first.
        Transaction t(a.data());
        QSqlQuery q(db(a));
        rwtest::prepare(q, QStringLiteral("INSERT INTO personaldetails (Firstname, Surname, Address1) VALUES (?, ?, ?)"));
        for (int i = 0; i < n; ++i) {
            q.addBindValue(QStringLiteral("First%1").arg(i));
            // Surnames are zero-padded to three digits, so 7 gives "Surname007" and text order
            // equals number order.
            q.addBindValue(QStringLiteral("Surname%1").arg(i, 3, 10, QLatin1Char('0')));
            // A long address makes each row larger, spreading the rows over several pages.
            q.addBindValue(QStringLiteral("%1 Long Road, Somewhere In The Middle Of The County").arg(i));
            QVERIFY(q.exec());
        }
        t.commit();
    }
    // Closing leaves nothing holding the file while its pages are overwritten.
    Database::close(a.data());
}

// Overwrites a leaf page in the middle of the personnel table.
void damageMiddleOfCarers(const rwtest::TempAgency& a)
{
    const QString file = Database::filePath(a.data());
    // The root page of personaldetails and its children, the leaf pages holding rows.
    const QList<qint64> leaves = rwtest::childPages(file, rwtest::rootPage(file, QStringLiteral("personaldetails")));
    // At least three leaves, so the damaged one has rows on both sides; QVERIFY here returns only
    // from this helper, hence the callers' currentTestFailed checks.
    QVERIFY(leaves.size() >= 3);
    // leaves.size() / 2 picks the middle leaf: with 5 leaves, index 2.
    rwtest::overwritePage(file, leaves.at(leaves.size() / 2));
}

// True when no group or other permission bit is set on the file.
bool ownerOnly(const QString& path)
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    return (QFileInfo(path).permissions() & others) == 0;
}
} // namespace

// A page that cannot be read ends every read that reaches it with the engine's word
// that the file is damaged, never with fewer rows; the next start is told to repair.
void TestRecordModel::damagedPageIsAnError_data()
{
    QTest::addColumn<QString>("read");
    QTest::newRow("walk by name") << "name";
    QTest::newRow("walk by key") << "key";
    QTest::newRow("walk backwards by name") << "back";
    QTest::newRow("query") << "query";
}

void TestRecordModel::damagedPageIsAnError()
{
    if (rwtest::onServer())
        QSKIP("damage to the data file: the file's engine only");
    QFETCH(QString, read);
    rwtest::TempAgency a;
    a.createDatabase();
    addCarers(a);
    damageMiddleOfCarers(a);
    // A failed check inside the helper returns only from it, so the test stops here.
    if (QTest::currentTestFailed())
        return;
    // No mark exists before any read.
    QVERIFY(!Database::damageMarked(a.data()));

    int seen = 0;
    try {
        if (read == QLatin1String("query")) {
            Query q;
            q.setDatabaseName(a.data());
            q.setSql(QStringLiteral("SELECT Firstname, Surname, Address1 FROM personaldetails ORDER BY Surname"));
            q.open();
            // rowCount is read straight after open, so a query meets the damage then.
            seen = q.rowCount();
        } else {
            Table t;
            // A window of 16 makes walks cross many windows before reaching the damaged page.
            t.setWindowSize(16);
            t.setTableName(QStringLiteral("personaldetails.DB"));
            t.setDatabaseName(a.data());
            if (read != QLatin1String("key"))
                t.setIndexName(QStringLiteral("surnamefirstname"));
            t.open();
            if (read == QLatin1String("back")) {
                for (t.last(); !t.bof(); t.prior())
                    ++seen;
            } else {
                for (t.first(); !t.eof(); t.next())
                    ++seen;
            }
        }
        // Reaching this line means every read ended without error; seen tells how many rows were
        // counted.
        QFAIL(qPrintable(QStringLiteral("read %1 of 300 rows without an error").arg(seen)));
    } catch (const DbError& e) {
        // The error must say the file is damaged, not merely that a read failed.
        QVERIFY2(e.damaged(), qPrintable(e.text()));
    }
    // The read leaves a mark, and the mark file grants no permission to group or others.
    QVERIFY(Database::damageMarked(a.data()));
    QVERIFY(ownerOnly(Database::damageMarkPath(a.data())));
}

// A grid whose rows cannot all be read keeps those it read and says that the list is
// not whole, with the engine's word, once the view has stopped asking for rows.
void TestRecordModel::gridSaysWhenRowsCannotBeRead()
{
    if (rwtest::onServer())
        QSKIP("damage to the data file: the file's engine only");
    rwtest::TempAgency a;
    a.createDatabase();
    addCarers(a);
    damageMiddleOfCarers(a);
    if (QTest::currentTestFailed())
        return;
    // Collects the messages the program shows, so the test can count and read them.
    rwtest::ScriptedServices scripted;
    Table t;
    t.setWindowSize(16); // the table itself stays on the first rows
    t.setTableName(QStringLiteral("personaldetails.DB"));
    t.setDatabaseName(a.data());
    DataSource source;
    source.setDataset(&t);
    DBGrid grid;
    grid.setDataSource(&source);
    // readFailed is watched on the grid's model, the one fetching rows.
    QSignalSpy failed(grid.tableModel(), &TableModel::readFailed);
    t.open();
    // Fetches until the model says no more; the failed read ends the fetching.
    while (grid.tableModel()->canFetchMore())
        grid.tableModel()->fetchMore();
    QCOMPARE(failed.size(), 1);
    // Rows read before the damaged page are kept, so fewer than 300.
    QVERIFY(grid.tableModel()->rowCount() < 300);
    QCOMPARE(scripted.messages.shown.size(), 0); // not while the view is still asking
    // QTRY_COMPARE runs the event loop until the message appears or a timeout passes.
    QTRY_COMPARE(scripted.messages.shown.size(), 1);
    QCOMPARE(scripted.messages.shown.first().type, MsgType::Error);
    QCOMPARE(scripted.messages.texts().first(),
             QStringLiteral("Not every row of this list could be read: ") + failed.first().first().toString());
    QVERIFY(Database::damageMarked(a.data()));
}

void TestRecordModel::verifyFindsDamageAnywhere_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("problem"); // a part of the first problem; empty: none
    QTest::newRow("whole") << "" << "";
    QTest::newRow("middle page") << "page" << "page";
    // Its problem names the unique index of appointment's key.
    QTest::newRow("duplicate key") << "key" << "non-unique entry in index sqlite_autoindex_appointment_1";
}

void TestRecordModel::verifyFindsDamageAnywhere()
{
    if (rwtest::onServer())
        QSKIP("damage to the data file: the file's engine only");
    QFETCH(QString, damage);
    QFETCH(QString, problem);
    rwtest::TempAgency a;
    a.createDatabase();
    addCarers(a);
    {
        QSqlQuery q(db(a));
        // Two appointments give the duplicated key a row to copy.
        QVERIFY(rwtest::exec(q, QStringLiteral("INSERT INTO appointment (ApptID, ClientName) VALUES ('V1', 'one'), ('V2', 'two')")));
    }
    // Closed before the file is changed outside the engine.
    Database::close(a.data());
    if (damage == QLatin1String("page"))
        damageMiddleOfCarers(a);
    else if (damage == QLatin1String("key"))
        QVERIFY(rwtest::duplicateFirstKey(Database::filePath(a.data()), QStringLiteral("appointment"),
                                          QStringLiteral("ApptID"), QStringLiteral("ClientName = 'copy'")));
    // The file's bytes before verifying, to show verifyDatabase writes nothing to it.
    const QByteArray before = rwtest::fileBytes(Database::filePath(a.data()));

    const QStringList problems = verifyDatabase(a.data());
    if (problem.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(!Database::damageMarked(a.data()));
    } else {
        QVERIFY(!problems.isEmpty());
        QVERIFY2(problems.join(QLatin1Char('\n')).contains(problem, Qt::CaseInsensitive),
                 qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(Database::damageMarked(a.data()));
    }
    // It reads only, and leaves nothing of its own behind but the note.
    QCOMPARE(rwtest::fileBytes(Database::filePath(a.data())), before);
    QStringList files = QDir(a.data()).entryList(QDir::Files);
    files.removeOne(QFileInfo(Database::damageMarkPath(a.data())).fileName());
    // Only the database file remains besides the mark; removeOne does nothing when no mark was
    // written.
    QCOMPARE(files, QStringList{databaseFileName()});
}

void TestRecordModel::boundControls()
{
    Fixture f({QStringLiteral("Ann Adams"), QStringLiteral("Bob Baker")});
    DataSource ds;
    ds.setDataset(&f.people);
    QLineEdit edit;
    bindLineEdit(&edit, &ds, QStringLiteral("Surname"));
    DBNavigator nav;
    nav.setDataSource(&ds);
    QCOMPARE(edit.text(), QStringLiteral("Adams"));
    // The editor's length is limited by the field's size, 25.
    QCOMPARE(edit.maxLength(), 25);
    // On the first row Prior is disabled; after next on the second and last row, Last is.
    QVERIFY(!nav.priorButton()->isEnabled());
    QTest::mouseClick(nav.nextButton(), Qt::LeftButton);
    QCOMPARE(edit.text(), QStringLiteral("Baker"));
    QVERIFY(!nav.lastButton()->isEnabled());
    // Typing is a pending change at once, through auto-edit.
    edit.selectAll();
    // keyClicks replaces the selected text, and the first key puts the table in Edit state.
    QTest::keyClicks(&edit, QStringLiteral("Bell"));
    QCOMPARE(f.people.state(), Dataset::State::Edit);
    QCOMPARE(f.people.field(QStringLiteral("Surname")).asString(), QStringLiteral("Bell"));
    f.people.cancel();
    QCOMPARE(edit.text(), QStringLiteral("Baker"));
    f.people.insert();
    // A new row shows an empty field.
    QCOMPARE(edit.text(), QString());
    QVERIFY(nav.firstButton()->isEnabled()); // moving posts the new row
    f.people.cancel();

    // Letters typed into a number field are kept in the box, not written, not thrown.
    Table settings;
    settings.setTableName(QStringLiteral("settings.DB"));
    settings.setDatabaseName(f.agency.data());
    settings.open();
    DataSource sds;
    sds.setDataset(&settings);
    QLineEdit rate;
    bindLineEdit(&rate, &sds, QStringLiteral("PricePerHour"));
    // "1" is a number and is written as 1.0; the "a" after it leaves the box invalid and the field
    // at 1.
    QTest::keyClicks(&rate, QStringLiteral("1a"));
    QCOMPARE(rate.text(), QStringLiteral("1a"));
    QVERIFY(rate.property("rw_invalid").toBool());
    QCOMPARE(settings.field(QStringLiteral("PricePerHour")).asFloat(), 1.0);
    QTest::keyClick(&rate, Qt::Key_Backspace);
    // Backspace brings the text back to "1", which clears the invalid flag.
    QVERIFY(!rate.property("rw_invalid").toBool());
}

void TestRecordModel::lookupsUseIndexes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::newRow("links by appointment")
        << "SELECT * FROM GroupLink WHERE (ApptID = 'A1' COLLATE NOCASE) AND (ApptID = 'A1')" << "GroupLink_idxApptID";
    QTest::newRow("links by schedule") << "SELECT * FROM GroupLink WHERE SchedName = 'Ann'" << "sqlite_autoindex_GroupLink_1";
    QTest::newRow("needs by client") << "SELECT * FROM needs WHERE CustomerID = 5" << "needs_idxCustID";
    QTest::newRow("appointment by id") << "SELECT * FROM appointment WHERE ApptID = 'A1'" << "sqlite_autoindex_appointment_1";
    QTest::newRow("details by invoice") << "SELECT * FROM invoicedetails WHERE InvoiceUniqueCode = 'X' COLLATE NOCASE"
                                        << "invoicedetails_idxInvUniqueCode";
    // Ordering by both names with rowid as the last key must come straight from the name index.
    QTest::newRow("people in name order")
        << "SELECT rowid FROM personaldetails ORDER BY Surname COLLATE NOCASE, Firstname COLLATE NOCASE, rowid"
        << "personaldetails_surnamefirstname";
}

void TestRecordModel::lookupsUseIndexes()
{
    if (rwtest::onServer())
        QSKIP("SQLite's query plans: the file's engine only");
    QFETCH(QString, sql);
    QFETCH(QString, index);
    rwtest::TempAgency a;
    a.createDatabase();
    QSqlQuery q(db(a));
    // EXPLAIN QUERY PLAN yields id, parent, notused and detail; the detail text names the index
    // used.
    QVERIFY(rwtest::exec(q, QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
    QString plan;
    while (q.next())
        plan += q.value(3).toString() + QLatin1Char('\n');
    QVERIFY2(plan.contains(index), qPrintable(plan));
    // SQLite reports "USE TEMP B-TREE" when it sorts separately instead of reading in index order.
    QVERIFY2(!plan.contains(QStringLiteral("USE TEMP B-TREE")), qPrintable(plan));
}

// Builds the application and runs every private slot; the moc include is needed because a Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TestRecordModel)
#include "tst_recordmodel.moc"
