// Every statement Rotawell runs on its tables is served by an index: the engine's plan
// for each (EXPLAIN QUERY PLAN) may not read a whole table, and the engine forms of the
// quoted statements return exactly the rows of the quoted text.
#include "TestSupport.h"
#include "database/DataModule.h"
#include "database/Table.h"
#include "invoices/InvoiceQueries.h"
#include "invoices/Invoicing.h"
#include "reports/ReportQueries.h"
#include "scheduling/CalendarFile.h"
#include "scheduling/core/Clashes.h"
#include "scheduling/core/StoreQueries.h"
#include "scheduling/core/WeekRepeat.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

using namespace rw;

namespace {

// The plan with every parameter unbound: it does not depend on their values.
QString planOf(const QSqlDatabase& db, const QString& sql)
{
    auto* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    sqlite3_stmt* st = nullptr;
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(sqlite3_errmsg(handle));
    QString plan;
    while (sqlite3_step(st) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
    sqlite3_finalize(st);
    return plan;
}

// A line that reads one of the program's tables whole, also under another name the
// statement gives it (a scan of a named common table expression is a scan of the few
// rows it made, not of a table).
QString scannedTable(const QString& plan, const QString& sql = {})
{
    QHash<QString, QString> aliases;
    static const QRegularExpression alias(QStringLiteral(R"(\b(\w+)\s+As\s+(\w+)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = alias.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        aliases.insert(m.captured(2), m.captured(1));
    }
    static const QRegularExpression scan(QStringLiteral(R"(^SCAN (\w+))"), QRegularExpression::MultilineOption);
    for (auto it = scan.globalMatch(plan); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (findTableDef(aliases.value(name, name)))
            return name;
    }
    return {};
}

void exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    QVERIFY2(q.exec(sql), qPrintable(sql + QLatin1String(": ") + q.lastError().text()));
}

// A few appointments around 2024-05-01..03 for two carers, with the edges of the date
// windows, a shared one, one over several days and one that ends before it starts.
void fillAppointments(const QSqlDatabase& db)
{
    struct A
    {
        const char *id, *start, *end;
        int client, employee;
        QStringList scheds;
    };
    const QList<A> appts{
        {"A1", "2024-05-01", "2024-05-01", 1, 1, {"Ann Lee"}},
        {"A2", "2024-05-02", "2024-05-03", 2, 1, {"Ann Lee"}},
        {"A3", "2024-04-30", "2024-04-30", 1, 1, {"Ann Lee"}},
        {"A4", "2024-05-01", "2024-05-01", 2, 2, {"Ann Lee", "Bob Bell"}},
        {"A5", "2024-05-03", "2024-05-04", 1, 2, {"Bob Bell"}},
        {"A6", "2024-05-09", "2024-05-01", 2, 1, {"Ann Lee"}}, // ends before it starts
        {"A7", "2024-05-01", "2024-05-01", 0, 0, {"Ann Lee"}}, // a comment, no client
        {"A8", "2024-05-31", "2024-05-31", 1, 2, {"Bob Bell"}},
        {"A9", "2024-06-01", "2024-06-01", 1, 2, {"Bob Bell"}},
    };
    exec(db, QStringLiteral("INSERT INTO customer (BusinessUnique, Surname) VALUES (1, 'Cole'), (2, 'Dent')"));
    for (const A& a : appts) {
        exec(db, QStringLiteral("INSERT INTO GroupAppt VALUES ('%1','%2','09:00:00','%3','10:00:00','visit',0,0)")
                     .arg(QLatin1String(a.id), QLatin1String(a.start), QLatin1String(a.end)));
        exec(db, QStringLiteral("INSERT INTO appointment VALUES ('%1', %2, 'client', %3)")
                     .arg(QLatin1String(a.id))
                     .arg(a.client)
                     .arg(a.employee));
        for (const QString& s : a.scheds)
            exec(db, QStringLiteral("INSERT INTO GroupLink VALUES ('%1','%2')").arg(s, QLatin1String(a.id)));
    }
}

// Runs a statement to its end on the engine and says how much work that took (the
// engine's count of virtual-machine steps) and how many rows it returned.
struct Cost
{
    qint64 steps = 0;
    int rows = 0;
};

// Named parameters by name (params), or the statement's "?" in order (values).
Cost costOf(const QSqlDatabase& db, const QString& sql, const QVariantMap& params, const QStringList& values = {})
{
    auto* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        return {-1, -1};
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const int at = sqlite3_bind_parameter_index(st, qPrintable(QLatin1Char(':') + it.key()));
        const QByteArray v = Query::bindable(it.value()).toString().toUtf8();
        sqlite3_bind_text(st, at, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray v = values[i].toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    Cost c;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++c.rows;
    c.steps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
    sqlite3_finalize(st);
    return c;
}

// Years of visits before and after the days the tests look at, for the same carers
// and clients.
void addHistory(const QSqlDatabase& db, int visits)
{
    QSqlQuery appt(db), link(db), row(db);
    appt.prepare(QStringLiteral("INSERT INTO GroupAppt VALUES (?, ?, '09:00:00', ?, '10:00:00', 'visit', 0, 0)"));
    link.prepare(QStringLiteral("INSERT INTO GroupLink VALUES (?, ?)"));
    row.prepare(QStringLiteral("INSERT INTO appointment VALUES (?, ?, 'client', ?)"));
    db.driver()->beginTransaction();
    for (int i = 0; i < visits; ++i) {
        const QString id = QStringLiteral("H%1").arg(i);
        // Half before the days looked at, half booked after them.
        const QDate day = i % 2 ? QDate(2024, 4, 20).addDays(-i / 8) : QDate(2024, 6, 10).addDays(i / 8);
        appt.addBindValue(id);
        appt.addBindValue(day.toString(Qt::ISODate));
        appt.addBindValue(day.toString(Qt::ISODate));
        appt.exec();
        link.addBindValue(i % 3 ? QStringLiteral("Ann Lee") : QStringLiteral("Bob Bell"));
        link.addBindValue(id);
        link.exec();
        row.addBindValue(id);
        row.addBindValue(1 + i % 2);
        row.addBindValue(1 + i % 2);
        row.exec();
    }
    db.driver()->commitTransaction();
}

// Every statement of the program on its tables, made on an owner, found by name.
Query* programQuery(QObject* owner, const QString& name)
{
    new sched::StoreQueries(owner);
    reports::newAppointmentListQuery(owner);
    invoices::newInvoiceQuery(owner);
    new sched::CalendarVisits(owner);
    return owner->findChild<Query*>(name);
}

QStringList rowsOf(Query& q)
{
    QStringList out;
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i)
            values << q.fieldAt(i).name() + QLatin1Char('=') + q.fieldAt(i).asString();
        out << values.join(QLatin1Char(' '));
    }
    q.close();
    out.sort();
    return out;
}

} // namespace

