#include "datafile/core/ParadoxImport.h"

#include "database/Database.h"
#include "datafile/core/DataBackups.h"
#include "database/Dataset.h"
#include "database/DbError.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QScopeGuard>

#include <algorithm>

#include <sqlite3.h>

namespace rw::paradox {

namespace {

// Fields a row cannot be written without: those the definition requires and those of
// the key.
QList<int> neededFields(const TableDef& def)
{
    QList<int> out;
    for (int no = 1; no <= def.fields.size(); ++no)
        if (def.isRequired(no) || def.primary.fields.contains(no))
            out << no - 1;
    return out;
}

QString insertSql(const TableDef& def)
{
    QStringList names, marks;
    for (const FieldDef& f : def.fields) {
        names << quotedIdentifier(f.name);
        marks << QStringLiteral("?");
    }
    // A row whose key is already written is skipped and counted, not an error.
    return QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
        .arg(quotedIdentifier(def.sqlName()), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

void run(QSqlQuery& q, const QSqlDatabase& db, const QString& sql)
{
    if (!q.exec(sql))
        throw engineError(db, q.lastError());
}

// The table's indexes that only speed up reading (not those that keep keys unique, which
// the import needs to find a repeated key): name and statement as the file holds them.
QList<std::pair<QString, QString>> readingIndexes(const QSqlDatabase& db, const TableDef& def)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT m.name, m.sql FROM sqlite_master m WHERE m.type = 'index' AND m.sql IS NOT NULL "
                             "AND m.tbl_name = ? COLLATE NOCASE AND NOT EXISTS (SELECT 1 FROM pragma_index_list(m.tbl_name) l "
                             "WHERE l.name = m.name AND l.\"unique\")"));
    q.addBindValue(def.sqlName());
    if (!q.exec())
        throw engineError(db, q.lastError());
    QList<std::pair<QString, QString>> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

struct Cancelled
{
};

// A table that could not be read to its end: nothing of the import is kept.
struct Unread
{
    QString why;
};

// Why the memos and pictures a table keeps in its .MB file come across empty, if they do.
QString memoNote(const ParadoxTable& table)
{
    switch (table.memoState()) {
    case protocol::MemoState::NotNeeded:
    case protocol::MemoState::Readable: return {};
    case protocol::MemoState::Missing: return QObject::tr("its .MB file is missing");
    case protocol::MemoState::Unreadable: return QObject::tr("its .MB file cannot be read: %1").arg(table.memoReason());
    case protocol::MemoState::Foreign:
        return QObject::tr("its .MB file holds other memos than its rows point to (it belongs to another table), so it is not read");
    }
    return {};
}

// "row 3 (ApptID V3)": the row's place in the table and its key, for the report's list.
QString rowName(const TableDef& def, const DecodedRow& row)
{
    QStringList key;
    for (int no : def.primary.fields) {
        const QVariant& v = row.values.value(no - 1);
        if (v.isNull())
            continue;
        QString text = v.toString();
        for (QChar& c : text)
            if (c.unicode() < 0x20)
                c = QLatin1Char('?');
        key << def.fields[no - 1].name + QLatin1Char(' ') + (text.size() > 40 ? text.left(37) + QStringLiteral("...") : text);
    }
    const QString place = QObject::tr("row %1").arg(row.number);
    return key.isEmpty() ? place : place + QStringLiteral(" (") + key.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString emptiedText(EmptiedField why)
{
    switch (why) {
    case EmptiedField::MemoFileMissing: return QObject::tr("kept in the missing .MB file");
    case EmptiedField::MemoFileDamaged: return QObject::tr("cannot be read whole from the .MB file");
    case EmptiedField::MemoFileForeign: return QObject::tr("kept in a .MB file of another table");
    case EmptiedField::NotText: return QObject::tr("holds characters that are no text");
    case EmptiedField::NotABitmap: return QObject::tr("is no bitmap");
    case EmptiedField::OutOfRange: return QObject::tr("is a date or time no calendar or clock has");
    }
    return {};
}

constexpr int kMostListed = 25;

void list(TableReport& r, const QString& line)
{
    if (r.listed.size() < kMostListed)
        r.listed << line;
    else
        ++r.unlisted;
}

// The rows are written through the engine itself on the connection's own handle (so in
// its transaction): Qt's binding of every value costs several times what the engine's
// write of the row does.
class RowInserter
{
public:
    RowInserter(const QSqlDatabase& db, const QString& sql) : m_db(db)
    {
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_handle = *static_cast<sqlite3* const*>(handle.constData());
        if (!m_handle)
            throw DbError(QObject::tr("The data file is not open"));
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    ~RowInserter() { sqlite3_finalize(m_statement); }
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    // False when the engine ignored the row (its key is already there).
    bool insert(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            const int at = i + 1;
            int rc;
            if (v.isNull()) {
                rc = sqlite3_bind_null(m_statement, at);
            } else {
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::Bool: rc = sqlite3_bind_int64(m_statement, at, v.toLongLong()); break;
                case QMetaType::Double: rc = sqlite3_bind_double(m_statement, at, v.toDouble()); break;
                case QMetaType::QByteArray: {
                    // The bytes stay held until the row is written, so the engine need not copy them.
                    QByteArray& bytes = held(i) = v.toByteArray();
                    rc = sqlite3_bind_blob64(m_statement, at, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_STATIC);
                    break;
                }
                default: {
                    // The file's own encoding, so the engine need not translate the text.
                    QByteArray& text = held(i) = v.toString().toUtf8();
                    rc = sqlite3_bind_text(m_statement, at, text.constData(), int(text.size()), SQLITE_STATIC);
                    break;
                }
                }
            }
            if (rc != SQLITE_OK)
                fail();
        }
        const int rc = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        if (rc != SQLITE_DONE)
            fail();
        return sqlite3_changes(m_handle) > 0;
    }

private:
    [[noreturn]] void fail()
    {
        throw engineError(m_db, QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(m_handle)), QSqlError::StatementError,
                                          QString::number(sqlite3_extended_errcode(m_handle))));
    }
    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
    QByteArray& held(int column)
    {
        if (m_held.size() <= column)
            m_held.resize(column + 1);
        return m_held[column];
    }

