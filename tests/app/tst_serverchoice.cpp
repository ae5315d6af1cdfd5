// Where a working folder's agency data lives: the command line's choice, the choice
// remembered and used at the next start, a server that cannot be reached or lacks rights
// at start, the copy of a data file to an empty server database, and the File menu's
// dialog. The server tests run on the private PostgreSQL cluster CTest starts.
#include "AppFixture.h"
#include "TestSupport.h"
#include "app/AboutBox.h"
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/ScrollingText.h"
#include "app/ServerAtStart.h"
#include "app/ServerChoiceDialog.h"
#include "database/DataModule.h"
#include "database/ServerConnection.h"
#include "database/ServerCopy.h"
#include "database/Table.h"
#include "database/TableDefs.h"
#include "support/GuiChecks.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using rw::MsgButton;
using rw::ServerChoice;
using rwtest::ui;

namespace {
// The service every server test connects through by default; ServerDatabase::db and choice() both
// use it, so it must resolve in whatever file PGSERVICEFILE names when they run.
const QString kService = QStringLiteral("rotawell-test");

// A database of its own on the cluster, dropped afterwards.
struct ServerDatabase
{
    // Unique per process and per object. The destructor uses it both to remove the test's
    // connection and to drop the database.
    QString name;
    // The name joins the process id and a running count. With pid 4242, the second object made is
    // "choice_4242_2". Parallel test processes and the two databases one test makes therefore
    // never share a name.
    ServerDatabase()
    {
        // Shared by every ServerDatabase in the process and never reset, so names stay distinct
        // across test functions too.
        static int made = 0;
        name = QStringLiteral("choice_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        rwtest::onCluster(QStringLiteral("CREATE DATABASE ") + name);
    }
    // The test's own connection is removed before the drop. WITH (FORCE) ends any other sessions
    // still on the database, such as the program's own connection, which would otherwise block
    // DROP DATABASE.
    ~ServerDatabase()
    {
        QSqlDatabase::removeDatabase(QStringLiteral("t:") + name);
        rwtest::onCluster(QStringLiteral("DROP DATABASE ") + name + QStringLiteral(" WITH (FORCE)"));
    }
    // The same database reached through another service. The tests pass "rotawell-reader" here to
    // connect as the role of few rights.
    ServerChoice choice(const QString& service = kService) const { return {service, name}; }
    // The test's own connection to it, as the cluster's superuser.
    QSqlDatabase db() const
    {
        // The connection name the destructor removes. The "t:" prefix keeps one test connection
        // per database under a name of its own.
        const QString connection = QStringLiteral("t:") + name;
        // A connection already registered is fetched without opening it (false). Otherwise a QPSQL
        // connection is added, so repeated calls share one registration.
        QSqlDatabase d = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection, false)
                                                            : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        // libpq takes host and user from the service entry, while the database name set here picks
        // this test database.
        d.setDatabaseName(name);
        d.setConnectOptions(QStringLiteral("service=") + kService);
        // Opened once; later calls find it open and reuse it. A failure is qFatal, which ends the
        // whole test process rather than one test.
        if (!d.isOpen() && !d.open())
            qFatal("%s", qPrintable(d.lastError().text()));
        return d;
    }
    void exec(const QString& sql) const
    {
        // Runs one statement as the cluster's superuser on this database. Any error aborts the
        // process, naming the statement.
        QSqlQuery q(db());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // Gives the first column of every row in the result's order, or an empty list when there are
    // no rows.
    QVariantList column(const QString& sql) const
    {
        QSqlQuery q(db());
        // A failing query aborts the process rather than returning an empty list that a comparison
        // could mistake for "no rows".
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QVariantList out;
        // Reads every row; only column 0 is kept.
        while (q.next())
            out << q.value(0);
        return out;
    }
};

// A small agency in a data file: keys with gaps, a memo, a picture, rows in one of
// Rotawell's own tables and in a table without a key of its own.
void fillDataFile(const QString& data)
{
    // Ten rows in all: customer 3, personaldetails 1, needs 1, appointment 1, GroupAppt 1,
    // GroupLink 2, invoicelines 1. The customer keys 3, 7 and 12 leave gaps, so the tests can tell
    // kept keys from renumbered ones. The comments cover a memo with a line break, a NULL and an
    // empty text. GroupLink's second row names an appointment A2 that has no GroupAppt row.
    for (const char* sql :
         {"INSERT INTO customer (BusinessUnique, Firstname, Surname, Comments) VALUES (3, 'Ann', 'Lee', 'keys\nand memos'), "
          "(7, 'Bob', 'Ray', NULL), (12, 'Cy', 'Orr', '')",
          "INSERT INTO personaldetails (PersonalUnique, Firstname, Surname, DOB, Image) VALUES "
          "(5, 'Dee', 'Fox', '1970-01-02', X'00FF10')",
          "INSERT INTO needs (NeedsUnique, CustomerID, N1, T1) VALUES (4, 3, 1, 30)",
          "INSERT INTO appointment (ApptID, ClientID, ClientName, EmployeeID) VALUES ('A1', 3, 'Ann Lee', 5)",
          "INSERT INTO GroupAppt (ApptID, StartDate, StartTime, EndDate, EndTime) VALUES "
          "('A1', '2024-01-01', '09:00:00', '2024-01-03', '10:00:00')",
          "INSERT INTO GroupLink (SchedName, ApptID) VALUES ('Dee Fox', 'A1'), ('Dee Fox', 'A2')",
          "INSERT INTO invoicelines (LineUnique, InvoiceUniqueCode, ApptID, ClientID) VALUES (9, 'INV001', 'A1', 3)"})
        rw::Database::exec(data, QString::fromUtf8(sql));
}

// The server tests skip themselves when PGSERVICEFILE is unset or names no existing file;
// QFileInfo::exists is false for an empty path. After initTestCase the variable points at the
// extended copy.
bool clusterMissing() { return !QFileInfo::exists(qEnvironmentVariable("PGSERVICEFILE")); }
// QSKIP returns from the function it is written in, so this macro must be used in the test
// function itself, not in a helper. The do/while makes it one statement after an if.
#define SKIP_WITHOUT_CLUSTER()                                                                                         \
    do {                                                                                                               \
        if (clusterMissing())                                                                                          \
            QSKIP("no PostgreSQL cluster for the tests");                                                              \
    } while (false)
} // namespace

// The server tests share the service file and the reader role made once in initTestCase. The
// command-line and version tests need no cluster.
class TestServerChoice : public QObject
{
    Q_OBJECT