class TestQueryPlans : public QObject
{
    Q_OBJECT
private slots:
    void quotedStatementsUseIndexes_data();
    void quotedStatementsUseIndexes();
    void engineFormsReturnTheQuotedRows_data();
    void engineFormsReturnTheQuotedRows();
    void needApptsBringsEachVisitWithAllItsLinks_data();
    void needApptsBringsEachVisitWithAllItsLinks();
    void costFollowsWhatIsShown_data();
    void costFollowsWhatIsShown();
    void repeatedColumnsEachHaveAName();
    void cursorStatementsSeek();
    void clashLookupFollowsWhatIsShown();
    void directStatementsSeek_data();
    void directStatementsSeek();
    void invoicingStatementsUseIndexes();
};

// Those that find links by ApptID do it through the index the table layout defines.
void TestQueryPlans::quotedStatementsUseIndexes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("index"); // one the plan must use, where it matters
    const QString byAppt = QStringLiteral("GroupLink_idxApptID");
    QTest::newRow("NeedApptsQuery") << "NeedApptsQuery" << byAppt;
    QTest::newRow("WindowApptsQuery") << "WindowApptsQuery" << byAppt;
    QTest::newRow("ApptSchedulesQuery") << "ApptSchedulesQuery" << byAppt;
    QTest::newRow("GetApptQuery") << "GetApptQuery" << QString();
    QTest::newRow("DeleteApptLinkQuery") << "DeleteApptLinkQuery" << byAppt;
    QTest::newRow("DeleteApptQuery") << "DeleteApptQuery" << QString();
    QTest::newRow("SchedulesQuery") << "SchedulesQuery" << QString();
    QTest::newRow("ApptCarerQuery") << "ApptCarerQuery" << QString();
    QTest::newRow("SetApptCarerQuery") << "SetApptCarerQuery" << QString();
    QTest::newRow("RenameScheduleQuery") << "RenameScheduleQuery" << QString();
    QTest::newRow("DropDoubledLinksQuery") << "DropDoubledLinksQuery" << QString();
    QTest::newRow("QueryReport2") << "QueryReport2" << byAppt;
    QTest::newRow("QueryInvoice") << "QueryInvoice" << byAppt;
    QTest::newRow("CalendarVisitsQuery") << "CalendarVisitsQuery" << QString();
}