    sqlite3_stmt* m_statement = nullptr;
    QList<QByteArray> m_held; // what the bound values point into, until the next row
};

} // namespace

QList<FoundTable> findTables(const QString& folder, const std::function<bool()>& waiting)
{
    const QDir dir(folder);
    QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    auto fileNamed = [&files](const QString& wanted) -> QString {
        // The name as Rotawell spells it wins over other spellings of it.
        if (files.contains(wanted))
            return wanted;
        for (const QString& f : std::as_const(files))
            if (f.compare(wanted, Qt::CaseInsensitive) == 0)
                return f;
        return {};
    };
    QList<FoundTable> out;
    for (const TableDef& def : tableDefinitions()) {
        FoundTable t;
        t.definition = &def;
        const QString db = fileNamed(def.sqlName() + QStringLiteral(".db"));
        if (db.isEmpty()) {
            t.reason = QObject::tr("not in the folder");
            out << t;
            continue;
        }
        t.dbPath = dir.filePath(db);
        const QString mb = fileNamed(QFileInfo(db).completeBaseName() + QStringLiteral(".mb"));
        if (!mb.isEmpty())
            t.mbPath = dir.filePath(mb);
        out << t;
    }

    // One reader looks at every table there is; after a table that stopped it (a crash,
    // the time limit), a new one looks at those after it.
    std::unique_ptr<ParadoxReader> reader;
    for (int i = 0; i < out.size(); ++i) {
        FoundTable& t = out[i];
        if (t.dbPath.isEmpty())
            continue;
        if (!reader || reader->stopped()) {
            QList<ParadoxReader::Files> files;
            for (int j = i; j < out.size(); ++j)
                if (!out[j].dbPath.isEmpty())
                    files.append({out[j].dbPath, out[j].mbPath});
            reader = std::make_unique<ParadoxReader>(ParadoxReader::Mode::Probe, files);
            reader->setWaiting(waiting);
        }
        ParadoxTable table(*t.definition);
        QString why;
        const bool readable = table.take(*reader, &why);
        t.notes = table.notes();
        if (!readable) {
            t.state = FoundTable::State::Unreadable;
            t.reason = why;
        } else if (const QString difference = table.layoutDifference(); !difference.isEmpty()) {
            t.state = FoundTable::State::OtherLayout;
            t.reason = difference;
            t.rows = table.rowCount();
        } else {
            t.state = FoundTable::State::Ready;
            t.rows = table.rowCount();
            t.memoNote = memoNote(table);
            for (const DamagedBlock& b : table.damagedBlocks())
                t.notes << QObject::tr("%1: its rows are not read").arg(b.why);
        }
    }
    return out;
}

