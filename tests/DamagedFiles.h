#pragma once
// Damage made on purpose in a database file: whole pages overwritten, found by walking
// the engine's b-tree pages.
#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace rwtest {

inline QByteArray fileBytes(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline int pageSize(const QString& file)
{
    const QByteArray h = fileBytes(file).left(100);
    const int size = (uchar(h[16]) << 8) | uchar(h[17]);
    return size == 1 ? 65536 : size;
}

// Fills the page with bytes that are no valid page of any kind.
inline void overwritePage(const QString& file, qint64 page)
{
    const int size = pageSize(file);
    QFile f(file);
    f.open(QIODevice::ReadWrite);
    f.seek((page - 1) * size);
    f.write(QByteArray(size, char(0xA5)));
}

// The child pages of an interior b-tree page in key order, the right-most last; none
// for a leaf.
inline QList<qint64> childPages(const QString& file, qint64 page)
{
    const int size = pageSize(file);
    const QByteArray p = fileBytes(file).mid((page - 1) * size, size);
    QList<qint64> out;
    if (p.size() < 12 || (uchar(p[0]) != 0x05 && uchar(p[0]) != 0x02))
        return out;
    auto be32 = [&](int at) {
        return (qint64(uchar(p[at])) << 24) | (uchar(p[at + 1]) << 16) | (uchar(p[at + 2]) << 8) | uchar(p[at + 3]);
    };
    const int cells = (uchar(p[3]) << 8) | uchar(p[4]);
    for (int i = 0; i < cells; ++i) {
        const int cell = (uchar(p[12 + 2 * i]) << 8) | uchar(p[13 + 2 * i]);
        out << be32(cell);
    }
    out << be32(8);
    return out;
}

// The leftmost child of an interior b-tree page; 0 for a leaf.
inline qint64 leftmostChild(const QString& file, qint64 page)
{
    const QList<qint64> children = childPages(file, page);
    return children.isEmpty() ? 0 : children.first();
}

// The root page of a table or index, read through a connection of its own.
inline qint64 rootPage(const QString& file, const QString& name)
{
    const QString connection = QStringLiteral("rootpage-reader");
    qint64 page = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ? COLLATE NOCASE"));
            q.addBindValue(name);
            if (q.exec() && q.next())
                page = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return page;
}

// Gives the table a second row with the key of its first row, as a tool that writes the
// file behind the engine's back could: the rows are built in a scratch table with a plain
// index on the key and then swapped in for the table and its unique key index, root page
// for root page. The table's key must be kept in the index SQLite makes for it
// (sqlite_autoindex_<table>_1). The copy differs from its original by `change`, an
// assignment such as "ClientName = 'copy'". False when any step fails.
inline bool duplicateFirstKey(const QString& file, const QString& table, const QString& keyColumn,
                              const QString& change)
{
    const QString connection = QStringLiteral("duplicate-key-maker");
    const QString keyIndex = QStringLiteral("sqlite_autoindex_%1_1").arg(table);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        auto run = [&](const QString& sql) { ok = ok && q.exec(sql); };
        auto root = [&](const QString& name) {
            return ok && q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(name)) &&
                           q.next()
                       ? q.value(0).toLongLong()
                       : 0;
        };
        run(QStringLiteral("CREATE TABLE scratch AS SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        run(QStringLiteral("INSERT INTO scratch SELECT * FROM scratch WHERE rowid = (SELECT min(rowid) FROM scratch)"));
        run(QStringLiteral("UPDATE scratch SET %1 WHERE rowid = (SELECT max(rowid) FROM scratch)").arg(change));
        run(QStringLiteral("CREATE INDEX scratch_key ON scratch (\"%1\")").arg(keyColumn));
        const qint64 tableRoot = root(table), keyRoot = root(keyIndex), scratchRoot = root(QStringLiteral("scratch")),
                     scratchKeyRoot = root(QStringLiteral("scratch_key"));
        const qint64 version = ok && q.exec(QStringLiteral("PRAGMA schema_version")) && q.next() ? q.value(0).toLongLong() : 0;
        run(QStringLiteral("PRAGMA writable_schema = ON"));
        run(QStringLiteral("UPDATE sqlite_master SET rootpage = CASE name WHEN '%1' THEN %2 WHEN 'scratch' THEN %3 "
                           "WHEN '%4' THEN %5 WHEN 'scratch_key' THEN %6 END "
                           "WHERE name IN ('%1', 'scratch', '%4', 'scratch_key')")
                .arg(table).arg(scratchRoot).arg(tableRoot).arg(keyIndex).arg(scratchKeyRoot).arg(keyRoot));
        run(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
        run(QStringLiteral("PRAGMA writable_schema = OFF"));
        q = QSqlQuery();
        db.close();
        // The old trees now belong to the scratch table, and go with it.
        ok = ok && db.open();
        QSqlQuery drop(db);
        ok = ok && drop.exec(QStringLiteral("DROP TABLE scratch"));
        drop = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace rwtest