void TestQueryPlans::quotedStatementsUseIndexes()
{
    QFETCH(QString, name);
    QFETCH(QString, index);
    rwtest::TempAgency a;
    a.createDatabase();
    QObject owner;
    Query* q = programQuery(&owner, name);
    QVERIFY(q);
    const QString plan = planOf(Database::connection(a.data()), q->runSql());
    QVERIFY2(!plan.startsWith(QLatin1String("FAILED")), qPrintable(plan));
    QVERIFY2(scannedTable(plan, q->runSql()).isEmpty(), qPrintable(q->runSql() + QLatin1Char('\n') + plan));
    QVERIFY2(plan.contains(index), qPrintable(plan));
}

void TestQueryPlans::engineFormsReturnTheQuotedRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<int>("rows");
    QTest::newRow("schedule names") << "SchedulesQuery" << QVariantMap{} << 2;
    QTest::newRow("one appointment's links") << "ApptSchedulesQuery" << QVariantMap{{"ApptID", "A4"}} << 2;
    // The index the engine form goes through ignores case; the quoted text does not.
    QTest::newRow("an identifier in other letters")
        << "ApptSchedulesQuery" << QVariantMap{{"ApptID", "a4"}} << 0;
    QTest::newRow("the invoice month")
        << "QueryInvoice"
        << QVariantMap{{"D1", QDateTime(QDate(2024, 5, 1), QTime(0, 0))}, {"D2", QDateTime(QDate(2024, 6, 1), QTime(0, 0))}}
        << 7;
    QTest::newRow("the day list") << "QueryReport2"
                                  << QVariantMap{{"d1", QDate(2024, 5, 1)}, {"d2", QDate(2024, 5, 1)}} << 3;
}

void TestQueryPlans::engineFormsReturnTheQuotedRows()
{
    QFETCH(QString, name);
    QFETCH(QVariantMap, params);
    QFETCH(int, rows);
    rwtest::TempAgency a;
    a.createDatabase();
    fillAppointments(Database::connection(a.data()));
    QObject owner;
    Query* q = programQuery(&owner, name);
    QVERIFY(q);
    QVERIFY(!q->engineSql().isEmpty());
    q->setDatabaseName(a.data());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q->setParam(it.key(), it.value());
    const QStringList engine = rowsOf(*q);
    q->setEngineSql(QString());
    const QStringList quoted = rowsOf(*q);
    QCOMPARE(engine, quoted);
    QCOMPARE(quoted.size(), rows);
}