bool anyReady(const QList<FoundTable>& tables)
{
    return std::any_of(tables.cbegin(), tables.cend(),
                       [](const FoundTable& t) { return t.state == FoundTable::State::Ready; });
}

bool holdsData(const QString& dataFolder)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    for (const TableDef& def : tableDefinitions()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        run(q, db, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quotedIdentifier(def.sqlName())));
        if (q.next())
            return true;
    }
    return false;
}

QString backupPathFor(const QString& dataFolder)
{
    const QDir dir(dataFolder);
    const QString stem = QStringLiteral("rotawell-before-import-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".sqlite"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(stem + QStringLiteral("-%1.sqlite").arg(n));
    return path;
}

ImportReport importTables(const QString& dataFolder, const QList<FoundTable>& tables,
                          const ProgressCallback& progress)
{
    ImportReport report;
    qint64 total = 0;
    for (const FoundTable& t : tables) {
        TableReport r;
        r.fileName = t.definition->fileName;
        r.state = t.state;
        r.reason = t.reason;
        report.tables << r;
        if (t.state == FoundTable::State::Ready)
            total += t.rows;
    }

    report.backupPath = backupPathFor(dataFolder);
    try {
        backupDatabase(dataFolder, report.backupPath);
    } catch (const DbError& e) {
        report.failure = QObject::tr("The data file could not be backed up: %1").arg(e.text());
        report.backupPath.clear();
        return report;
    }
    keepNewestCopies(dataFolder, QStringLiteral("rotawell-before-import-"), kKeptDataCopies, report.backupPath);

    qint64 done = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    auto tell = [&](int table, bool now) {
        if (!progress || (!now && sinceProgress.elapsed() < 40))
            return;
        sinceProgress.restart();
        if (!progress({table, tables[table].definition->fileName, done, total}))
            throw Cancelled();
    };

    int current = 0; // the table being imported
    QSqlDatabase db;
    try {
        db = Database::connection(dataFolder);
    } catch (const DbError& e) {
        report.failure = e.text();
        return report;
    }
    // A million visits and their links outgrow the page cache the program keeps; a larger
    // one for the import spares the engine writing pages out and reading them back.
    QSqlQuery cache(db);
    const int cacheSize = cache.exec(QStringLiteral("PRAGMA cache_size")) && cache.next() ? cache.value(0).toInt() : 0;
    cache.finish();
    if (cacheSize != 0)
        cache.exec(QStringLiteral("PRAGMA cache_size = -262144"));
    const auto restoreCache = qScopeGuard([&] {
        if (cacheSize != 0)
            cache.exec(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize));
    });

    // One reader reads every table to be imported, in order. The window is kept painting,
    // and Cancel heard, while it is waited for.
    QList<ParadoxReader::Files> files;
    for (const FoundTable& t : tables)
        if (t.state == FoundTable::State::Ready)
            files.append({t.dbPath, t.mbPath});
    ParadoxReader reader(ParadoxReader::Mode::Rows, files);
    reader.setWaiting([&] {
        tell(current, false);
        return true;
    });

    try {
        Transaction transaction(dataFolder);
        {
            QSqlQuery q(db);
            // What the data file held is replaced as a whole, numbering of new rows included;
            // so are the invoice lines, which belong to the invoices replaced.
            for (const TableDef& def : allTableDefinitions())
                run(q, db, QStringLiteral("DELETE FROM %1").arg(quotedIdentifier(def.sqlName())));
            q.prepare(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"));
            for (const TableDef& def : allTableDefinitions()) {
                q.addBindValue(def.sqlName());
                if (!q.exec())
                    throw engineError(db, q.lastError());
            }
        }
        for (int i = 0; i < tables.size(); ++i) {
            const FoundTable& found = tables[i];
            TableReport& r = report.tables[i];
            if (found.state != FoundTable::State::Ready)
                continue;
            current = i;
            const TableDef& def = *found.definition;
            tell(i, true);
            ParadoxTable source(def);
            QString why;
            if (!source.take(reader, &why)) {
                if (reader.cancelled())
                    throw Cancelled();
                throw Unread{why};
            }
            // The folder may have changed since it was looked at.
            if (const QString difference = source.layoutDifference(); !difference.isEmpty())
                throw Unread{difference};
            r.notes = source.notes();
            if (const QString note = memoNote(source); !note.isEmpty())
                r.notes << note;
            for (const DamagedBlock& b : source.damagedBlocks()) {
                ++r.damagedBlocks;
                r.notes << QObject::tr("%1: its rows are not read").arg(b.why);
            }

            // The table's reading indexes are built once, sorted, after its rows are in:
            // far quicker than keeping each up to date row by row. The statements are the
            // file's own, so the table check finds them as they were; a cancel or a failure
            // rolls their dropping back with everything else.
            const QList<std::pair<QString, QString>> rebuilt = readingIndexes(db, def);
            {
                QSqlQuery q(db);
                for (const auto& index : std::as_const(rebuilt))
                    run(q, db, QStringLiteral("DROP INDEX %1").arg(quotedIdentifier(index.first)));
            }
            RowInserter insert(db, insertSql(def));
            const QList<int> needed = neededFields(def);
            // An empty field that has a default gets it, as a new row of the program would.
            QList<std::pair<int, QVariant>> defaults;
            for (int no = 1; no <= def.fields.size(); ++no)
                if (const QVariant v = def.defaultFor(no); v.isValid())
                    defaults.append({no - 1, Dataset::toStorage(v)});
            const qint64 before = done;
            DecodedRow row;
            for (;;) {
                const ParadoxTable::Next next = source.next(row, &why);
                if (next == ParadoxTable::Next::Cancelled)
                    throw Cancelled();
                if (next == ParadoxTable::Next::Failed)
                    throw Unread{why};
                if (next == ParadoxTable::Next::End)
                    break;
                if ((row.number & 255) == 0)
                    tell(i, false);
                ++done;
                ++r.read;
                QVariantList& values = row.values;
                switch (row.refusal) {
                case RowRefusal::None: break;
                case RowRefusal::ImpossibleValue: ++r.impossibleValue; break;
                case RowRefusal::KeyOutOfRange: ++r.keyOutOfRange; break;
                case RowRefusal::BadPeriod: ++r.badPeriod; break;
                }
                if (row.refusal != RowRefusal::None) {
                    list(r, QObject::tr("%1: refused, %2").arg(rowName(def, row), row.refusalText));
                    continue;
                }
                if (std::any_of(needed.cbegin(), needed.cend(), [&values](int f) { return values[f].isNull(); })) {
                    ++r.emptyRequired;
                    continue;
                }
                for (const auto& [f, v] : std::as_const(defaults))
                    if (values[f].isNull())
                        values[f] = v;
                if (!insert.insert(values)) {
                    ++r.repeatedKey;
                    continue;
                }
                ++r.written;
                for (const EmptiedValue& e : std::as_const(row.emptied)) {
                    switch (e.why) {
                    case EmptiedField::MemoFileMissing: ++r.memoMissing; continue; // said once, in the notes
                    case EmptiedField::MemoFileForeign: ++r.memoForeign; continue;
                    case EmptiedField::MemoFileDamaged: ++r.memoDamaged; break;
                    case EmptiedField::NotText: ++r.notText; break;
                    case EmptiedField::NotABitmap: ++r.notBitmap; break;
                    case EmptiedField::OutOfRange: ++r.outOfRange; break;
                    }
                    list(r, QObject::tr("%1: %2 %3, left empty").arg(rowName(def, row), def.fields[e.field].name, emptiedText(e.why)));
                }
            }
            // The progress counts the rows the table was found to hold.
            done = before + std::max<qint64>(found.rows, r.read);
            {
                QSqlQuery q(db);
                for (const auto& index : std::as_const(rebuilt))
                    run(q, db, index.second);
            }
            tell(i, true);
        }
        transaction.commit();
        report.written = true;
    } catch (const Cancelled&) {
        // Rolled back as the transaction went; the copy of an unchanged file is no use.
        report.cancelled = true;
        QFile::remove(report.backupPath);
        report.backupPath.clear();
    } catch (const Unread& e) {
        report.failure = QObject::tr("%1 could not be read: %2").arg(report.tables[current].fileName, e.why);
        QFile::remove(report.backupPath);
        report.backupPath.clear();
    } catch (const DbError& e) {
        report.failure = e.text();
    }
    return report;
}

} // namespace rw::paradox