    using Agency = rwtest::RunningAgency;
    // Holds the extended service file. It lives as long as the test object, so PGSERVICEFILE
    // points at an existing file through every test.
    QTemporaryDir m_services;
    // Stays empty when initTestCase returns early without a cluster, and cleanupTestCase relies on
    // that to skip the drop.
    QString m_reader; // a role of the cluster with only the rights a test gives it

private slots:
    // The cluster's service file, with two more services: one whose socket is not there
    // and one that connects as a role of little right.
    void initTestCase()
    {
        // Without a cluster nothing is set up; the tests that need one skip, and the others still
        // run.
        if (clusterMissing())
            return;
        // The file the cluster's starter wrote. Its text is copied whole so every service it
        // defines, kService among them, still resolves.
        QFile cluster(qEnvironmentVariable("PGSERVICEFILE"));
        QVERIFY(cluster.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(cluster.readAll());
        // The first "host=" line gives the host. "." stops at a line end, so only that line's
        // value is captured, then trimmed. The result is used as a directory: "%1/gone" below
        // names a socket directory that does not exist, which produces libpq's "No such file or
        // directory" row.
        const QString host = QRegularExpression(QStringLiteral("host=(.*)")).match(text).captured(1).trimmed();
        QVERIFY(!host.isEmpty());
        // The process id in the name lets concurrent test processes each have a role of their own.
        m_reader = QStringLiteral("rw_reader_%1").arg(QCoreApplication::applicationPid());
        // LOGIN with no rights beyond those the public role has. Each test grants what it needs on
        // its own database.
        rwtest::onCluster(QStringLiteral("CREATE ROLE ") + m_reader + QStringLiteral(" LOGIN"));
        // The extended file goes in the temporary directory, leaving the cluster's own file
        // untouched.
        QFile mine(m_services.filePath(QStringLiteral("pg_service.conf")));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        // Adds two sections: "rotawell-gone" points at the missing socket directory, and
        // "rotawell-reader" connects as the new role.
        mine.write((text + QStringLiteral("\n[rotawell-gone]\nhost=%1/gone\ndbname=postgres\nuser=rotawell\n"
                                          "\n[rotawell-reader]\nhost=%1\ndbname=postgres\nuser=%2\n")
                                   .arg(host, m_reader))
                       .toUtf8());
        // Closed so the text is flushed before libpq reads the file.
        mine.close();
        // libpq reads PGSERVICEFILE when a connection is made, so every later connection in this
        // process sees the two added services.
        qputenv("PGSERVICEFILE", mine.fileName().toLocal8Bit());
    }
    // The reader role may only be dropped once no database still grants it rights. Each
    // ServerDatabase is a local of its test, so those databases are dropped by now.
    void cleanupTestCase()
    {
        // IF EXISTS keeps a repeated or partial run from failing here.
        if (!m_reader.isEmpty())
            rwtest::onCluster(QStringLiteral("DROP ROLE IF EXISTS ") + m_reader);
    }
    // Runs after every test function and every data row, so an end request or exit code left by
    // one start does not carry into the next check.
    void cleanup() { rw::Program::reset(); }

    // Each row gives the arguments after the program name, whether they are accepted, and the
    // choice expected from them.
    void commandLineChoosesTheData_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("service"); // "-": no choice made
        QTest::addColumn<QString>("database");
        // No arguments: accepted, with no choice made, so a remembered choice or the data file
        // decides.
        QTest::newRow("nothing") << QStringList{} << true << "-" << "";
        QTest::newRow("a service") << QStringList{"--server", "agency"} << true << "agency" << "";
        QTest::newRow("and a database") << QStringList{"--server", "agency.main", "--database", "rota_2"} << true
                                        << "agency.main" << "rota_2";
        // --data-file is a choice with an empty service and database, the same value as
        // ServerChoice{} used later to go back to the file.
        QTest::newRow("the data file") << QStringList{"--data-file"} << true << "" << "";
        // libpq would read these as more settings than a name.
        QTest::newRow("a space") << QStringList{"--server", "agency host=elsewhere"} << false << "-" << "";
        // The --option=value form is read too. Its value here holds '=', which is refused like the
        // space above.
        QTest::newRow("an equals sign") << QStringList{"--server=dbname=x"} << false << "-" << "";
        QTest::newRow("empty") << QStringList{"--server", ""} << false << "-" << "";
        // A database name with ';' is refused, so the whole line is an error even though the
        // service is fine.
        QTest::newRow("a bad database") << QStringList{"--server", "agency", "--database", "a;b"} << false << "-" << "";
        // --database without --server is an error; it names a database on no server.
        QTest::newRow("database alone") << QStringList{"--database", "rota"} << false << "-" << "";
        // A server and the data file together contradict each other, so neither is taken.
        QTest::newRow("both") << QStringList{"--server", "agency", "--data-file"} << false << "-" << "";
    }
    // Reads the arguments into a fresh CommandLine and checks the action and the resulting choice.
    void commandLineChoosesTheData()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        QFETCH(QString, service);
        QFETCH(QString, database);
        rw::CommandLine line;
        // The program name is prepended because read() takes the whole argument list, argv[0]
        // included.
        const auto action = line.read(QStringList{"rotawell"} + arguments);
        QCOMPARE(action, accepted ? rw::CommandLine::Action::Start : rw::CommandLine::Action::Error);
        // A choice is present exactly when the row gives a service other than "-"; an empty
        // service still counts as a choice.
        QCOMPARE(line.dataChoice().has_value(), service != QLatin1String("-"));
        // Compares service and database together, so a database kept from a refused line would
        // show here.
        if (line.dataChoice())
            QCOMPARE(*line.dataChoice(), (ServerChoice{service, database}));
    }