// The visits of a set of schedules that touch the days, each with every one of its
// links (also to schedules not asked for), one row per link.
void TestQueryPlans::needApptsBringsEachVisitWithAllItsLinks_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("rows");
    const QDate d1(2024, 5, 1), d3(2024, 5, 3), d4(2024, 5, 4);
    // Not A3 (the day before), nor A6, which ends before it starts and starts after them;
    // A4 is shared with Bob.
    QTest::newRow("one carer, three days") << QStringList{"Ann Lee"} << d1 << d3
                                           << QStringList{"A1 Ann Lee", "A2 Ann Lee", "A4 Ann Lee", "A4 Bob Bell",
                                                          "A7 Ann Lee"};
    QTest::newRow("two carers at once")
        << QStringList{"Ann Lee", "Bob Bell"} << d1 << d3
        << QStringList{"A1 Ann Lee", "A2 Ann Lee", "A4 Ann Lee", "A4 Bob Bell", "A5 Bob Bell", "A7 Ann Lee"};
    // A5 began the day before and goes on into the day.
    QTest::newRow("a visit from the day before") << QStringList{"Bob Bell"} << d4 << d4 << QStringList{"A5 Bob Bell"};
    QTest::newRow("a carer nobody has") << QStringList{"Nobody"} << d1 << d3 << QStringList{};
    QTest::newRow("a name in other letters") << QStringList{"ann lee"} << d1 << d3 << QStringList{};
}

void TestQueryPlans::needApptsBringsEachVisitWithAllItsLinks()
{
    QFETCH(QStringList, names);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, rows);
    rwtest::TempAgency a;
    a.createDatabase();
    fillAppointments(Database::connection(a.data()));
    QObject owner;
    Query* q = programQuery(&owner, QStringLiteral("NeedApptsQuery"));
    q->setDatabaseName(a.data());
    q->setParam(QStringLiteral("Names"), sched::StoreQueries::namesParam(names));
    q->setParam(QStringLiteral("D1"), first);
    q->setParam(QStringLiteral("D2"), last);
    q->open();
    QStringList read;
    QString previous;
    QSet<QString> seen;
    for (q->first(); !q->eof(); q->next()) {
        const QString id = q->field(QStringLiteral("ApptID")).asString();
        // The links of one visit come together.
        QVERIFY2(id == previous || !seen.contains(id), qPrintable(id));
        seen.insert(id);
        previous = id;
        read << id + QLatin1Char(' ') + q->field(QStringLiteral("SchedName")).asString();
    }
    q->close();
    read.sort();
    QCOMPARE(read, rows);
}

void TestQueryPlans::costFollowsWhatIsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("params");
    const QDate d1(2024, 5, 1), d3(2024, 5, 3);
    QTest::newRow("a carer's days") << "NeedApptsQuery"
                                    << QVariantMap{{"Names", sched::StoreQueries::namesParam({"Ann Lee"})},
                                                   {"D1", d1},
                                                   {"D2", d3}};
    QTest::newRow("every carer's days")
        << "NeedApptsQuery"
        << QVariantMap{{"Names", sched::StoreQueries::namesParam({"Ann Lee", "Bob Bell"})}, {"D1", d1}, {"D2", d3}};
    QTest::newRow("every visit of the days") << "WindowApptsQuery" << QVariantMap{{"D1", d1}, {"D2", d3}};
    QTest::newRow("the day list") << "QueryReport2"
                                  << QVariantMap{{"d1", QDate(2024, 5, 1)}, {"d2", QDate(2024, 5, 1)}};
    QTest::newRow("the invoice month")
        << "QueryInvoice"
        << QVariantMap{{"D1", QDateTime(QDate(2024, 5, 1), QTime(0, 0))}, {"D2", QDateTime(QDate(2024, 6, 1), QTime(0, 0))}};
    QTest::newRow("the schedule names") << "SchedulesQuery" << QVariantMap{};
    QTest::newRow("one appointment's links") << "ApptSchedulesQuery" << QVariantMap{{"ApptID", "A4"}};
    QTest::newRow("a carer's calendar file")
        << "CalendarVisitsQuery"
        << QVariantMap{{"SchedName", "Ann Lee"}, {"D1", QDate(2024, 5, 1)}, {"D2", QDate(2024, 5, 3)}};
}

// The same statement on the same days, once with those days alone and once with three
// thousand visits of history around them: the engine's work may not grow with it.
void TestQueryPlans::costFollowsWhatIsShown()
{
    QFETCH(QString, name);
    QFETCH(QVariantMap, params);
    QObject owner;
    Query* q = programQuery(&owner, name);
    QVERIFY(q);

    Cost small, large;
    for (Cost* c : {&small, &large}) {
        rwtest::TempAgency a;
        a.createDatabase();
        const QSqlDatabase db = Database::connection(a.data());
        fillAppointments(db);
        if (c == &large)
            addHistory(db, 3000);
        *c = costOf(db, q->runSql(), params);
    }
    QVERIFY(small.rows > 0);
    QCOMPARE(large.rows, small.rows);
    QVERIFY2(large.steps < small.steps * 2 + 200,
             qPrintable(QStringLiteral("%1 steps alone, %2 with history").arg(small.steps).arg(large.steps)));
}

