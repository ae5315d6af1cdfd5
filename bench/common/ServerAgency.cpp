/*
 * Runs the benchmarks against a private PostgreSQL cluster. ServerRun starts the cluster in a
 * temporary folder using the source tree's pgcluster script, and arranges for it to be stopped
 * from the destructor, at exit, or on a fatal signal. agency creates one database per size, makes
 * the tables as the program does on a server, and copies each table from the cached data file with
 * COPY. PgConnection, PgResult and PgStatement wrap libpq for the direct side, and every failure
 * they meet ends the process through die.
 */
#include "ServerAgency.h"

#include "AgencyData.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "database/Shared.h"
#include "database/TableDefs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace rwbench {

namespace {

// The service that the cluster's pg_service.conf defines; the admin connection and every conninfo
// name it.
const char* kService = "rotawell-test";

// The cluster is stopped however the run ends: by the destructor, at exit (a benchmark
// that gives up calls exit), or on a fatal signal. Only what a signal handler may call is
// used (fork, execv, waitpid), with the command's words kept from the start.
char g_script[4096];
// Path of the cluster's temporary folder, handed to the script's stop command.
char g_state[4096];
// Set once the paths are copied. The first stopCluster clears it, so the destructor, the exit
// handler and a signal stop the cluster at most once between them.
volatile std::sig_atomic_t g_running = 0;

void stopCluster()
{
    if (!g_running)
        return;
    g_running = 0;
    // The child runs "<script> stop <state>" and leaves through _exit if execv fails, so it never
    // runs this process's exit handlers again; a failed fork stops nothing.
    const pid_t pid = fork();
    if (pid == 0) {
        char stop[] = "stop";
        char* argv[] = {g_script, stop, g_state, nullptr};
        execv(g_script, argv);
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

void onFatalSignal(int sig)
{
    stopCluster();
    rmdir(g_state); // left empty by the stop; the temporary folder's own removal is not run
    // Restoring the default action and raising the signal again ends the process with that
    // signal's usual outcome.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// A value of the data file as COPY's text format writes it.
void appendCopyText(QByteArray& out, const QVariant& v)
{
    // NULL is written as \N, COPY's text form of a null.
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    // Integer types go out as plain decimals.
    case QMetaType::ULongLong: out += QByteArray::number(v.toLongLong()); return;
    // Seventeen significant digits let every double be read back as the same value.
    case QMetaType::Double: out += QByteArray::number(v.toDouble(), 'g', 17); return;
    // Bytes go out in bytea's hex form, with its backslash escaped for COPY: bytes 01 FF become
    // \\x01ff.
    case QMetaType::QByteArray: out += "\\\\x" + v.toByteArray().toHex(); return;
    default: break;
    }
    // Everything else goes out as UTF-8 with backslash, tab, newline and carriage return escaped,
    // because tab separates columns and newline ends a row; a text "a<tab>b" becomes a\tb. Bytes
    // of multibyte UTF-8 sequences never equal these ASCII characters, so walking bytes is enough.
    for (char c : v.toString().toUtf8()) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Every row of one table from the data file into the same table on the server.
qint64 copyTable(PgConnection& pg, const QSqlDatabase& file, const rw::TableDef& t)
{
    // Columns are read under their defined names and written under lowercase names on the server,
    // in the same order, so each value lands in its column.
    QStringList fileCols, serverCols;
    for (const rw::FieldDef& f : t.fields) {
        fileCols << rw::quotedIdentifier(f.name);
        serverCols << rw::quotedIdentifier(f.name.toLower());
    }
    QSqlQuery read(file);
    read.setForwardOnly(true);
    // Ordered by rowid so rows reach the server in the file's own order.
    if (!read.exec(QStringLiteral("SELECT ") + fileCols.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                   rw::quotedIdentifier(t.sqlName()) + QStringLiteral(" ORDER BY rowid")))
        die(read.lastError().text());
    const QByteArray copy = "COPY " + rw::quotedIdentifier(t.sqlName().toLower()).toUtf8() + " (" +
                            serverCols.join(QLatin1Char(',')).toUtf8() + ") FROM STDIN";
    PGresult* r = PQexec(pg.handle(), copy.constData());
    // The server must be waiting for COPY data; anything else ends the process.
    if (PQresultStatus(r) != PGRES_COPY_IN)
        die(QString::fromUtf8(PQerrorMessage(pg.handle())));
    PQclear(r);
    QByteArray buf;
    qint64 rows = 0;
    const int n = int(t.fields.size());
    // Sends the buffered rows in one piece and empties the buffer.
    auto flush = [&] {
        if (PQputCopyData(pg.handle(), buf.constData(), int(buf.size())) != 1)
            die(QString::fromUtf8(PQerrorMessage(pg.handle())));
        buf.clear();
    };
    while (read.next()) {
        for (int i = 0; i < n; ++i) {
            if (i)
                buf += '\t';
            appendCopyText(buf, read.value(i));
        }
        buf += '\n';
        ++rows;
        // Sent once it passes 1 << 20 bytes (1,048,576), so memory stays bounded however large the
        // table.
        if (buf.size() > (1 << 20))
            flush();
    }
    if (!buf.isEmpty())
        flush();
    // Ends the data stream; the copy's own result must then be COMMAND_OK.
    if (PQputCopyEnd(pg.handle(), nullptr) != 1)
        die(QString::fromUtf8(PQerrorMessage(pg.handle())));
    r = PQgetResult(pg.handle());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        die(QStringLiteral("copying %1: %2").arg(t.sqlName(), QString::fromUtf8(PQerrorMessage(pg.handle()))));
    PQclear(r);
    // Remaining results are drained so the connection is idle for the next statement.
    while ((r = PQgetResult(pg.handle())))
        PQclear(r);
    return rows;
}

} // namespace

ServerRun::ServerRun()
{
    // Everything the signal path needs is made ready before any handler is installed.
    if (!m_state.isValid())
        die(QStringLiteral("no temporary folder for the cluster"));
    const QByteArray script = QByteArray(RW_SOURCE_DIR) + "/tests/support/pgcluster";
    const QByteArray state = QFile::encodeName(m_state.path());
    // The buffers must also hold the terminating zero, hence >= rather than >.
    if (script.size() >= int(sizeof g_script) || state.size() >= int(sizeof g_state))
        die(QStringLiteral("path too long"));
    std::strcpy(g_script, script.constData());
    std::strcpy(g_state, state.constData());
    g_running = 1;
    std::atexit(stopCluster);
    // Each of these signals runs onFatalSignal, which stops the cluster and re-raises.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE})
        std::signal(sig, onFatalSignal);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QString::fromLocal8Bit(script), {QStringLiteral("start"), m_state.path()});
    const QString service = QDir(m_state.path()).filePath(QStringLiteral("pg_service.conf"));
    // The start gets two minutes, must exit with 0, and must have written pg_service.conf.
    if (!p.waitForFinished(120000) || p.exitCode() != 0 || !QFileInfo::exists(service))
        die(QStringLiteral("the PostgreSQL cluster could not be started (scripts/setup installs the server)"));
    // libpq, in this process and its children, finds the service through this variable.
    qputenv("PGSERVICEFILE", QFile::encodeName(service));
    std::printf("PostgreSQL cluster started in %s\n", qPrintable(m_state.path()));
    std::fflush(stdout);
}

ServerRun::~ServerRun()
{
    // The program's own connections are closed before the cluster goes down.
    rw::Database::closeAll();
    stopCluster();
}

// The database name comes from the server settings that agency pointed the data folder at.
QByteArray ServerRun::conninfo(const QString& dataFolder) const
{
    // With the planner's settings that Rotawell's own connections use, so that both sides
    // run the same plans.
    return QByteArray("service=") + kService + " dbname=" + rw::Database::serverOf(dataFolder).database.toUtf8() +
           " options='-c random_page_cost=1.1 -c max_parallel_workers_per_gather=0'";
}

QString ServerRun::agency(int visits)
{
    // Each size is loaded once per run; later calls return the same data folder without timing
    // anything.
    if (auto it = m_agencies.find(visits); it != m_agencies.end())
        return it->second;
    // Building or reusing the cached file comes first, outside the timed load.
    const QString fileData = rw::dataFolderOf(agencyFolder(visits));
    const QString database = QStringLiteral("agency_%1").arg(visits);
    const double ms = timeMs([&] {
        {
            // The admin connection lives only in this block, so it is closed before the new
            // database is used.
            PgConnection admin(QByteArray("service=") + kService);
            admin.run("CREATE DATABASE " + database.toUtf8());
        }
        // The working folder is kept for the life of the run, since the returned data folder lies
        // inside it.
        m_folders.push_back(std::make_unique<QTemporaryDir>());
        const QString data = rw::dataFolderOf(m_folders.back()->path());
        // Points the data folder at the new database, so createAll and the connections below go to
        // the server.
        rw::Database::useServer(data, {QString::fromLatin1(kService), database});
        // The tables and their indexes as Rotawell makes them on a server.
        rw::Database::createAll(data);
        PgConnection pg(conninfo(data));
        qint64 rows = 0;
        {
            const QSqlDatabase file = rw::Database::connection(fileData);
            for (const rw::TableDef& t : rw::tableDefinitions()) {
                // Tables the file lacks are skipped.
                if (!rw::sqliteEngine().hasTable(file, t.sqlName()))
                    continue;
                rows += copyTable(pg, file, t);
                // The server engine's follow-up statements for a table run only after its rows are
                // in.
                for (const QString& sql : rw::serverEngine().afterKeysGiven(t))
                    pg.run(sql.toUtf8());
            }
        }
        // Statistics are gathered once all tables are loaded, so both sides plan with them.
        pg.run("ANALYZE");
        rw::Database::close(fileData);
        m_agencies[visits] = data;
        std::printf("agency of %d visits loaded into database %s: %lld rows", visits, qPrintable(database),
                    static_cast<long long>(rows));
    });
    std::printf(" in %.1f s\n", ms / 1000);
    std::fflush(stdout);
    return m_agencies[visits];
}

PgConnection::PgConnection(const QByteArray& conninfo) : m_conn(PQconnectdb(conninfo.constData()))
{
    // Any connection failure ends the process with libpq's message.
    if (PQstatus(m_conn) != CONNECTION_OK)
        die(QString::fromUtf8(PQerrorMessage(m_conn)));
}

PgConnection::~PgConnection() { PQfinish(m_conn); }

PgResult PgConnection::run(const QByteArray& sql)
{
    PGresult* r = PQexec(m_conn, sql.constData());
    const ExecStatusType s = PQresultStatus(r);
    // Only command and row results count as success; otherwise the statement and the error are
    // printed.
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        die(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), QString::fromUtf8(PQerrorMessage(m_conn))));
    return PgResult(r);
}