    // Older servers are refused naming both versions; newer ones are used with a word
    // about backups; rights are asked about on a version Rotawell works with.
    void serverVersions_data()
    {
        // A server_version_num value, as PostgreSQL reports it.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("warning");
        // Names the server's version and the oldest one accepted. It is filled in per row with the
        // text serverVersionText gives.
        const QString tooOld = QStringLiteral("The server agency runs PostgreSQL %1, which is older than Rotawell works "
                                              "with: it needs PostgreSQL 12 or newer.");
        // The message expected once the version passes: it names the server and lists the missing
        // rights handed to serverFitness.
        const QString lacks = QStringLiteral("The role Rotawell connects as on the server agency lacks rights that "
                                             "Rotawell needs:\nneeds: DELETE");
        // Before version 10 the number is major*10000 + minor*100 + patch, so 90624 reads as
        // 9.6.24. From 10 on it is major*10000 + minor, so 110022 reads as 11.22.
        QTest::newRow("9.6") << 90624 << "9.6.24" << tooOld.arg("9.6.24") << "";
        QTest::newRow("11") << 110022 << "11.22" << tooOld.arg("11.22") << "";
        // From 12 up the version is no obstacle, so the rights list given below becomes the
        // obstacle instead.
        QTest::newRow("12") << 120000 << "12.0" << lacks << "";
        QTest::newRow("15") << 150004 << "15.4" << lacks << "";
        QTest::newRow("17") << 170099 << "17.99" << lacks << "";
        // Above the tested range the rights obstacle stays, and a separate warning about pg_dump
        // for backups is added.
        QTest::newRow("18") << 180001 << "18.1" << lacks
                            << "The server agency runs PostgreSQL 18.1, newer than the versions Rotawell is tested with "
                               "(12 to 17). Rotawell works on it, but its backups need a pg_dump as new as the server "
                               "(PostgreSQL 18's client programs).";
    }
    // Checks the version text, then serverFitness for the service "agency" with one missing right.
    void serverVersions()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QFETCH(QString, obstacle);
        QFETCH(QString, warning);
        QCOMPARE(rw::serverVersionText(number), text);
        // The obstacle and the newer-version warning are separate fields, so a server can have
        // both, as the 18 row shows.
        const rw::ServerFitness fitness = rw::serverFitness({"agency", ""}, number, {"needs: DELETE"});
        QCOMPARE(fitness.obstacle, obstacle);
        QCOMPARE(fitness.newerWarning, warning);
    }

    // Copies a filled data file to an empty database and checks counts, keys, memo, picture and
    // key numbering. A second copy must then refuse and change nothing.
    void copiesTheDataFileWithItsKeysAndRefusesDataTwice()
    {
        SKIP_WITHOUT_CLUSTER();
        ServerDatabase server;
        rwtest::TempAgency folder;
        folder.createDatabase();
        fillDataFile(folder.data());
        // 3 + 1 + 1 + 1 + 1 + 2 + 1 rows written by fillDataFile.
        QCOMPARE(rw::rowsInDataFile(folder.data()), qint64(10));

        // Checks the report, not only the server, because the dialog later shows the per-table
        // counts to the user.
        const rw::ServerCopyReport report = rw::copyDataFileToServer(folder.data(), server.choice());
        QVERIFY(report.copied());
        // Row counts keyed by file name; the list keeps the report's order for the comparison
        // below.
        QHash<QString, qint64> rows;
        QStringList tables;
        for (const auto& t : report.tables) {
            rows.insert(t.fileName, t.rows);
            tables << t.fileName;
        }
        // Every table of Rotawell's, its own ones too, in the order of the definitions.
        QStringList defined;
        // The expected order comes from the table definitions themselves, so a table added there
        // must also appear in the copy.
        for (const rw::TableDef& t : rw::allTableDefinitions())
            defined << t.fileName;
        QCOMPARE(tables, defined);
        QCOMPARE(rows.value("customer.DB"), qint64(3));
        QCOMPARE(rows.value("personaldetails.DB"), qint64(1));
        QCOMPARE(rows.value("GroupLink.db"), qint64(2));
        QCOMPARE(rows.value("invoicelines.db"), qint64(1));
        QCOMPARE(rows.value("GroupAppt.db"), qint64(1));
        // Empty tables are reported too, with 0 rows, rather than left out.
        QCOMPARE(rows.value("settings.DB"), qint64(0));

        // The gaps survive: the keys stay 3, 7, 12 and are not renumbered 1, 2, 3.
        QCOMPARE(server.column("SELECT businessunique FROM customer ORDER BY 1"), (QVariantList{3, 7, 12}));
        QCOMPARE(server.column("SELECT comments FROM customer WHERE businessunique = 3"),
                 QVariantList{QStringLiteral("keys\nand memos")});
        // The length 3 is given explicitly because the picture starts with a zero byte, which
        // would end a C string.
        QCOMPARE(server.column("SELECT image FROM personaldetails").value(0).toByteArray(), QByteArray("\x00\xff\x10", 3));
        // Both numbers of the needs row arrive under lower-case column names, joined here as
        // "1/30".
        QCOMPARE(server.column("SELECT n1 || '/' || t1 FROM needs WHERE needsunique = 4"), QVariantList{"1/30"});
        // The server's date() catches a text that is no date, which no parallel worker may
        // do: plans that would run it there (as a large table's are) must still work.
        server.exec(server.column("SELECT current_setting('server_version_num')::integer").value(0).toInt() >= 160000
                        ? "SET debug_parallel_query = on"
                        : "SET force_parallel_mode = on");
        // The only GroupAppt row runs from 2024-01-01 to 2024-01-03, later than one day after its
        // start, so the count is 1. The setting above (debug_parallel_query from 16,
        // force_parallel_mode before) pushes the plan into parallel workers.
        QCOMPARE(server.column("SELECT count(*) FROM groupappt WHERE enddate > date(startdate, '+1 day')"),
                 QVariantList{1});
        // The server numbers new rows beyond the keys copied.
        server.exec("INSERT INTO customer (surname) VALUES ('New')");
        // Inserted without LineUnique, so the server must pick the next key itself.
        server.exec("INSERT INTO invoicelines (invoiceuniquecode, apptid) VALUES ('INV002', 'A2')");
        // GroupLink has no key column of its own, so this checks the numbering the copy gives it
        // (grouplink_rowid_seq further down).
        server.exec("INSERT INTO grouplink (schedname, apptid) VALUES ('Dee Fox', 'A3')");
        // The copied customer keys end at 12, so the next is 13, not the row count plus one (4).
        QCOMPARE(server.column("SELECT max(businessunique) FROM customer"), QVariantList{13});
        // The only copied line has key 9, so the new line gets 10.
        QCOMPARE(server.column("SELECT max(lineunique) FROM invoicelines"), QVariantList{10});

        // A database that holds Rotawell's data is left as it is.
        const rw::ServerCopyReport again = rw::copyDataFileToServer(folder.data(), server.choice());
        // A database already holding the program's tables is refused, not copied over.
        QVERIFY(!again.copied());
        // The refusal names the table found holding data.
        QVERIFY(again.refusedFor.contains("customer"));
        // No table is reported, since nothing was copied.
        QVERIFY(again.tables.isEmpty());
        // 3 copied rows plus the one inserted above; the refused copy added none.
        QCOMPARE(server.column("SELECT count(*) FROM customer"), QVariantList{4});
    }

    // A row the server cannot take, in the last table copied: nothing of the others stays.
    void aCopyThatFailsLeavesTheServerAsItWas()
    {
        // The file gets a row whose ClientID is text. The copy must throw rw::DbError on it and
        // leave the server's public schema empty.
        SKIP_WITHOUT_CLUSTER();
        ServerDatabase server;
        rwtest::TempAgency folder;
        folder.createDatabase();
        fillDataFile(folder.data());
        // invoicelines is checked last in this test, so the failure comes after the other tables
        // have been handled.
        rw::Database::exec(folder.data(), QStringLiteral("INSERT INTO invoicelines (LineUnique, InvoiceUniqueCode, ApptID, "
                                                         "ClientID) VALUES (10, 'INV001', 'A2', 'not a number')"));
        QVERIFY_THROWS_EXCEPTION(rw::DbError, rw::copyDataFileToServer(folder.data(), server.choice()));
        // No table is left in public, not even those made before the failing one.
        QCOMPARE(server.column("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), QVariantList{0});
    }

    // --server is remembered for the folder and used at the next start; --data-file goes
    // back to the file. The title bar and the About box say which data is open.
    void theChoiceIsRememberedForTheFolder()
    {
        // Remembering, restarting with no argument, and going back to the file by --data-file.
        SKIP_WITHOUT_CLUSTER();
        ServerDatabase server;
        Agency a;
        // The agency's own data file gets the rows; the copy below puts them on the server.
        fillDataFile(a.folder.data());
        // The server must already hold the data; this start makes no copy.
        QVERIFY(rw::copyDataFileToServer(a.folder.data(), server.choice()).copied());
        // The wording used both in the title bar and in the About box's data line.
        const QString onServer = QStringLiteral("server rotawell-test, database ") + server.name;

        // The same choice that --server rotawell-test --database <name> would produce.
        a.dataChoice = server.choice();
        rw::MainWindow* w = a.start();
        QVERIFY(w);
        // A reachable server with every right starts without asking anything.
        QCOMPARE(a.shown(), QStringList());
        QCOMPARE(w->windowTitle(), QStringLiteral("Rotawell - ") + onServer);
        // The folder's connection now uses the PostgreSQL driver, so the tables below read from
        // the server.
        QCOMPARE(rw::Database::connection(a.folder.data()).driverName(), QStringLiteral("QPSQL"));
        // 3 customers, the ones copied, read through the program's own table.
        QCOMPARE(a.startup->parts().data->customerTable()->recordCount(), 3);
        // The About box is shown so its text lines are filled, then hidden again.
        a.startup->aboutBox()->show();
        QVERIFY(a.startup->aboutBox()->aboutText()->lines().contains(QStringLiteral("data: ") + onServer));
        a.startup->aboutBox()->hide();
        // The choice is stored in a file beside the folder's data and read at the next start.
        QFile kept(rw::rememberedServerPath(a.folder.data()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QString keptText = QString::fromUtf8(kept.readAll());
        // Service and database are kept as Key=value lines.
        QVERIFY(keptText.contains("Service=rotawell-test") && keptText.contains("Database=" + server.name));
        // No password is kept; the service file and libpq supply the login.
        QVERIFY(!keptText.contains("password", Qt::CaseInsensitive));
        // Masking the group and other read bits must leave nothing, so only the owner can read the
        // file.
        QCOMPARE(kept.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // The next start, as a new process: nothing in memory, nothing on the command line.
        a.startup.reset();
        // The folder is pointed back at its file and the command-line choice cleared, as in a
        // fresh process. Only the remembered file can then lead to the server.
        rw::Database::useFile(a.folder.data());
        a.dataChoice.reset();
        w = a.start();
        QVERIFY(w);
        // The remembered choice alone opened the server again.
        QCOMPARE(w->windowTitle(), QStringLiteral("Rotawell - ") + onServer);

        // A fresh start with --data-file: ServerChoice{} is the empty choice the command line
        // gives for it.
        a.startup.reset();
        a.dataChoice = ServerChoice{};
        w = a.start();
        QVERIFY(w);
        // The title names the data file's path with the platform's separators.
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Rotawell - ") + QDir::toNativeSeparators(rw::Database::filePath(a.folder.data())));
        // Choosing the file forgets the server for this folder.
        QVERIFY(!QFile::exists(rw::rememberedServerPath(a.folder.data())));
        // The file still holds the 3 customers it had before the copy.
        QCOMPARE(a.startup->parts().data->customerTable()->recordCount(), 3);
    }

    // Each reason is tried with both answers: Yes works on the file, No ends the program.
    void anUnreachableServerOffersTheDataFile_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("reason"); // libpq's, in the message
        QTest::addColumn<bool>("useFile");
        // No section of that name exists in the service file.
        QTest::newRow("unknown service, file") << "rotawell-nowhere" << "definition of service \"rotawell-nowhere\" not found" << true;
        QTest::newRow("unknown service, end") << "rotawell-nowhere" << "definition of service \"rotawell-nowhere\" not found" << false;
        // "rotawell-gone" names a socket directory that does not exist.
        QTest::newRow("no socket, file") << "rotawell-gone" << "No such file or directory" << true;
        QTest::newRow("no socket, end") << "rotawell-gone" << "No such file or directory" << false;
    }
    // The server is remembered, not given on the command line, so the question comes at start.
    void anUnreachableServerOffersTheDataFile()
    {
        SKIP_WITHOUT_CLUSTER();
        QFETCH(QString, service);
        QFETCH(QString, reason);
        QFETCH(bool, useFile);
        Agency a;
        fillDataFile(a.folder.data());
        // An empty database name is remembered for these services.
        rw::rememberServer(a.folder.data(), {service, QString()});
        // The answer is queued before start because the question is asked while starting.
        a.services.messages.queueAnswer(useFile ? MsgButton::Yes : MsgButton::No);
        rw::MainWindow* w = a.start();
        // Exactly one message: the question. A second message would mean an extra prompt or error.
        QCOMPARE(a.services.messages.shown.size(), qsizetype(1));
        const rw::ShownMessage& said = a.services.messages.shown.first();
        QVERIFY2(said.text.startsWith(QStringLiteral("Rotawell cannot reach the agency's data on the server %1: ").arg(service)),
                 qPrintable(said.text));
        // libpq's own reason is passed on inside the message.
        QVERIFY2(said.text.contains(reason), qPrintable(said.text));
        QVERIFY(said.text.endsWith("Work on the data file in this folder instead, this time? Rotawell tries the server "
                                   "again at its next start. No ends Rotawell."));
        // Yes and No, with No as the default, so a hasty Enter ends the program rather than
        // working on the file.
        QCOMPARE(said.buttons, (QList<MsgButton>{MsgButton::Yes, MsgButton::No}));
        QCOMPARE(said.defaultButton, MsgButton::No);
        // With No, start returns no window, asks the program to end and sets exit code 1.
        if (!useFile) {
            QVERIFY(!w);
            QVERIFY(rw::Program::endRequested());
            QCOMPARE(rw::Program::exitCode(), 1);
            return;
        }
        // With Yes, the program runs on the folder's file, as the title and the customer count
        // show.
        QVERIFY(w);
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Rotawell - ") + QDir::toNativeSeparators(rw::Database::filePath(a.folder.data())));
        QCOMPARE(a.startup->parts().data->customerTable()->recordCount(), 3);
        // Only this time: the server stays chosen for the next start.
        QCOMPARE(rw::rememberedServer(a.folder.data()).choice.service, service);
    }

    // A role that may only read: told which rights it lacks, by table, through the
    // catalog; and where tables are missing, that it may not make them.
    void missingRightsAreToldByTable()
    {
        // Two databases: one holding copied data for the per-table rights, one empty for the
        // rights to make tables.
        SKIP_WITHOUT_CLUSTER();
        ServerDatabase full;
        ServerDatabase empty;
        {
            // The temporary folder is only needed for the copy and goes at the end of this block.
            rwtest::TempAgency folder;
            folder.createDatabase();
            fillDataFile(folder.data());
            QVERIFY(rw::copyDataFileToServer(folder.data(), full.choice()).copied());
        }
        // Read rights on every table, and write rights on customer only.
        full.exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + m_reader);
        full.exec("GRANT INSERT, UPDATE, DELETE ON customer TO " + m_reader);
        // The sequences may be used and moved, except grouplink's own, whose UPDATE is taken back.
        full.exec("GRANT USAGE, UPDATE ON ALL SEQUENCES IN SCHEMA public TO " + m_reader);
        full.exec("REVOKE UPDATE ON SEQUENCE grouplink_rowid_seq FROM " + m_reader);

        {
            // Same database, but the reader service, so the session runs as the role of few
            // rights.
            const QSqlDatabase reader = rw::openServerConnection("t:reader", full.choice("rotawell-reader"));
            const QStringList missing = rw::missingServerRights(reader);
            // The rights are listed per table as "table: rights", with the whole list in the
            // failure message.
            QVERIFY2(missing.contains("appointment: INSERT, UPDATE, DELETE"), qPrintable(missing.join('\n')));
            QVERIFY(missing.contains("invoicelines: INSERT, UPDATE, DELETE"));
            // A sequence lacking a right is named by its table with "(its numbering)".
            QVERIFY(missing.contains("grouplink (its numbering): UPDATE"));
            // customer has every right it needs, so it is not listed at all.
            QVERIFY(!missing.join('\n').contains("customer"));
            QCOMPARE(missing.size(), rw::allTableDefinitions().size()); // every table but customer, and grouplink's numbering

            // On PostgreSQL 15 only the database's owner may make tables in its public schema.
            const QSqlDatabase none = rw::openServerConnection("t:reader-empty", empty.choice("rotawell-reader"));
            // On an empty database the per-table lines give way to one line about making the
            // tables.
            const QStringList cannotMake = rw::missingServerRights(none);
            QCOMPARE(cannotMake.size(), qsizetype(1));
            // The line names the schema, the right, and the tables to be made.
            QVERIFY2(cannotMake.first().startsWith("schema public: CREATE (to make appointment, customer, "),
                     qPrintable(cannotMake.first()));
        }
        // The handles are gone with the scope above; removing a connection still in use makes Qt
        // warn.
        QSqlDatabase::removeDatabase("t:reader");
        QSqlDatabase::removeDatabase("t:reader-empty");

        // At start: the user is told, and may work on the file instead.
        Agency a;
        rw::rememberServer(a.folder.data(), full.choice("rotawell-reader"));
        // No: the question about missing rights ends the program.
        a.services.messages.queueAnswer(MsgButton::No);
        QVERIFY(!a.start());
        // value(0) gives an empty text when nothing was shown, so the check fails instead of
        // reading past the list.
        const QString said = a.services.messages.shown.value(0).text;
        // The start-up message names the service and database, then lists the missing rights one
        // per line, appointment first.
        QVERIFY2(said.startsWith(QStringLiteral("The role Rotawell connects as on the server rotawell-reader (database %1) "
                                                "lacks rights that Rotawell needs:\nappointment: INSERT, UPDATE, DELETE\n")
                                     .arg(full.name)),
                 qPrintable(said));
        // Ending for missing rights uses exit code 1, as with an unreachable server.
        QCOMPARE(rw::Program::exitCode(), 1);
    }

    // File -> "Agency Data on a Server…": Try says what is there, OK copies the data file to
    // the empty database, remembers the server and ends the program.
    void theDialogCopiesToAnEmptyServerAndSwitches()
    {
        // The menu's dialog, driven from a handler: try the empty database, keep the offered copy,
        // press OK.
        SKIP_WITHOUT_CLUSTER();
        ServerDatabase server;
        Agency a;
        fillDataFile(a.folder.data());
        rw::MainWindow* w = a.start();
        QVERIFY(w);
        // Filled in by the handler, read after the dialog closes.
        QString state;
        bool copyOffered = false;
        // Registered before the action below is triggered, so the handler runs once the dialog
        // appears.
        rwtest::whenShown<rw::ServerChoiceDialog>([&](rw::ServerChoiceDialog* d) {
            // Started on the data file, the dialog opens with the file chosen and the service
            // field disabled.
            QVERIFY(ui<QRadioButton>(d, "rbDataFile")->isChecked());
            QVERIFY(!ui<QLineEdit>(d, "EditServiceName")->isEnabled());
            // Choosing the server makes its fields editable.
            ui<QRadioButton>(d, "rbServer")->click();
            ui<QLineEdit>(d, "EditServiceName")->setText(kService);
            ui<QLineEdit>(d, "EditDatabaseName")->setText(server.name);
            // Try connects and writes what it found into the state label.
            ui<QPushButton>(d, "btnTryServer")->click();
            state = ui<QLabel>(d, "lblServerState")->text();
            // The copy counts as offered only when the box is both enabled and already checked.
            copyOffered = ui<QCheckBox>(d, "cbCopyDataFile")->isEnabled() && ui<QCheckBox>(d, "cbCopyDataFile")->isChecked();
            // OK copies, remembers and ends the program.
            ui<QPushButton>(d, "btnServerOK")->click();
        });
        // The File menu's action that opens the dialog.
        ui<QAction>(w, "AgencyDataOnServer1")->trigger();
        // The wording that every message about this server uses.
        const QString named = QStringLiteral("rotawell-test (database %1)").arg(server.name);
        // Any version from 10 to 19 with a minor number matches. The service and database part is
        // escaped so it matches literally.
        QVERIFY2(QRegularExpression(QStringLiteral("^The server %1 was reached \\(PostgreSQL 1\\d\\.\\d+\\)\\. Its database "
                                                   "holds no Rotawell data yet\\. The data file in this folder can be "
                                                   "copied to it\\.$")
                                        .arg(QRegularExpression::escape(named)))
                     .match(state)
                     .hasMatch(),
                 qPrintable(state));
        QVERIFY(copyOffered);
        // Two messages: the copy is done, then the program ends to switch at the next start.
        QCOMPARE(a.shown(), (QStringList{QStringLiteral("The data file in this folder was copied to the server %1.").arg(named),
                                         QStringLiteral("From its next start Rotawell works on the agency's data on the "
                                                        "server %1. Rotawell now ends: start it again to work there.")
                                             .arg(named)}));
        // The per-table report travels as the detail of the first message, one "file: n rows" line
        // per table.
        const QString report = a.services.messages.shown.first().detail;
        // Counts equal the rows fillDataFile wrote.
        QVERIFY2(report.startsWith("appointment.DB: 1 rows\ncustomer.DB: 3 rows\nGroupAppt.db: 1 rows\n"), qPrintable(report));
        QVERIFY(report.endsWith("invoicelines.db: 1 rows"));
        // The 3 customers reached the server.
        QCOMPARE(server.column("SELECT count(*) FROM customer"), QVariantList{3});
        // The remembered choice equals the dialog's service and database.
        QCOMPARE(rw::rememberedServer(a.folder.data()).choice, server.choice());
        // Unlike a refused start, this end is normal, with exit code 0.
        QVERIFY(rw::Program::endRequested());
        QCOMPARE(rw::Program::exitCode(), 0);
    }

    // On a server already holding the data: no copy offered; a name that is no name is
    // told; and the dialog offers the data file in this folder to go back to.
    void theDialogGoesBackToTheDataFile()
    {
        // The server already holds the data and is open; the dialog then switches back to the
        // file.
        SKIP_WITHOUT_CLUSTER();
        ServerDatabase server;
        Agency a;
        fillDataFile(a.folder.data());
        // Copied first, so Try finds the program's data on the server.
        QVERIFY(rw::copyDataFileToServer(a.folder.data(), server.choice()).copied());
        a.dataChoice = server.choice();
        rw::MainWindow* w = a.start();
        QVERIFY(w);
        QStringList states;
        // Starts true, so only the handler setting it false makes the check below pass.
        bool copyOffered = true;
        rwtest::whenShown<rw::ServerChoiceDialog>([&](rw::ServerChoiceDialog* d) {
            // Opened on a server, the dialog shows that server's choice, its database filled in.
            QVERIFY(ui<QRadioButton>(d, "rbServer")->isChecked());
            QCOMPARE(ui<QLineEdit>(d, "EditDatabaseName")->text(), server.name);
            ui<QPushButton>(d, "btnTryServer")->click();
            states << ui<QLabel>(d, "lblServerState")->text();
            // A server holding data offers no copy; the box is disabled.
            copyOffered = ui<QCheckBox>(d, "cbCopyDataFile")->isEnabled();
            // A space is refused here as on the command line, and Try says so rather than
            // connecting.
            ui<QLineEdit>(d, "EditServiceName")->setText("rotawell test");
            ui<QPushButton>(d, "btnTryServer")->click();
            states << ui<QLabel>(d, "lblServerState")->text();
            // Going back to the file is confirmed by a question; the Yes queued below answers it.
            ui<QRadioButton>(d, "rbDataFile")->click();
            ui<QPushButton>(d, "btnServerOK")->click();
        });
        // Queued before the trigger because the question is asked while the dialog is handled.
        a.services.messages.queueAnswer(MsgButton::Yes);
        ui<QAction>(w, "AgencyDataOnServer1")->trigger();
        // The state ends by saying the database holds the data.
        QVERIFY2(states.value(0).endsWith("Its database holds Rotawell's data."), qPrintable(states.value(0)));
        QVERIFY(!copyOffered);
        QCOMPARE(states.value(1),
                 QStringLiteral("\"rotawell test\" is not a service name: it may hold only letters, digits, '_', '.' and '-'."));
        // The question warns that the file holds only the data from before the switch. The second
        // message then says the program ends.
        QCOMPARE(a.shown(),
                 (QStringList{QStringLiteral("Work on the data file in this folder again? It holds the data as it was "
                                             "before the server rotawell-test (database %1) was chosen, not what was saved "
                                             "on the server since; the server's data stays there.")
                                  .arg(server.name),
                              QStringLiteral("From its next start Rotawell works on the data file in this folder. Rotawell "
                                             "now ends: start it again to work on the file.")}));
        // The folder forgets the server.
        QVERIFY(!QFile::exists(rw::rememberedServerPath(a.folder.data())));
        // The program asks to end, to start again on the file.
        QVERIFY(rw::Program::endRequested());
    }
};

// The QApplication is made here, before the test object, with its own settings.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Closing the last visible window, such as a dialog or the main window, must not make
    // QApplication quit while later tests still need it.
    app.setQuitOnLastWindowClosed(false);
    TestServerChoice test;
    // argc and argv are passed on so QTest's own options, such as picking functions or rows, still
    // work.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverchoice.moc"
