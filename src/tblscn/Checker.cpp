/*
 * Checks and mends the database file table by table before the program uses it, reporting each
 * step to a status callback that can stop the run. run() first looks at the file's header and at
 * any journal left beside it, replays an unfinished change after keeping what it will alter, then
 * opens the file and reads its schema. Each registered table is then created, probed, salvaged
 * from its readable rows or rebuilt to its definition, and its indexes are brought in line. A copy
 * of the file is saved before the first change and put back if a repair is declined. Pages
 * unlinked by repairs are reclaimed by a final VACUUM.
 */
#include "tblscn/Checker.h"

#include "tblscn/Definitions.h"
#include "tblscn/StatusText.h"

#include "database/Database.h"
#include "database/KeptPages.h"
#include "database/PrivateFiles.h"
#include "database/SchemaCompare.h"
#include "database/UnfinishedChange.h"
#include "database/WholeFileCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <memory>

namespace rw::tablescan {

namespace {


// Counts use English grouping whatever the user's locale, so 12345 shows as "12,345".
QString count(qint64 n) { return QLocale(QLocale::English).toString(n); }

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Compared as the restore's check of a backup compares.
QString normalized(const QString& sql) { return rw::normalizedSchemaSql(sql); }
QString tableBody(const QString& sql) { return rw::normalizedTableBody(sql); }

// Only the primary code, the low byte, is looked at, so an extended I/O read error counts as
// SQLITE_IOERR. Corrupt, not-a-database, I/O and format errors are damage; a constraint or busy
// error is not.
bool isDamage(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_FORMAT:
        return true;
    default:
        return false;
    }
}

// Busy (another connection holds the lock) and locked both mean the file is in use, not damaged.
bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Owns one prepared statement and finalizes it on destruction; copying is deleted so that
// finalizing happens once. A failed prepare leaves the handle null, and ok() is then false.
class Statement
{
public:
    Statement(sqlite3* db, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        m_rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_rc == SQLITE_OK && m_stmt; }
    int prepareRc() const { return m_rc; }
    sqlite3_stmt* get() const { return m_stmt; }
    int step() { return sqlite3_step(m_stmt); }
    QString text(int col) const
    {
        // Text is read with its byte length, so it is not cut at an embedded zero byte; a NULL
        // column gives a null QString.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
    }
    qint64 integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    void bindText(int i, const QString& v)
    {
        const QByteArray b = v.toUtf8();
        // SQLITE_TRANSIENT makes the engine copy the bytes, because b is gone once bindText
        // returns.
        sqlite3_bind_text(m_stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    void bindInt(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    // Bindings are cleared too, so a reused statement never runs with a value from the round
    // before.
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

// Lets the window repaint and take input during a long check; without an application object there
// is nothing to process.
void letWindowMessagesThrough()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

Checker::Checker(QString folder, TblScnStatusCallback callback, QList<Registration> tables, Define define)
    : m_folder(std::move(folder)), m_callback(callback), m_tables(std::move(tables)), m_define(std::move(define))
{
    // Only the path is worked out here; nothing is opened before run().
    m_path = QDir(m_folder).filePath(rw::databaseFileName());
}

// Closes a connection that run() or an exception left open.
Checker::~Checker() { close(); }

bool Checker::status(int code, const QString& action)
{
    // Without a callback every step goes on.
    if (!m_callback)
        return true;
    TblScnStatus s;
    std::memset(&s, 0, sizeof s);
    s.code = uint8_t(code);
    // total is the number of registered tables and number the 1-based table in hand; the rest of
    // the record stays zeroed.
    const int32_t total = int32_t(m_tables.size());
    std::memcpy(&s.total, &total, sizeof total);
    const int32_t number = m_number;
    std::memcpy(&s.number, &number, sizeof number);
    putStatusText(s.table, m_current);
    putStatusText(s.action, action);
    // A nonzero answer means go on.
    const bool goOn = m_callback(&s) != 0;
    letWindowMessagesThrough();
    return goOn;
}

void Checker::sendOrStop(int code, const QString& action)
{
    // A refusal ends the run through Stop, which run() catches.
    if (!status(code, action))
        throw Stop{};
}

QString Checker::run()
{
    // An empty error at the end means the run succeeded.
    QString error;
    bool stoppedEarly = false;
    try {
        sendOrStop(TBLSCN_START, QStringLiteral("starting the check"));
        prepare();
        for (int i = 0; i < m_tables.size(); ++i) {
            m_number = i + 1;
            m_current = m_tables[i].fileName;
            // Each registration becomes a definition only when its turn comes, and tables are
            // checked in registration order.
            const rw::TableDef def = m_define(m_tables[i]);
            checkTable(def);
        }
        // Compacting comes after every table, so pages unlinked by any repair are reclaimed in one
        // pass.
        compact();
        // Saves go through a write-ahead log (see rw::Database::connection); a file of the
        // older mode is switched here, where no other connection can be in the way.
        execRc(QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (const Stop&) {
        // A Stop after a declined repair becomes an error naming the table; any other Stop is the
        // user ending early, which is not an error.
        if (!m_declined.isEmpty())
            error = QStringLiteral("Table %1 is damaged and was not repaired.").arg(m_declined);
        else
            stoppedEarly = true;
    } catch (const Failure& f) {
        error = f.text;
    } catch (const EngineError& e) {
        error = failureText(e.rc, e.text);
    } catch (const std::exception& e) {
        error = QStringLiteral("The table check failed: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    // The connection is closed before the copy is renamed back over the file.
    close();
    if (!m_declined.isEmpty()) {
        // No to a repair: the file goes back to what it was before this run.
        try {
            putBackupBack();
        } catch (const Failure& f) {
            // A failure to put the copy back is added to the error already there.
            error += QLatin1Char(' ') + f.text;
        }
    }
    // The note goes once nothing is left to mend; a run that ended early leaves it.
    if (error.isEmpty() && !stoppedEarly && m_marked)
        rw::Database::clearDamageMark(m_folder);
    // The finish is always reported, with the error or "check finished"; its answer is ignored.
    status(TBLSCN_FINISH, error.isEmpty() ? QStringLiteral("check finished") : error);
    return error;
}

// The checks run in this order: busy or locked, unwritable, not a database, disk full, other
// damage, then anything else. An extended SQLITE_IOERR_READ (primary SQLITE_IOERR) therefore reads
// "is damaged", while SQLITE_FULL gets the disk message before the damage test.
QString Checker::failureText(int rc, const QString& text) const
{
    const int primary = rc & 0xff;
    if (isBusy(rc))
        return QStringLiteral("The database %1 is locked by another program. Close that program and start "
                              "Rotawell again.")
            .arg(native(m_path));
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN)
        return QStringLiteral("The database %1 cannot be written: %2").arg(native(m_path), text);
    if (primary == SQLITE_NOTADB)
        return QStringLiteral("The file %1 is not a database. It has been left unchanged; move it away or "
                              "restore the database from a backup.")
            .arg(native(m_path));
    if (primary == SQLITE_FULL)
        return QStringLiteral("The disk holding %1 is full.").arg(native(m_path));
    if (isDamage(rc))
        return QStringLiteral("The database %1 is damaged: %2").arg(native(m_path), text);
    return QStringLiteral("The database %1 could not be checked: %2").arg(native(m_path), text);
}

// Engine errors carry their code to run(), which turns it into text with failureText.
void Checker::failFromEngine(int rc, const QString& text) const { throw EngineError{rc, text}; }

// The engine's message goes to message when asked for, and the buffer it allocated is freed either
// way.
int Checker::execRc(const QString& sql, QString* message)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (message)
        *message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    return rc;
}

void Checker::exec(const QString& sql)
{
    QString message;
    const int rc = execRc(sql, &message);
    // The extended code is used so that failureText and isDamage see the detail; the plain code
    // stands in when the extended one is 0.
    if (rc != SQLITE_OK)
        failFromEngine(sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc, message);
}

void Checker::prepare()
{
    QFileInfo folder(m_folder);
    // A missing data folder is created owner-only; if that fails nothing else is tried.
    if (!folder.isDir() && !rw::makePrivateFolder(m_folder))
        throw Failure{QStringLiteral("The data folder %1 cannot be created.").arg(native(m_folder))};

    QFileInfo file(m_path);
    if (file.exists()) {
        // A path that exists but is not a regular file is reported as not a database.
        if (!file.isFile())
            failFromEngine(SQLITE_NOTADB, {});
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            throw Failure{QStringLiteral("The database %1 cannot be read: %2").arg(native(m_path), f.errorString())};
        // Only the 100-byte database header is read. An empty file is a new database and skips the
        // header checks.
        const QByteArray header = f.read(100);
        const qint64 size = f.size();
        f.close();
        if (size > 0) {
            // The header must begin with the SQLite format string, including its zero byte.
            if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
                failFromEngine(SQLITE_NOTADB, {});
            auto be32 = [&](int at) {
                return (quint32(uchar(header[at])) << 24) | (quint32(uchar(header[at + 1])) << 16) |
                       (quint32(uchar(header[at + 2])) << 8) | quint32(uchar(header[at + 3]));
            };
            // Bytes 16-17 hold the page size big-endian, where 1 stands for 65536.
            qint64 pageSize = (quint32(uchar(header[16])) << 8) | quint32(uchar(header[17]));
            if (pageSize == 1)
                pageSize = 65536;
            // Bytes 28-31 hold the page count, which the file format trusts only when it is
            // nonzero and the change counter at 24 equals the version-valid-for number at 92.
            const quint32 pages = be32(28);
            const bool headerSizeValid = pages != 0 && be32(24) == be32(92);
            // A page size under 512, or a size that is not a whole number of pages, sends every
            // table through the full check.
            if (pageSize < 512 || size % pageSize != 0)
                m_fullCheck = true;
            // With 4096-byte pages, a header of 10 pages and a 32768-byte file (8 pages), the file
            // is taken as truncated, m_headerSize is 40960, and backup() later grows the file to
            // that size.
            if (headerSizeValid && size < qint64(pages) * pageSize) {
                m_truncated = true;
                m_headerSize = qint64(pages) * pageSize;
                m_fullCheck = true;
            }
        }
        // The engine needs to write the file, and below that the folder, where it makes its
        // journal and log.
        if (::access(QFile::encodeName(m_path).constData(), W_OK) != 0)
            throw Failure{QStringLiteral("The database %1 is read-only: Rotawell cannot save its data there.")
                              .arg(native(m_path))};
        for (const char* suffix : {"-journal", "-wal"}) {
            QFileInfo left(m_path + QLatin1String(suffix));
            // A non-empty journal or write-ahead log means the last session stopped in the middle
            // of a change.
            if (left.exists() && left.size() > 0)
                m_uncleanStop = true;
        }
    }
    if (::access(QFile::encodeName(m_folder).constData(), W_OK | X_OK) != 0)
        throw Failure{QStringLiteral("The data folder %1 is read-only: Rotawell cannot save its data there.")
                          .arg(native(m_folder))};
    if (rw::Database::damageMarked(m_folder)) {
        // A mark left by an earlier session forces the full check and is remembered, so that a
        // finished run can clear it.
        m_marked = true;
        m_fullCheck = true;
    }
    // Opening the file for writing replays what was left beside it: what that changes
    // is kept first.
    if (m_uncleanStop)
        replayLeftovers();
    open();
    readSchema();
}

// Only what the replay changes is kept, so the start costs what the journal costs, not
// what the file does; the whole file is then checked beside the user's work. A rollback
// journal is checked at once (see rw::replayUnfinishedChange), and damage found sends
// every table through the full check.
void Checker::replayLeftovers()
{
    // While replaying, status reports name the database file rather than a table; the name is
    // cleared at the end.
    m_current = rw::databaseFileName();
    if (rw::KeptPages::leftover(m_folder) == QLatin1String("-journal"))
        sendOrStop(TBLSCN_VERIFY, QStringLiteral("checking every page after undoing an unfinished change"));
    rw::ReplayOutcome outcome;
    try {
        outcome = rw::replayUnfinishedChange(m_folder);
    } catch (const rw::DbError& e) {
        // When what the replay will change cannot be kept, the run stops before replaying, so the
        // file and its journal stay as they were.
        throw Failure{QStringLiteral("Rotawell could not keep what the unfinished change left beside the database "
                                     "%1 will change, so nothing was changed: %2")
                          .arg(native(m_path), e.text())};
    }
    // The kept name lets putBackupBack undo the replay if a repair is declined.
    m_kept = outcome.kept.name;
    if (!m_kept.isEmpty())
        sendOrStop(TBLSCN_VERIFY, QStringLiteral("kept the unfinished change left beside the database and the %1 "
                                                 "pages it changes as %2")
                                      .arg(count(outcome.kept.pages))
                                      .arg(rw::KeptPages::files(m_folder, m_kept).join(QStringLiteral(" and "))));
    if (!outcome.problems.isEmpty()) {
        // Problems found by the replay force a full check of every table.
        m_fullCheck = true;
        m_marked = true; // noted by the replay; gone once mended
    }
    m_current.clear();
}

void Checker::open()
{
    // A new database is made owner-only before the engine writes to it; its journal
    // takes the same mode.
    if (!rw::ensurePrivateFile(m_path))
        throw Failure{QStringLiteral("The database %1 cannot be created.").arg(native(m_path))};
    const QByteArray path = QFile::encodeName(m_path);
    // Opened read-write and created if absent.
    const int rc = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        // The engine may hand back a handle even when opening fails; close() releases it.
        close();
        throw Failure{QStringLiteral("The database %1 cannot be opened: %2").arg(native(m_path), text)};
    }
    // Extended codes let isDamage and failureText see, for example, SQLITE_IOERR_SHORT_READ, whose
    // low byte is still SQLITE_IOERR.
    sqlite3_extended_result_codes(m_db, 1);
    // A lock held by another program is waited on for up to two seconds before a statement reports
    // busy.
    sqlite3_busy_timeout(m_db, 2000);
    // A rebuild keeps its pages in memory until it commits, so that the connection reading
    // a damaged table beside it is never in the way of writing them out.
    exec(QStringLiteral("PRAGMA cache_spill = OFF"));
    // A file shorter than its header says can only be read with the header's size ignored.
    if (m_truncated)
        exec(QStringLiteral("PRAGMA writable_schema = ON"));
}

void Checker::close()
{
    // The handle is cleared after closing, so a second close does nothing.
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

void Checker::readSchema()
{
    // m_schema is rebuilt from sqlite_master after every transaction, rollback and reopen, so
    // findTable and indexesOf see the file as it stands. The pointers they return last only until
    // the next reread.
    m_schema.clear();
    Statement st(m_db, QStringLiteral("SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master"));
    int rc = st.prepareRc();
    if (st.ok()) {
        while ((rc = st.step()) == SQLITE_ROW)
            m_schema << SchemaRow{st.text(0), st.text(1), st.text(2), st.text(4), st.integer(3)};
    }
    // rc holds the prepare code if preparing failed, otherwise the last step's code; only
    // SQLITE_DONE means the whole list was read.
    if (rc == SQLITE_DONE)
        return;
    const int ext = sqlite3_extended_errcode(m_db);
    // Busy, not-a-database and read-only are reported through failureText. Damage to the list of
    // tables itself cannot be mended table by table, so it ends the run with nothing changed.
    if (isBusy(ext) || (ext & 0xff) == SQLITE_NOTADB || (ext & 0xff) == SQLITE_READONLY)
        failFromEngine(ext, QString::fromUtf8(sqlite3_errmsg(m_db)));
    if (isDamage(ext))
        throw Failure{QStringLiteral("The database %1 is damaged beyond repair: its list of tables cannot be "
                                     "read. It has been left unchanged; restore it from a backup.")
                          .arg(native(m_path))};
    failFromEngine(ext, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

const Checker::SchemaRow* Checker::findTable(const QString& name) const
{
    // Table names match without regard to case, as SQL names do.
    for (const auto& row : m_schema)
        if (row.type == QLatin1String("table") && row.name.compare(name, Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

QList<Checker::SchemaRow> Checker::indexesOf(const QString& table) const
{
    QList<SchemaRow> out;
    // The automatic index of a key is listed too; its sql is empty.
    for (const auto& row : m_schema)
        if (row.type == QLatin1String("index") && row.table.compare(table, Qt::CaseInsensitive) == 0)
            out << row;
    return out;
}

void Checker::checkTable(const rw::TableDef& def)
{
    const SchemaRow* existing = findTable(def.sqlName());
    // A table missing from the file is created with its indexes and needs nothing more.
    if (!existing) {
        sendOrStop(TBLSCN_CREATE, QStringLiteral("creating table"));
        createTable(def);
        return;
    }
    sendOrStop(TBLSCN_VERIFY, QStringLiteral("verifying table"));
    Damage damage = inspect(*existing);
    if (damage.found) {
        repair(def, damage);
        // A full repair rebuilds the table from its definition, so only an index-only repair goes
        // on to the comparison with the definition.
        if (!damage.indexOnly)
            return; // rebuilt from the definition with its indexes
    }
    try {
        if (!restructure(def))
            reconcileIndexes(def);
    } catch (const EngineError& e) {
        if (!isDamage(e.rc))
            throw;
        // Damage that the quick look did not reach: check the rest in full from here on.
        m_fullCheck = true;
        execRc(QStringLiteral("ROLLBACK")); // the failed step may have ended it already
        // The schema is read again, so the repair works from what stands after the rollback.
        readSchema();
        // Damage set up by hand, with the engine's text as summary; repair then treats the table
        // as the full check would have found it.
        Damage found;
        found.found = true;
        found.summary = e.text;
        repair(def, found);
    }
}

void Checker::inTransaction(const std::function<void()>& work)
{
    // BEGIN IMMEDIATE takes the write lock at once, so a busy file fails before any work is done.
    // On any exception the work is rolled back and the schema reread before rethrowing; on success
    // the schema is reread after the commit.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        execRc(QStringLiteral("ROLLBACK"));
        readSchema();
        throw;
    }
    readSchema();
}

void Checker::createTable(const rw::TableDef& def)
{
    // The table and its indexes are made in one transaction, so a failed index leaves no table
    // behind.
    inTransaction([&] {
        exec(rw::createTableSql(def));
        for (const QString& sql : rw::createIndexSql(def))
            exec(sql);
    });
}

Checker::Damage Checker::inspect(const SchemaRow& table)
{
    Damage d;
    const QString t = quotedIdentifier(table.name);
    // A probe answers false only when the engine reports damage. Busy throws, and other errors
    // count as healthy.
    auto probe = [&](const QString& sql) {
        Statement st(m_db, sql);
        if (!st.ok()) {
            const int ext = sqlite3_extended_errcode(m_db);
            if (isBusy(ext))
                failFromEngine(ext, QString::fromUtf8(sqlite3_errmsg(m_db)));
            return !isDamage(ext); // a probe the engine cannot plan tells nothing
        }
        // Two steps read the one row and then finish the statement, so an error after the row
        // still shows.
        for (int i = 0; i < 2; ++i) {
            const int rc = st.step();
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                const int ext = sqlite3_extended_errcode(m_db);
                if (isBusy(ext))
                    failFromEngine(ext, QString::fromUtf8(sqlite3_errmsg(m_db)));
                return !isDamage(ext);
            }
        }
        return true;
    };

    // The quick look reads the first and last rows by rowid without an index, then each index's
    // first entry, and stops at the first sign of damage.
    bool healthy = probe(QStringLiteral("SELECT * FROM %1 NOT INDEXED LIMIT 1").arg(t)) &&
                   probe(QStringLiteral("SELECT * FROM %1 NOT INDEXED ORDER BY rowid DESC LIMIT 1").arg(t));
    for (const SchemaRow& ix : indexesOf(table.name)) {
        if (!healthy)
            break;
        QStringList keys;
        QString firstColumn;
        Statement info(m_db, QStringLiteral("PRAGMA index_xinfo(%1)").arg(quotedIdentifier(ix.name)));
        while (info.ok() && info.step() == SQLITE_ROW) {
            // In index_xinfo, column 5 is 1 for key columns, column 2 is the column name (null for
            // the rowid or an expression) and column 4 is the collation.
            if (info.integer(5) == 1 && !info.isNull(2)) {
                if (keys.isEmpty())
                    firstColumn = quotedIdentifier(info.text(2));
                keys << quotedIdentifier(info.text(2)) + QStringLiteral(" COLLATE ") + quotedIdentifier(info.text(4));
            }
        }
        // An index whose keys are all expressions has no named column and is not probed.
        if (keys.isEmpty())
            continue;
        const QString order = keys.join(QStringLiteral(", "));
        // Ordering by the index's own keys and collations, with INDEXED BY, makes the engine walk
        // that index and read its first entry.
        healthy = probe(QStringLiteral("SELECT %1 FROM %2 INDEXED BY %3 ORDER BY %4 LIMIT 1")
                            .arg(firstColumn, t, quotedIdentifier(ix.name), order));
    }
    if (!healthy)
        m_fullCheck = true;
    // A table with no sign of damage, and no earlier reason for a full check, passes on the quick
    // look alone.
    if (!m_fullCheck)
        return d;

    sendOrStop(TBLSCN_VERIFY, QStringLiteral("checking every page of the table"));
    QStringList problems;
    {
        Statement st(m_db, QStringLiteral("PRAGMA integrity_check(%1)").arg(t));
        int rc = st.prepareRc();
        if (st.ok()) {
            while ((rc = st.step()) == SQLITE_ROW) {
                for (const QString& line : st.text(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                    // Lines reading "ok" and the header lines the engine starts with "***" are
                    // left out.
                    if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("***")))
                        problems << line.trimmed();
                }
            }
        }
        if (rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(m_db);
            if (isBusy(ext))
                failFromEngine(ext, QString::fromUtf8(sqlite3_errmsg(m_db)));
            // The engine may give up after reporting what it found; the report is what counts.
            if (problems.isEmpty())
                problems << QString::fromUtf8(sqlite3_errmsg(m_db));
        }
    }
    bool scanOk = true;
    {
        // A scan without indexes reads every row's contents; if it fails, the rows themselves are
        // damaged and the damage cannot be index-only.
        Statement st(m_db, QStringLiteral("SELECT * FROM %1 NOT INDEXED").arg(t));
        int rc = st.prepareRc();
        if (st.ok()) {
            while ((rc = st.step()) == SQLITE_ROW) {
            }
        }
        if (rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(m_db);
            if (isBusy(ext))
                failFromEngine(ext, QString::fromUtf8(sqlite3_errmsg(m_db)));
            scanOk = false;
            problems << QStringLiteral("rows cannot be read: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
    }
    if (problems.isEmpty())
        return d;

    d.found = true;
    d.summary = problems.first();
    // An index is named in the engine's text, or its root page is.
    const QList<SchemaRow> indexes = indexesOf(table.name);
    // pageRef matches lines that begin "Tree 5", "Page 5" or "On tree page 5"; indexRef takes the
    // name after "in index" at the end of a line.
    static const QRegularExpression pageRef(QStringLiteral("^(?:Tree|Page|On tree page) (\\d+)"));
    static const QRegularExpression indexRef(QStringLiteral("in index (\\S+)$"));
    // Index-only holds only if the row scan succeeded and every problem line ties to a known
    // index. "wrong # of entries in index ix_a" names ix_a, so a report made only of such lines
    // rebuilds ix_a alone.
    bool allIndexes = scanOk;
    QSet<QString> named;
    for (const QString& p : std::as_const(problems)) {
        bool matched = false;
        // This test comes before indexRef, which would also match the line. Left unmatched, a
        // repeated key never counts as index-only.
        if (p.startsWith(QLatin1String("non-unique entry in index"))) {
            // A key held twice: the rows themselves read well; the table is rebuilt
            // from them, keeping the first row of each key.
            d.repeatedKeys = true;
        } else if (auto m = indexRef.match(p); m.hasMatch()) {
            for (const auto& ix : indexes)
                if (ix.name.compare(m.captured(1), Qt::CaseInsensitive) == 0) {
                    named.insert(ix.name);
                    matched = true;
                }
        } else if (auto m2 = pageRef.match(p); m2.hasMatch()) {
            const qint64 page = m2.captured(1).toLongLong();
            for (const auto& ix : indexes)
                if (ix.rootPage == page) {
                    named.insert(ix.name);
                    matched = true;
                }
        }
        allIndexes = allIndexes && matched;
    }
    // An index-only repair also needs at least one index named.
    d.indexOnly = allIndexes && !named.isEmpty();
    d.indexes = QStringList(named.begin(), named.end());
    return d;
}

void Checker::repair(const rw::TableDef& def, const Damage& damage)
{
    QString summary = damage.summary;
    // A summary over 160 characters is cut to 157 and given "...".
    if (summary.size() > 160)
        summary = summary.left(157) + QStringLiteral("...");
    // A no records the table's base name and stops; run() then puts the copy back.
    if (!status(TBLSCN_FIX, QStringLiteral("found damage: %1").arg(summary))) {
        m_declined = baseNameOf(m_current);
        throw Stop{};
    }
    // The copy is made before anything changes.
    backup(TBLSCN_REDO);
    if (damage.indexOnly && !damage.repeatedKeys) {
        // A damaged index of ours is built again from its definition; any other one is
        // dropped (it would go as an extra index anyway), never run from the file's text.
        const QList<Wanted> wanted = wantedIndexes(def);
        for (const QString& name : damage.indexes) {
            const Wanted* w = nullptr;
            for (const Wanted& candidate : wanted)
                if (candidate.stored.compare(name, Qt::CaseInsensitive) == 0)
                    w = &candidate;
            sendOrStop(TBLSCN_REDO, w ? QStringLiteral("rebuilding index %1").arg(w->shown)
                                      : QStringLiteral("dropping index %1").arg(name));
            rebuildIndex(name, w ? w->sql : QString());
        }
        sendOrStop(TBLSCN_REDO, QStringLiteral("kept every row; the copy made before the repair is %1").arg(m_backupName));
        return;
    }
    // Repeated keys always go to a full rebuild, even when only indexes were named.
    sendOrStop(TBLSCN_REDO, damage.repeatedKeys ? QStringLiteral("keeping the first row of each key")
                                                : QStringLiteral("salvaging the readable rows"));
    // Salvage reads rows one by one through a separate connection.
    const Kept k = rebuildTable(def, true);
    sendOrStop(TBLSCN_REDO, QStringLiteral("salvaged ") + keptText(k));
}

// What a rebuild kept, and where what it did not keep can still be found.
QString Checker::keptText(const Kept& k) const
{
    // A negative total means no count could be read. Kept 98 of 100 with 2 repeated reads "98 of
    // 100 rows; left out and kept in the copy …: 2 rows whose key another row has".
    QString text = k.total >= 0 ? QStringLiteral("%1 of %2 rows").arg(count(k.kept), count(k.total))
                                : QStringLiteral("%1 rows").arg(count(k.kept));
    QStringList notKept;
    if (k.repeated > 0)
        notKept << (k.repeated == 1 ? QStringLiteral("1 row whose key another row has")
                                    : QStringLiteral("%1 rows whose key another row has").arg(count(k.repeated)));
    if (k.refused > 0)
        notKept << (k.refused == 1 ? QStringLiteral("1 row the table's rules refuse")
                                   : QStringLiteral("%1 rows the table's rules refuse").arg(count(k.refused)));
    if (notKept.isEmpty())
        return text + QStringLiteral("; the copy made before the repair is %1").arg(m_backupName);
    return text + QStringLiteral("; left out and kept in the copy %1: %2").arg(m_backupName, notKept.join(QStringLiteral(", ")));
}

QString Checker::baseNameOf(const QString& fileName) { return rw::baseTableName(fileName); }

void Checker::rebuildIndex(const QString& index, const QString& createSql)
{
    // In one transaction our own index is unlinked and made again; an empty createSql only drops
    // it.
    inTransaction([&] {
        // Only unlinked: freeing the pages of a damaged tree fails (see rebuildTable).
        unlink(QStringLiteral("type = 'index' AND name = ?1 COLLATE NOCASE"), index);
        if (!createSql.isEmpty())
            exec(createSql);
    });
}

// Removes schema entries without freeing their pages, for trees too damaged to be freed.
// The pages are given back when the database is compacted at the end of the run.
void Checker::unlink(const QString& sqlFilter, const QString& name)
{
    // The schema version is read first so that it can be set one higher after the edit.
    qint64 version = 0;
    {
        Statement st(m_db, QStringLiteral("PRAGMA schema_version"));
        if (st.ok() && st.step() == SQLITE_ROW)
            version = st.integer(0);
    }
    // writable_schema lets sqlite_master be edited directly.
    exec(QStringLiteral("PRAGMA writable_schema = ON"));
    {
        Statement del(m_db, QStringLiteral("DELETE FROM sqlite_master WHERE ") + sqlFilter);
        if (!del.ok())
            failFromEngine(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
        del.bindText(1, name);
        if (del.step() != SQLITE_DONE)
            failFromEngine(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    // A truncated file keeps writable_schema on, because open() turned it on to read past the
    // header's size.
    if (!m_truncated)
        exec(QStringLiteral("PRAGMA writable_schema = OFF"));
    // A new schema version makes the engine read the changed schema.
    exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
    // Reading sqlite_master once makes the connection load the changed schema now, inside the
    // transaction.
    exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // compact() then runs VACUUM at the end of the run.
    m_leaked = true;
}

QStringList Checker::columnsOf(const QString& table)
{
    QStringList out;
    // table_xinfo lists hidden columns too, with the name in column 1; an unreadable table gives
    // an empty list.
    Statement st(m_db, QStringLiteral("PRAGMA table_xinfo(%1)").arg(quotedIdentifier(table)));
    while (st.ok() && st.step() == SQLITE_ROW)
        out << st.text(1);
    return out;
}

qint64 Checker::countRows(const QString& table)
{
    Statement st(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(quotedIdentifier(table)));
    if (!st.ok() || st.step() != SQLITE_ROW)
        failFromEngine(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
    return st.integer(0);
}

Checker::Kept Checker::rebuildTable(const rw::TableDef& def, bool salvage)
{
    const SchemaRow* existing = findTable(def.sqlName());
    const QString oldName = existing ? existing->name : def.sqlName();
    // The new table is built beside the old one and renamed once the old one is gone.
    const QString temp = def.sqlName() + QStringLiteral("__rebuild");
    Kept result;

    // How many rows there were: the largest count the table or any readable index gives.
    if (salvage) {
        QStringList sources{QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(quotedIdentifier(oldName))};
        for (const SchemaRow& ix : indexesOf(oldName))
            sources << QStringLiteral("SELECT count(*) FROM %1 INDEXED BY %2").arg(quotedIdentifier(oldName), quotedIdentifier(ix.name));
        for (const QString& sql : sources) {
            Statement st(m_db, sql);
            if (st.ok() && st.step() == SQLITE_ROW)
                result.total = std::max(result.total, st.integer(0));
        }
    }

    // Only columns that both the definition and the old table have are copied, in the definition's
    // order and spelling. The others get the new table's defaults, and old columns the definition
    // lacks are left behind.
    QStringList common;
    const QStringList old = columnsOf(oldName);
    for (const rw::FieldDef& f : def.fields)
        for (const QString& c : old)
            if (c.compare(f.name, Qt::CaseInsensitive) == 0)
                common << f.name;

    // Primary fields hold 1-based field numbers. The key counts as autoincrement only when it is a
    // single field of AutoInc type.
    const bool autoIncKey = def.primary.fields.size() == 1 &&
                            def.fields[def.primary.fields.first() - 1].type == rw::FieldType::AutoInc;
    inTransaction([&] {
        // A table left over from an earlier failed rebuild is dropped first.
        exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quotedIdentifier(temp)));
        exec(rw::createTableSql(def, temp));
        QStringList cols;
        for (const QString& c : common)
            cols << quotedIdentifier(c);
        if (salvage) {
            result.kept = salvageRows(oldName, common, temp, &result);
        } else {
            result.total = countRows(oldName);
            if (!common.isEmpty())
                exec(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) SELECT %2 FROM %3")
                         .arg(quotedIdentifier(temp), cols.join(QStringLiteral(", ")), quotedIdentifier(oldName)));
            result.kept = countRows(temp);
        }
        // The total is raised to kept, so the text never reports more rows kept than there were.
        if (result.total >= 0 && result.total < result.kept)
            result.total = result.kept;

        // The sequence is read before the old table goes, because dropping or unlinking it loses
        // its sqlite_sequence row.
        qint64 sequence = -1;
        {
            Statement st(m_db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE"));
            if (st.ok()) {
                st.bindText(1, oldName);
                if (st.step() == SQLITE_ROW)
                    sequence = st.integer(0);
            }
        }
        // A damaged tree cannot be freed page by page (and a failed attempt leaves the
        // connection unable to go on), so it is only unlinked.
        if (!salvage) {
            exec(QStringLiteral("DROP TABLE %1").arg(quotedIdentifier(oldName)));
        } else {
            // The old table and its indexes are unlinked by tbl_name, and its sequence row is
            // removed by hand because unlinking leaves it.
            unlink(QStringLiteral("tbl_name = ?1 COLLATE NOCASE"), oldName);
            Statement del(m_db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE"));
            if (del.ok()) {
                del.bindText(1, oldName);
                del.step();
            }
        }
        exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quotedIdentifier(temp), quotedIdentifier(def.sqlName())));
        for (const QString& sql : rw::createIndexSql(def))
            exec(sql);
        // Keys handed out before stay used, so references to deleted rows never meet new ones.
        if (autoIncKey && sequence >= 0) {
            const QString key = quotedIdentifier(def.fields[def.primary.fields.first() - 1].name);
            Statement st(m_db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE"));
            if (!st.ok())
                failFromEngine(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
            st.bindText(1, def.sqlName());
            st.step();
            // With an old sequence of 500 and a highest remaining key of 480, the sequence is set
            // to 500, so the next new row gets 501.
            Statement ins(m_db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES "
                                               "(?1, max(?2, coalesce((SELECT max(%1) FROM %2), 0)))")
                                    .arg(key, quotedIdentifier(def.sqlName())));
            if (!ins.ok())
                failFromEngine(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
            ins.bindText(1, def.sqlName());
            ins.bindInt(2, sequence);
            if (ins.step() != SQLITE_DONE)
                failFromEngine(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
    });
    return result;
}

// Reads every row it can in rowid order. Where a page cannot be read, it looks for the
// first rowid after it whose page can, first in growing steps, then by halving.
qint64 Checker::salvageRows(const QString& table, const QStringList& columns, const QString& target, Kept* counts)
{
    QStringList cols;
    for (const QString& c : columns)
        cols << quotedIdentifier(c);
    // colList begins with ", " so that it can follow "rowid" in the read statement; it is empty
    // when no column is shared.
    const QString colList = cols.isEmpty() ? QString() : QStringLiteral(", ") + cols.join(QStringLiteral(", "));
    // The damaged table is read through a connection of its own: once the engine meets
    // damage inside a write transaction it refuses every further write in it.
    sqlite3* reader = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    // The reader is opened read-only; it only reads the damaged table.
    if (sqlite3_open_v2(path.constData(), &reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString text = reader ? QString::fromUtf8(sqlite3_errmsg(reader)) : QString();
        sqlite3_close(reader);
        throw Failure{QStringLiteral("The database %1 cannot be opened: %2").arg(native(m_path), text)};
    }
    sqlite3_busy_timeout(reader, 2000);
    // The guard closes the reader whether salvageWith returns or throws.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> readerGuard(reader, &sqlite3_close);
    return salvageWith(reader, table, colList, columns, target, counts);
}

qint64 Checker::salvageWith(sqlite3* reader, const QString& table, const QString& colList, const QStringList& columns,
                            const QString& target, Kept* counts)
{
    QStringList cols, marks;
    for (const QString& c : columns) {
        cols << quotedIdentifier(c);
        marks << QStringLiteral("?");
    }
    Statement read(reader, QStringLiteral("SELECT rowid%1 FROM %2 NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid")
                             .arg(colList, quotedIdentifier(table)));
    Statement probe(reader,
                    QStringLiteral("SELECT rowid FROM %1 NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid LIMIT 1").arg(quotedIdentifier(table)));
    // A row the new table refuses ends only its own statement; it is counted, not kept.
    Statement write(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quotedIdentifier(target), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    // If any needed statement cannot be planned, nothing is salvaged and 0 is returned. With no
    // shared columns, rows are only walked.
    if (!read.ok() || !probe.ok() || (!columns.isEmpty() && !write.ok()))
        return 0;

    constexpr qint64 maxRowid = std::numeric_limits<qint64>::max();
    // 0: a row at or after `from` is readable (its rowid in *found, or none); 1: unreadable
    auto probeAt = [&](qint64 from, qint64* found, bool* any) {
        probe.reset();
        probe.bindInt(1, from);
        const int rc = probe.step();
        *any = rc == SQLITE_ROW;
        if (*any)
            *found = probe.integer(0);
        // true when the probe read a row or found none; false when it failed at that rowid.
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    };

    qint64 kept = 0;
    // Reading starts at the smallest rowid, so negative rowids are included.
    qint64 next = std::numeric_limits<qint64>::min();
    int sinceEvents = 0;
    for (;;) {
        read.reset();
        read.bindInt(1, next);
        int rc;
        while ((rc = read.step()) == SQLITE_ROW) {
            const qint64 rowid = read.integer(0);
            if (!columns.isEmpty()) {
                write.reset();
                for (int i = 0; i < columns.size(); ++i)
                    sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i + 1));
                const int written = write.step();
                if (written == SQLITE_DONE) {
                    ++kept;
                } else {
                    const int ext = sqlite3_extended_errcode(m_db);
                    // Only constraint failures are counted and skipped; any other write error ends
                    // the rebuild.
                    if ((ext & 0xff) != SQLITE_CONSTRAINT)
                        failFromEngine(ext, QString::fromUtf8(sqlite3_errmsg(m_db)));
                    // A primary key or unique failure counts as a repeated key; NOT NULL, CHECK
                    // and the like count as refused.
                    if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE)
                        ++counts->repeated;
                    else
                        ++counts->refused;
                }
            }
            // The event loop runs once every 5000 rows.
            if (++sinceEvents == 5000) {
                sinceEvents = 0;
                letWindowMessagesThrough();
            }
            // The largest rowid ends the read here, because rowid + 1 would overflow.
            if (rowid == maxRowid)
                return kept;
            next = rowid + 1;
        }
        if (rc == SQLITE_DONE)
            return kept;
        if (isBusy(sqlite3_extended_errcode(reader)))
            failFromEngine(sqlite3_extended_errcode(reader), QString::fromUtf8(sqlite3_errmsg(reader)));
        // A probe from the rowid where reading failed tells whether only that row's contents are
        // bad, with the tree still leading past it, or the tree cannot be walked from there.
        read.reset();
        qint64 found = 0;
        bool any = false;
        if (probeAt(next, &found, &any)) {
            if (!any)
                return kept;
            // The tree leads to this row but its contents cannot be read: leave it behind.
            if (found == maxRowid)
                return kept;
            next = found + 1;
            continue;
        }
        // If reading fails at 100 and the probe fails too, the growing steps try 101, 103, 107,
        // 115. If 115 reads, halving tries 111, 113 and 114 between the last bad start and 115,
        // and reading resumes at the first one that works.
        qint64 step = 1;
        qint64 bad = next;
        qint64 good = 0;
        bool foundGood = false;
        while (!foundGood) {
            // Without room for another step before the largest rowid, the salvage ends.
            if (bad > maxRowid - step)
                return kept; // nothing readable after the damage
            const qint64 at = bad + step;
            if (probeAt(at, &found, &any)) {
                // An empty probe on the first step means nothing follows the damage. After larger
                // steps an empty probe still counts as good, and the halving looks below it for
                // rows.
                if (!any && step == 1)
                    return kept;
                good = at;
                foundGood = true;
            } else {
                bad = at;
                // Doubling is capped at the largest rowid so that the step cannot overflow.
                step = step > maxRowid / 2 ? maxRowid : step * 2;
            }
        }
        while (good - bad > 1) {
            const qint64 mid = bad + (good - bad) / 2;
            if (probeAt(mid, &found, &any))
                good = mid;
            else
                bad = mid;
        }
        next = good;
    }
}

QStringList Checker::describeDifferences(const rw::TableDef& def, const QString& table)
{
    QList<rw::StoredColumn> have;
    // The column names (1) and declared types (2) go to layoutDifferences, which words the changes
    // for the status report.
    Statement st(m_db, QStringLiteral("PRAGMA table_xinfo(%1)").arg(quotedIdentifier(table)));
    while (st.ok() && st.step() == SQLITE_ROW)
        have << rw::StoredColumn{st.text(1), st.text(2)};
    return rw::layoutDifferences(def, have);
}

bool Checker::restructure(const rw::TableDef& def)
{
    const SchemaRow* existing = findTable(def.sqlName());
    // The tables are compared by normalized body, so a change of formatting alone rebuilds
    // nothing.
    if (!existing || tableBody(existing->sql) == tableBody(rw::createTableSql(def)))
        return false;
    const QStringList differences = describeDifferences(def, existing->name);
    // A copy is made, and each difference is reported, before the rebuild without salvage.
    backup(TBLSCN_MODIFY);
    for (const QString& d : differences)
        sendOrStop(TBLSCN_MODIFY, d);
    sendOrStop(TBLSCN_REDO, QStringLiteral("rebuilding the table"));
    const Kept k = rebuildTable(def, false);
    if (k.kept < k.total)
        sendOrStop(TBLSCN_REDO, QStringLiteral("kept %1 of %2 rows; the others are in the copy %3")
                                    .arg(count(k.kept), count(k.total), m_backupName));
    else
        sendOrStop(TBLSCN_REDO, QStringLiteral("kept %1 of %2 rows").arg(count(k.kept), count(k.total)));
    // true means the rebuild also made the indexes, so checkTable does not reconcile them.
    return true;
}

QList<Checker::Wanted> Checker::wantedIndexes(const rw::TableDef& def)
{
    QList<Wanted> wanted;
    // Copies the library's list into the checker's own type.
    for (const rw::WantedIndex& w : rw::wantedIndexes(def))
        wanted << Wanted{w.stored, w.shown, w.sql};
    return wanted;
}

void Checker::reconcileIndexes(const rw::TableDef& def)
{
    const QList<Wanted> wanted = wantedIndexes(def);

    auto isWanted = [&](const QString& name) {
        for (const auto& w : wanted)
            if (w.stored.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Every change other than retiring an index makes the copy first and runs in its own
    // transaction.
    auto change = [&](const QString& action, const QStringList& statements) {
        backup(TBLSCN_MODIFY);
        sendOrStop(TBLSCN_MODIFY, action);
        inTransaction([&] {
            for (const QString& sql : statements)
                exec(sql);
        });
    };

    const QStringList retired = rw::retiredIndexNames(def);
    for (const SchemaRow& ix : indexesOf(def.sqlName())) {
        // Automatic key indexes and wanted indexes are left to the second pass.
        if (ix.sql.isEmpty() || isWanted(ix.name))
            continue; // the key's own index has no text
        const QString drop = QStringLiteral("DROP INDEX %1").arg(quotedIdentifier(ix.name));
        if (retired.contains(ix.name, Qt::CaseInsensitive)) {
            // One of our own that the program no longer needs: it holds nothing its table
            // does not, so it goes without a copy of the file first.
            sendOrStop(TBLSCN_MODIFY, QStringLiteral("dropping index %1").arg(ix.name));
            inTransaction([&] { exec(drop); });
            continue;
        }
        // An index the program does not know is dropped only after the copy is made.
        change(QStringLiteral("dropping index %1").arg(ix.name), {drop});
    }
    for (const Wanted& w : wanted) {
        const SchemaRow* have = nullptr;
        // The whole schema is searched, not only this table's indexes, because index names are
        // shared across the file.
        for (const SchemaRow& row : m_schema)
            if (row.type == QLatin1String("index") && row.name.compare(w.stored, Qt::CaseInsensitive) == 0)
                have = &row;
        if (!have)
            change(QStringLiteral("creating index %1").arg(w.shown), {w.sql});
        else if (have->table.compare(def.sqlName(), Qt::CaseInsensitive) != 0 ||
                 normalized(have->sql) != normalized(w.sql))
            change(QStringLiteral("rebuilding index %1").arg(w.shown),
                   {QStringLiteral("DROP INDEX %1").arg(quotedIdentifier(have->name)), w.sql});
    }
}

// A name for the run's copy that is free, with the places beside it for a journal.
QString Checker::freeBackupName() const
{
    // The name is the database's base name and a time stamp to the second. If the copy, or its
    // journal, log or -pages file, exists under that name, -2, -3 and so on go before ".sqlite".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString base = rw::baseTableName(rw::databaseFileName());
    const QDir folder(m_folder);
    auto taken = [&](const QString& name) {
        for (const char* suffix : {"", "-journal", "-wal", "-pages"})
            if (QFileInfo::exists(folder.filePath(name + QLatin1String(suffix))))
                return true;
        return false;
    };
    QString name = QStringLiteral("%1-%2.sqlite").arg(base, stamp);
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1-%2-%3.sqlite").arg(base, stamp).arg(n);
    return name;
}

void Checker::backup(int code)
{
    // The copy is made once per run; a truncated file comes back here until it has been resized.
    if (!m_backupName.isEmpty() && !m_truncated)
        return;
    // No connection may be open while another handle on the file is opened and closed:
    // closing it would drop the engine's locks.
    close();
    QString made;
    if (m_backupName.isEmpty()) {
        const QString name = freeBackupName();
        const QString dest = QDir(m_folder).filePath(name);
        QString why;
        if (!rw::copyPrivateFile(m_path, dest, &why))
            throw Failure{QStringLiteral("Rotawell could not save a copy of the database before changing it, so "
                                         "nothing was changed: %1: %2")
                              .arg(native(dest), why)};
        m_backupName = made = name;
    }
    if (m_truncated) {
        // The missing pages read as empty from now on, so the damaged trees can be salvaged.
        QFile f(m_path);
        if (!f.resize(m_headerSize))
            throw Failure{QStringLiteral("The database %1 cannot be written: %2").arg(native(m_path), f.errorString())};
        m_truncated = false;
    }
    // The connection is opened again and the schema reread, because close() dropped both.
    open();
    readSchema();
    // The copy is announced only by the call that made it.
    if (!made.isEmpty())
        sendOrStop(code, QStringLiteral("saved a copy of the database as %1").arg(made));
}

// Puts the file back as it was before the run: the copy made before the first change,
// then, when an unfinished change was replayed, the kept pages and the journal.
void Checker::putBackupBack()
{
    close();
    const QDir folder(m_folder);
    if (!m_backupName.isEmpty()) {
        const QByteArray from = QFile::encodeName(folder.filePath(m_backupName));
        // The rename puts the copy in the database's place; no connection is open at this point.
        if (::rename(from.constData(), QFile::encodeName(m_path).constData()) != 0)
            throw Failure{QStringLiteral("The database could not be put back as it was; the copy %1 holds it.")
                              .arg(native(folder.filePath(m_backupName)))};
        m_backupName.clear();
    }
    if (m_kept.isEmpty())
        return;
    try {
        // The kept pages and journal are restored, then their files are removed and the whole-file
        // check forgets them.
        rw::KeptPages::putBack(m_folder, m_kept);
    } catch (const rw::DbError& e) {
        throw Failure{QStringLiteral("The database could not be put back as it was before the unfinished change was "
                                     "undone; %1 hold it: %2")
                          .arg(rw::KeptPages::files(m_folder, m_kept).join(QStringLiteral(" and ")), e.text())};
    }
    rw::KeptPages::remove(m_folder, m_kept);
    rw::WholeFileCheck::forgetKeptBeforeReplay(m_folder);
    m_kept.clear();
}

void Checker::compact()
{
    // VACUUM rewrites the file and gives back the pages that repairs unlinked; it runs only when
    // an unlink happened.
    if (!m_leaked)
        return;
    sendOrStop(TBLSCN_REDO, QStringLiteral("compacting the database"));
    exec(QStringLiteral("VACUUM"));
    m_leaked = false;
}

} // namespace rw::tablescan
