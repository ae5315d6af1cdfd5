/*
 * Makes, checks and loads backups of server-held data by running PostgreSQL's client programs as
 * child processes. connectionText turns the folder's server choice into a libpq connection text,
 * postgresTool finds each program, and runTool runs it and collects its exit code and output.
 * lastReason and throwVersionMismatch turn a failed run's standard error into the exception
 * thrown. dumpServerData writes through a ".part" file renamed into place. serverBackupProblems
 * compares the tables in pg_restore's definition script, parsed by dumpedTables, with Rotawell's
 * table definitions, and restoreServerData loads a backup in one transaction.
 */
#include "datafile/core/ServerDump.h"

#include "database/Database.h"
#include "database/Engine.h"
#include "database/PrivateFiles.h"
#include "database/SchemaCompare.h"
#include "database/ServerConnection.h"
#include "database/TableDefs.h"
#include "datafile/core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>

namespace rw {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The libpq connection text for the tools: the service, and the database when the
// choice names another than the service's. Both are plain names (checked again here),
// so they cannot carry settings of their own.
QString connectionText(const QString& dataFolder)
{
    const ServerChoice server = Database::serverOf(dataFolder);
    if (!isPlainServiceName(server.service) || (!server.database.isEmpty() && !isPlainServiceName(server.database)))
        throw DbError(QStringLiteral("\"%1\" is not a service name").arg(server.service));
    // For service "agency" and database "rota" the result is "service=agency dbname=rota
    // application_name=Rotawell"; with no database the dbname part is left out.
    QString text = QStringLiteral("service=") + server.service;
    if (!server.database.isEmpty())
        text += QStringLiteral(" dbname=") + server.database;
    return text + QStringLiteral(" application_name=Rotawell");
}

struct ToolRun
{
    // Stays -1 when the process did not exit normally, so a crash never reads as success or as a
    // particular exit code.
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs the tool with its arguments as a list, its input empty, and waits for it.
ToolRun runTool(const QString& tool, const QStringList& arguments, const QProcessEnvironment& env = {})
{
    QProcess p;
    p.setProgram(postgresTool(tool));
    p.setArguments(arguments);
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    // With input from the null device, a tool that tries to read its input gets end of file at
    // once instead of waiting for it.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(30000))
        throw DbError(QStringLiteral("%1 could not be started: %2").arg(tool, p.errorString()));
    // Waits without a time limit, so a tool that hangs also holds the caller; only starting is
    // limited, to 30 seconds.
    p.waitForFinished(-1);
    ToolRun run;
    run.out = p.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // A crashed tool that wrote nothing on its standard error still gets a reason from QProcess's
    // own error text.
    if (p.exitStatus() != QProcess::NormalExit && run.err.isEmpty())
        run.err = QStringLiteral("%1 stopped: %2").arg(tool, p.errorString());
    return run;
}

// The tool's last line of error, without its name before it: the reason in its words.
QString lastReason(const QString& tool, const QString& err)
{
    // pg_dump's "detail:" and "hint:" lines are dropped, and the first line left is taken. For
    // "pg_dump: error: query failed: x" followed by "pg_dump: detail: Query was ...", the result
    // is "query failed: x".
    QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString& l) { return l.contains(QLatin1String("detail:")) || l.contains(QLatin1String("hint:")); });
    QString line = lines.isEmpty() ? QStringLiteral("it ended with an error") : lines.first().trimmed();
    for (const QString& prefix : {tool + QStringLiteral(": error: "), tool + QStringLiteral(": ")})
        if (line.startsWith(prefix))
            line = line.mid(prefix.size());
    return line.simplified();
}

// pg_dump refuses a server newer than itself, naming both versions.
void throwVersionMismatch(const QString& tool, const QString& err)
{
    // For "server version: 16.2 (Debian ...); pg_dump version: 15.6", server is "16.2" and mine
    // "15.6", and the message asks for version 16. Without a match the function returns, and the
    // caller throws its general error.
    static const QRegularExpression versions(QStringLiteral(R"(server version: ([0-9][0-9.]*)[^;\n]*; \S+ version: ([0-9][0-9.]*))"));
    const QRegularExpressionMatch m = versions.match(err);
    if (!m.hasMatch())
        return;
    const QString server = m.captured(1), mine = m.captured(2);
    throw ServerToolError(QStringLiteral("the server runs PostgreSQL %1, and this computer's %2 is of version %3, which "
                                         "cannot read a newer server. Install the PostgreSQL client programs of "
                                         "version %4 or newer (Debian's postgresql-client-%4).")
                              .arg(server, tool, mine, server.section(QLatin1Char('.'), 0, 0)),
                          err);
}

struct DumpedTable
{
    QString name;
    QList<StoredColumn> columns;
};