void TestQueryPlans::repeatedColumnsEachHaveAName()
{
    rwtest::TempAgency a;
    a.createDatabase();
    fillAppointments(Database::connection(a.data()));
    QObject owner;
    Query* q = invoices::newInvoiceQuery(&owner);
    q->setDatabaseName(a.data());
    q->setParam(QStringLiteral("D1"), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    q->setParam(QStringLiteral("D2"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    q->open();
    const QStringList names = q->fieldNames();
    QCOMPARE(names.filter(QRegularExpression(QStringLiteral("^ApptID"))),
             QStringList({"ApptID", "ApptID_1", "ApptID_2"}));
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    // Each name reads its own table's value: the three agree on every row.
    QStringList ids;
    for (q->first(); !q->eof(); q->next()) {
        QCOMPARE(q->field(QStringLiteral("ApptID_1")).asString(), q->field(QStringLiteral("ApptID")).asString());
        QCOMPARE(q->field(QStringLiteral("ApptID_2")).asString(), q->field(QStringLiteral("ApptID")).asString());
        ids << q->field(QStringLiteral("ApptID")).asString();
    }
    // May's client visits, one row per schedule link, by client then date.
    QCOMPARE(ids, QStringList({"A1", "A5", "A8", "A4", "A4", "A2", "A6"}));
}

// Every statement the cursor prepares while the sections' kinds of work are done on
// each table of the data module: a statement with a condition seeks on an index; one
// without reads the index order and stops at its limit. A count reads every entry by
// nature and is left out: nothing on a hot path asks for one.
void TestQueryPlans::cursorStatementsSeek()
{
    rwtest::TempAgency a;
    a.createDatabase();
    const QSqlDatabase db = Database::connection(a.data());
    fillAppointments(db);
    exec(db, QStringLiteral("INSERT INTO personaldetails (Firstname, Surname) VALUES ('Ann', 'Lee'), (NULL, 'Lee'), "
                            "('Bob', NULL), ('Cy', 'Cole'), ('Al', 'cole')"));
    exec(db, QStringLiteral("INSERT INTO needs (CustomerID, TotalMins) VALUES (1, 30), (2, 45)"));
    exec(db, QStringLiteral("INSERT INTO invoices (InvoiceDateYear, InvoiceDateMonth, InvoiceUniqueCode) VALUES "
                            "('2024', '05', 'X1'), ('2024', '04', 'X2'), ('2023', '12', 'X3')"));
    exec(db, QStringLiteral("INSERT INTO invoicedetails (InvoiceUniqueCode) VALUES ('X1'), ('X1'), ('X2')"));
    exec(db, QStringLiteral("INSERT INTO settings (CompanyName) VALUES ('Agency')"));

    DataModule data;
    data.setDataFolder(a.data());
    for (Table* t : data.tables())
        t->setWindowSize(2);
    for (Table* t : data.tables())
        t->open();
    for (Table* t : data.tables()) {
        // Walk both ways across windows, then find, write and delete.
        for (t->first(); !t->eof(); t->next()) {
        }
        for (t->last(); !t->bof(); t->prior()) {
        }
        t->last();
        t->edit();
        t->fieldAt(1).setValue(t->fieldAt(1).value());
        t->post();
        t->refresh();
        t->hasPrior();
        t->remove();
    }
    data.personnelTable()->findNearest({QStringLiteral("co"), QString()});
    data.personnelTable()->locate(QStringLiteral("PersonalUnique"), 2);
    data.customerTable()->locate(QStringLiteral("BusinessUnique"), 2);
    data.needsTable()->locate(QStringLiteral("CustomerID"), 2);
    data.appointmentTable()->locate(QStringLiteral("ApptID"), QStringLiteral("A5"));
    data.appointmentTable()->insert();
    data.appointmentTable()->setValue(QStringLiteral("ApptID"), QStringLiteral("A0"));
    data.appointmentTable()->post();

    int checked = 0;
    for (Table* t : data.tables()) {
        for (const QString& sql : t->preparedStatements()) {
            if (sql.contains(QLatin1String("count(*)")))
                continue;
            ++checked;
            const QString plan = planOf(db, sql);
            const QString context = t->objectName() + QLatin1Char('\n') + sql + QLatin1Char('\n') + plan;
            QVERIFY2(!plan.startsWith(QLatin1String("FAILED")), qPrintable(context));
            QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(context));
            if (sql.contains(QLatin1String(" WHERE ")))
                QVERIFY2(scannedTable(plan).isEmpty(), qPrintable(context));
            else
                QVERIFY2(sql.contains(QLatin1String(" LIMIT ")), qPrintable(context));
        }
    }
    QVERIFY(checked > 40);
}

// The clash look-up reads the days around the period through the start-date index (and
// the long visits through theirs), never a carer's whole history.
void TestQueryPlans::clashLookupFollowsWhatIsShown()
{
    const QString sql = rw::sched::overlappingVisitsSql(2);
    const QStringList values{"2024-04-30", "2024-05-01", "Ann Lee", "Bob Bell", "2024-04-30", "2024-05-01",
                             "Ann Lee", "Bob Bell"};
    Cost small, large;
    for (Cost* c : {&small, &large}) {
        rwtest::TempAgency a;
        a.createDatabase();
        const QSqlDatabase db = Database::connection(a.data());
        fillAppointments(db);
        if (c == &large)
            addHistory(db, 3000);
        const QString plan = planOf(db, sql);
        QVERIFY2(scannedTable(plan).isEmpty(), qPrintable(plan));
        *c = costOf(db, sql, {}, values);
    }
    QVERIFY(small.rows > 0);
    QCOMPARE(large.rows, small.rows);
    QVERIFY2(large.steps < small.steps * 2 + 200,
             qPrintable(QStringLiteral("%1 steps alone, %2 with history").arg(small.steps).arg(large.steps)));
}

// The statements run without a query object: each finds its rows through an index.
void TestQueryPlans::directStatementsSeek_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("the visits a period may clash with") << rw::sched::overlappingVisitsSql(2);
    QTest::newRow("the week to repeat") << rw::sched::WeekRepeat::weekVisitsSql(2);
    QTest::newRow("the links of a visit of the week") << rw::sched::WeekRepeat::visitLinksSql();
}

void TestQueryPlans::directStatementsSeek()
{
    QFETCH(QString, sql);
    rwtest::TempAgency a;
    a.createDatabase();
    const QString plan = planOf(Database::connection(a.data()), sql);
    QVERIFY2(!plan.startsWith(QLatin1String("FAILED")), qPrintable(plan));
    QVERIFY2(scannedTable(plan, sql).isEmpty(), qPrintable(sql + QLatin1Char('\n') + plan));
    // Each finds links by ApptID through the index the table layout defines.
    QVERIFY2(plan.contains(QLatin1String("GroupLink_idxApptID")), qPrintable(plan));
}

// Making, listing, printing and exporting invoices look rows up through indexes, the
// visits of a month included, however many invoices and visits are kept.
void TestQueryPlans::invoicingStatementsUseIndexes()
{
    rwtest::TempAgency a;
    a.createDatabase();
    const QSqlDatabase db = Database::connection(a.data());
    for (const QString& sql : invoices::lookupStatements()) {
        const QString plan = planOf(db, sql);
        QVERIFY2(!plan.startsWith(QLatin1String("FAILED")), qPrintable(sql + QLatin1Char('\n') + plan));
        // The statements name their tables by short aliases: no line may scan at all.
        static const QRegularExpression scan(QStringLiteral(R"(^SCAN )"), QRegularExpression::MultilineOption);
        QVERIFY2(!scan.match(plan).hasMatch(), qPrintable(sql + QLatin1Char('\n') + plan));
    }
}

QTEST_MAIN(TestQueryPlans)
#include "tst_queryplans.moc"