PgResult::PgResult(PGresult* r) : m_r(r)
{
    // A null result leaves zero rows and zero columns.
    if (!r)
        return;
    m_rows = PQntuples(r);
    m_columns = PQnfields(r);
    // Column types are kept so value can convert without asking libpq each time.
    for (int c = 0; c < m_columns; ++c)
        m_types.push_back(PQftype(r, c));
}

PgResult::~PgResult() { PQclear(m_r); }

// The moved-from result is left null, so its destructor's PQclear does nothing.
PgResult::PgResult(PgResult&& other) noexcept
    : m_r(std::exchange(other.m_r, nullptr)), m_rows(other.m_rows), m_columns(other.m_columns),
      m_types(std::move(other.m_types))
{
}

PgResult& PgResult::operator=(PgResult&& other) noexcept
{
    // Swapping hands this object's old result to other, whose destructor then frees it.
    std::swap(m_r, other.m_r);
    std::swap(m_rows, other.m_rows);
    std::swap(m_columns, other.m_columns);
    std::swap(m_types, other.m_types);
    return *this;
}

QString PgResult::string(int row, int col) const
{
    // The length comes from libpq rather than from scanning for a terminator.
    return QString::fromUtf8(PQgetvalue(m_r, row, col), PQgetlength(m_r, row, col));
}