// The tables a backup makes, with their columns, from pg_restore's script of its
// definitions (CREATE TABLE schema.name ( column type ..., ... );).
QList<DumpedTable> dumpedTables(const QString& script)
{
    // Matches a line such as "CREATE TABLE public.staff (" and captures "staff", or captures a
    // quoted name whole; the schema prefix is skipped.
    static const QRegularExpression create(QStringLiteral(R"(^CREATE (?:UNLOGGED )?TABLE (?:\S+\.)?("(?:[^"]|"")+"|[^\s(.]+) \($)"));
    // Cuts a column line from its first constraint keyword on, so "character varying(40) NOT NULL"
    // leaves only the type "character varying(40)".
    static const QRegularExpression stops(
        QStringLiteral(R"(\s+(?:COLLATE|NOT\s+NULL|NULL|DEFAULT|GENERATED|CONSTRAINT|CHECK|PRIMARY|UNIQUE|REFERENCES)\b.*$)"));
    const auto unquoted = [](QString name) {
        if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')) && name.size() >= 2)
            return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return name;
    };
    QList<DumpedTable> out;
    // True between a CREATE TABLE line and its closing parenthesis; only the lines in between are
    // read as columns.
    bool inTable = false;
    for (const QString& raw : script.split(QLatin1Char('\n'))) {
        if (!inTable) {
            const QRegularExpressionMatch m = create.match(raw);
            if (m.hasMatch()) {
                out.append({unquoted(m.captured(1)), {}});
                inTable = true;
            }
            continue;
        }
        QString line = raw.trimmed();
        // Any line starting with ')' ends the definition, whatever follows it, such as ");" or ")
        // WITH (...)".
        if (line.startsWith(QLatin1Char(')'))) {
            inTable = false;
            continue;
        }
        if (line.endsWith(QLatin1Char(',')))
            line.chop(1);
        // Table constraints written inside the definition are not columns.
        if (line.isEmpty() || line.startsWith(QLatin1String("CONSTRAINT ")))
            continue;
        QString name, rest;
        if (line.startsWith(QLatin1Char('"'))) {
            qsizetype end = 1;
            // A doubled quote is stepped over as a pair. For "a""b" integer (with its outer
            // quotes), the scan stops at the sixth character, giving the name a"b and the rest "
            // integer".
            while (end < line.size() && !(line[end] == QLatin1Char('"') && (end + 1 >= line.size() || line[end + 1] != QLatin1Char('"'))))
                end += line[end] == QLatin1Char('"') ? 2 : 1;
            name = unquoted(line.left(end + 1));
            rest = line.mid(end + 1);
        } else {
            // An unquoted name runs to the first space.
            name = line.section(QLatin1Char(' '), 0, 0);
            rest = line.mid(name.size());
        }
        // remove() strips rest in place, and the trimmed text that is left is the column's type.
        out.last().columns.append({name, rest.remove(stops).trimmed()});
    }
    return out;
}

} // namespace

QString postgresTool(const QString& name)
{
    // When RW_PG_BIN is set, a program missing from that folder is an error; none of the other
    // places are tried.
    const QString folder = qEnvironmentVariable("RW_PG_BIN");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isExecutable())
            return path;
        throw DbError(QStringLiteral("%1 is not in %2").arg(name, shown(folder)));
    }
    // Debian keeps each version's programs in a folder of its own; the newest reads every
    // older server.
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Only folders named by a whole number, such as "15" or "16", count as versions.
    found.removeIf([](const QString& v) {
        bool ok = false;
        v.toInt(&ok);
        return !ok;
    });
    // Sorted as numbers in descending order, so "16" comes before "9", which a text sort would put
    // first.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : std::as_const(found)) {
        const QString path = versions.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    throw DbError(QStringLiteral("the PostgreSQL client program %1 is not installed (Debian's package "
                                 "postgresql-client)")
                      .arg(name));
}

void dumpServerData(const QString& dataFolder, const QString& target)
{
    const QString connection = connectionText(dataFolder);
    // An existing file is never overwritten.
    if (QFileInfo::exists(target))
        throw DbError(QStringLiteral("%1 already exists").arg(shown(target)));
    // pg_dump writes into a file made owner-only before; it takes its name once whole.
    const QString part = target + QStringLiteral(".part");
    // A ".part" left by an earlier run is removed so that writePrivateFile starts it afresh.
    QFile::remove(part);
    if (!writePrivateFile(part, {}))
        throw DbError(QStringLiteral("%1 could not be written").arg(shown(target)));
    // On any throw from here on, the partial file is removed. The guard is dismissed only once the
    // rename has succeeded.
    auto removePart = qScopeGuard([&] { QFile::remove(part); });
    const ToolRun run = runTool(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                                            QStringLiteral("--file=") + QFileInfo(part).absoluteFilePath(),
                                                            QStringLiteral("--dbname=") + connection});
    if (run.code != 0) {
        qCWarning(lcDataFile).noquote() << "pg_dump failed:" << run.err;
        // Checked first so that a version clash gives its specific advice rather than pg_dump's
        // bare reason.
        throwVersionMismatch(QStringLiteral("pg_dump"), run.err);
        throw ServerToolError(lastReason(QStringLiteral("pg_dump"), run.err), run.err);
    }
    if (!QFile::rename(part, target))
        throw DbError(QStringLiteral("%1 could not be written").arg(shown(target)));
    removePart.dismiss();
}

QStringList serverBackupProblems(const QString& file, bool* damaged)
{
    // Reset first, so every return that does not set it leaves it false.
    if (damaged)
        *damaged = false;
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("%1 does not exist").arg(shown(file)));
    const QString path = QFileInfo(file).absoluteFilePath();
    bool archive = false;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("%1 could not be read: %2").arg(shown(file), f.errorString()));
        // "PGDMP" opens every custom-format archive; it separates a spoiled backup from a file of
        // another kind when pg_restore refuses it.
        archive = f.read(5) == "PGDMP";
    }
    // The list of what it holds proves it an archive pg_restore reads; the script of its
    // definitions gives each table's columns.
    const ToolRun list = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), QStringLiteral("--"), path});
    ToolRun script;
    // The definitions are only asked for once the listing has shown the file to be a readable
    // archive.
    if (list.code == 0)
        script = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--schema-only"), QStringLiteral("--section=pre-data"),
                                                         QStringLiteral("--file=-"), QStringLiteral("--"), path});
    if (list.code != 0 || script.code != 0) {
        const QString err = list.code != 0 ? list.err : script.err;
        // An archive of a newer pg_dump than this computer's pg_restore is whole.
        if (err.contains(QLatin1String("unsupported version")))
            return {QStringLiteral("it was written by a newer pg_dump than this computer's pg_restore can read "
                                   "(%1): install the PostgreSQL client programs of the server's version")
                        .arg(lastReason(QStringLiteral("pg_restore"), err))};
        if (damaged)
            *damaged = archive;
        return {archive ? lastReason(QStringLiteral("pg_restore"), err)
                        : QStringLiteral("it is not a backup of data on a server (pg_restore: %1)")
                              .arg(lastReason(QStringLiteral("pg_restore"), err))};
    }

    const QList<DumpedTable> tables = dumpedTables(QString::fromUtf8(script.out));
    const Engine& engine = serverEngine();
    QStringList problems;
    auto check = [&](const TableDef& t, bool required) {
        const auto found = std::find_if(tables.cbegin(), tables.cend(), [&](const DumpedTable& d) {
            // Table names are matched without regard to case.
            return d.name.compare(t.sqlName(), Qt::CaseInsensitive) == 0;
        });
        if (found == tables.cend()) {
            if (required)
                problems << QStringLiteral("it has no table %1").arg(t.sqlName());
            return;
        }
        QList<StoredColumn> columns = found->columns;
        // The backup's rowid column is left out of the comparison with the definition's fields.
        columns.removeIf([](const StoredColumn& c) { return c.name == QLatin1String("rowid"); });
        QStringList differ;
        for (const QString& d : layoutDifferences(t, columns, [&engine](const FieldDef& f) { return engine.columnType(f); }))
            if (d.startsWith(QLatin1String("adding field ")))
                problems << QStringLiteral("the table %1 has no field %2").arg(t.sqlName(), d.mid(13));
            // A field beyond the definition (a newer Rotawell's) is no reason to refuse.
            else if (d.startsWith(QLatin1String("changing field ")))
                differ << d;
        // Differences other than missing or changed fields do not make the backup unusable.
        if (!differ.isEmpty())
            problems << QStringLiteral("the table %1 is laid out otherwise than Rotawell's: %2")
                            .arg(t.sqlName(), differ.join(QStringLiteral(", ")));
    };
    // Every table of tableDefinitions must be in the backup. A table from ownTableDefinitions may
    // be absent, but if it is present its layout must still match.
    for (const TableDef& t : tableDefinitions())
        check(t, true);
    for (const TableDef& t : ownTableDefinitions())
        check(t, false);
    return problems;
}

void restoreServerData(const QString& dataFolder, const QString& file)
{
    const QString connection = connectionText(dataFolder);
    // Another desk in the middle of a save holds the tables a while; one that holds them
    // longer ends the restore, with the data as it was, rather than leaving it waiting.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Any PGOPTIONS the user already has are kept, with a lock wait of 60 seconds (60000 ms)
    // added; trimmed() removes the leading space when there were none.
    env.insert(QStringLiteral("PGOPTIONS"),
               (env.value(QStringLiteral("PGOPTIONS")) + QStringLiteral(" -c lock_timeout=60000")).trimmed());
    // --clean with --if-exists drops the existing objects before recreating them, and
    // --single-transaction with --exit-on-error rolls back the whole load at the first error.
    const ToolRun run = runTool(QStringLiteral("pg_restore"),
                                {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                                 QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-password"),
                                 QStringLiteral("--dbname=") + connection, QStringLiteral("--"), QFileInfo(file).absoluteFilePath()},
                                env);
    if (run.code != 0) {
        qCWarning(lcDataFile).noquote() << "pg_restore failed:" << run.err;
        // A clash between server and tool versions is reported first, as for pg_dump.
        throwVersionMismatch(QStringLiteral("pg_restore"), run.err);
        throw ServerToolError(lastReason(QStringLiteral("pg_restore"), run.err), run.err);
    }
}

} // namespace rw