QVariant PgResult::value(int row, int col) const
{
    // The type numbers of the server's catalog (pg_type), as Qt's driver reads them.
    enum : Oid { Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, Int4 = 23, Float4 = 700, Float8 = 701, Numeric = 1700 };
    // A null value gives an invalid QVariant.
    if (PQgetisnull(m_r, row, col))
        return {};
    const char* s = PQgetvalue(m_r, row, col);
    switch (m_types[col]) {
    // Booleans arrive as "t" or "f".
    case Bool: return QVariant(s[0] == 't');
    case Int8: return QVariant(std::strtoll(s, nullptr, 10));
    case Int2:
    case Int4: return QVariant(int(std::strtol(s, nullptr, 10)));
    case Float4:
    case Float8:
    // Float4, Float8 and Numeric all become a double.
    case Numeric: return QVariant(std::strtod(s, nullptr));
    case Bytea: {
        size_t n = 0;
        // Unescaped into a buffer that libpq allocates, then copied and freed with PQfreemem.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(n));
        PQfreemem(bytes);
        return out;
    }
    // Other types come back as their UTF-8 text.
    default: return string(row, col);
    }
}

PgStatement::PgStatement(PgConnection& conn, const QString& text, Words words) : m_conn(conn.handle())
{
    // A process-wide counter gives each statement its own name (bench_1, bench_2 and so on), so
    // several can be prepared on one connection.
    static int made = 0;
    m_name = "bench_" + QByteArray::number(++made);
    // The server's text, its placeholders numbered (quoted texts and names, and the
    // server's :: casts, left alone).
    const QString in = words == Words::Rotawell ? rw::serverEngine().statementText(text) : text;
    QString sql;
    // Worked example: "a = ? AND b = :Id AND c = :Id AND d = '?'" becomes "a = $1 AND b = $2 AND c
    // = $2 AND d = '?'", with names {"", "Id"}.
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = in.indexOf(c, i + 1);
            // An unclosed quote copies the rest of the text unchanged.
            const qsizetype to = end < 0 ? in.size() : end + 1;
            sql += in.mid(i, to - i);
            i = to - 1;
        } else if (c == QLatin1Char(':') && i + 1 < in.size() && in.at(i + 1) == QLatin1Char(':')) {
            // Both colons are copied and skipped, so a cast such as x::int is not read as a
            // parameter named int.
            sql += QStringLiteral("::");
            ++i;
        } else if (c == QLatin1Char('?')) {
            m_names.push_back(QString());
            sql += QStringLiteral("$%1").arg(m_names.size());
        } else if (c == QLatin1Char(':') && i + 1 < in.size() && (in.at(i + 1).isLetter() || in.at(i + 1) == '_')) {
            qsizetype end = i + 1;
            while (end < in.size() && (in.at(end).isLetterOrNumber() || in.at(end) == QLatin1Char('_')))
                ++end;
            const QString name = in.mid(i + 1, end - i - 1);
            auto at = std::find(m_names.begin(), m_names.end(), name);
            if (at == m_names.end()) {
                m_names.push_back(name);
                at = m_names.end() - 1;
            }
            sql += QStringLiteral("$%1").arg(at - m_names.begin() + 1);
            i = end - 1;
        } else {
            sql += c;
        }
    }
    // Every parameter starts as NULL until bound.
    m_values.resize(m_names.size());
    m_null.assign(m_names.size(), true);
    // No types are given, so the server infers each parameter's type from the text.
    PGresult* r = PQprepare(m_conn, m_name.constData(), sql.toUtf8().constData(), int(m_names.size()), nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        die(QStringLiteral("%1\n%2").arg(sql, QString::fromUtf8(PQerrorMessage(m_conn))));
    PQclear(r);
}

void PgStatement::bind(int position, const QByteArray& text)
{
    // Positions count from 0, so $1 is position 0; at() throws for a position past the end.
    m_values.at(size_t(position)) = text;
    m_null[size_t(position)] = false;
}

void PgStatement::bind(const QString& name, const QByteArray& text)
{
    // Positional ? parameters have empty names, so an empty name finds the first of them.
    const auto at = std::find(m_names.begin(), m_names.end(), name);
    if (at == m_names.end())
        die(QStringLiteral("no parameter %1").arg(name));
    bind(int(at - m_names.begin()), text);
}

PgResult PgStatement::exec()
{
    // Unbound parameters are sent as NULL; values go in, and results come back, in text format.
    std::vector<const char*> values;
    for (size_t i = 0; i < m_values.size(); ++i)
        values.push_back(m_null[i] ? nullptr : m_values[i].constData());
    PGresult* r = PQexecPrepared(m_conn, m_name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        die(QString::fromUtf8(PQerrorMessage(m_conn)));
    return PgResult(r);
}

} // namespace rwbench
