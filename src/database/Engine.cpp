#include "database/Engine.h"

#include "database/Database.h"
#include "database/DbError.h"
#include "database/TableDefs.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace rw {

qint64 Engine::insertedRowid(QSqlQuery& q) const { return q.lastInsertId().toLongLong(); }

namespace {

bool autoIncKey(const TableDef& t)
{
    return t.primary.fields.size() == 1 && t.fields[t.primary.fields.first() - 1].type == FieldType::AutoInc;
}

// Whether a catalog statement with one parameter finds a row. Throws DbError.
bool anyRow(const QSqlDatabase& db, const QString& sql, const QString& value)
{
    // Asked at every open of a table: prepared once per connection.
    QSqlQuery& q = Database::statement(db, sql);
    q.bindValue(0, value);
    if (!q.exec())
        throw engineError(db, q.lastError());
    const bool found = q.next();
    const QSqlError error = q.lastError();
    q.finish();
    if (error.isValid())
        throw engineError(db, error);
    return found;
}

class SqliteEngine final : public Engine
{
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    bool isServer() const override { return false; }
    QString statementText(const QString& sql) const override { return sql; }
    QString sameValueOperator() const override { return QStringLiteral("IS"); }
    QStringList createTableSql(const TableDef& t, const QString& sqlName) const override
    {
        return {rw::createTableSql(t, sqlName)};
    }
    QStringList createIndexSql(const TableDef& t) const override { return rw::createIndexSql(t); }
    QString columnType(const FieldDef& f) const override { return declaredType(f); }
    bool hasTable(const QSqlDatabase& db, const QString& sqlName) const override
    {
        return anyRow(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                      sqlName);
    }
};

// Names on the server are kept in lower case: a quoted name is folded as a bare one is.
// "C", the byte-order collation, is the server's name and no name of Rotawell's.
QString foldQuotedNames(const QString& sql)
{
    QString out = sql;
    const QString byteOrder = QStringLiteral("\"C\"");
    bool inString = false, inName = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (inString) {
            inString = c != QLatin1Char('\'');
        } else if (inName) {
            if (c == QLatin1Char('"'))
                inName = false;
            else
                out[i] = c.toLower();
        } else if (c == QLatin1Char('\'')) {
            inString = true;
        } else if (c == QLatin1Char('"')) {
            if (QStringView(out).mid(i, 3) == byteOrder)
                i += 2;
            else
                inName = true;
        }
    }
    return out;
}

// One operand of a comparison: a (qualified, perhaps quoted) name, a parameter or a text.
const QString kOperand = QStringLiteral(R"((?:(?:"[^"]*"|\w+)(?:\.(?:"[^"]*"|\w+))?|:\w+|\?|'[^']*'))");

QString caseless(const QString& operand) { return QStringLiteral("lower(") + operand + QStringLiteral(" COLLATE \"C\")"); }

// SQLite's NOCASE folds A to Z and compares bytes; lower() under the "C" collation
// folds the same letters only, and "C" compares bytes.
QString withoutNocase(const QString& sql)
{
    static const QRegularExpression comparison(
        QStringLiteral("(%1)\\s*(=|<>|!=|>=|<=|>|<)\\s*(%1)\\s+COLLATE\\s+NOCASE\\b").arg(kOperand),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression single(QStringLiteral("(%1)\\s+COLLATE\\s+NOCASE\\b").arg(kOperand),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = comparison.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        out += sql.mid(from, m.capturedStart() - from);
        out += caseless(m.captured(1)) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') + caseless(m.captured(3));
        from = m.capturedEnd();
    }
    out += sql.mid(from);
    QString result;
    from = 0;
    for (auto it = single.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        result += out.mid(from, m.capturedStart() - from) + caseless(m.captured(1));
        from = m.capturedEnd();
    }
    return result + out.mid(from);
}

// SQLite orders NULL before every value: each ORDER BY term that does not say otherwise
// is told so. Terms end at a comma, a closing bracket or a clause of their own.
QString nullsAsSqlite(const QString& sql)
{
    static const QRegularExpression orderBy(QStringLiteral(R"(\border\s+by\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression clauseEnd(QStringLiteral(R"(^\s*\b(limit|offset|union|for|fetch|window)\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hasNulls(QStringLiteral(R"(\bnulls\s+(first|last)\s*$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression descending(QStringLiteral(R"(\bdesc\s*$)"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    auto endTerm = [&](qsizetype termStart, qsizetype at) {
        QString term = sql.mid(termStart, at - termStart);
        QString core = term;
        QString space;
        while (!core.isEmpty() && core.back().isSpace()) {
            space.prepend(core.back());
            core.chop(1);
        }
        if (!core.trimmed().isEmpty() && !hasNulls.match(core).hasMatch())
            core += descending.match(core).hasMatch() ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        out += core + space;
    };
    for (auto it = orderBy.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() < from)
            continue;
        out += sql.mid(from, m.capturedEnd() - from);
        qsizetype i = m.capturedEnd(), termStart = i;
        int depth = 0;
        bool inString = false;
        for (; i < sql.size(); ++i) {
            const QChar c = sql.at(i);
            if (inString) {
                inString = c != QLatin1Char('\'');
                continue;
            }
            if (c == QLatin1Char('\'')) {
                inString = true;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                if (depth-- == 0)
                    break;
            } else if (depth == 0 && c == QLatin1Char(',')) {
                endTerm(termStart, i);
                out += c;
                termStart = i + 1;
            } else if (depth == 0 && (c == QLatin1Char(';') ||
                                      (c.isSpace() && clauseEnd.match(QStringView(sql).mid(i)).hasMatch()))) {
                break;
            }
        }
        endTerm(termStart, i);
        from = i;
    }
    return out + sql.mid(from);
}

// Two more of SQLite's own spellings: a unary + that keeps SQLite off an index (the server
// plans for itself), json_each over a parameter holding a JSON list of texts, and
// group_concat with its separator, and a CROSS JOIN with a condition.
QString withoutSqliteSpellings(const QString& sql)
{
    static const QRegularExpression unaryPlus(QStringLiteral(R"(((?:\(|\b(?:and|or|where|on|not)\s+)\s*)\+(?=[A-Za-z_"]))"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jsonEach(QStringLiteral(R"(\bjson_each\s*\(\s*(:\w+|\?)\s*\))"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(unaryPlus, QStringLiteral("\\1"));
    out.replace(jsonEach, QStringLiteral("json_array_elements_text(CAST(\\1 AS json))"));
    static const QRegularExpression groupConcat(QStringLiteral(R"(\bgroup_concat\s*\()"),
                                                QRegularExpression::CaseInsensitiveOption);
    out.replace(groupConcat, QStringLiteral("string_agg("));
    // SQLite's CROSS JOIN with a condition fixes the order of the join; the server plans it.
    static const QRegularExpression crossJoinOn(QStringLiteral(R"(\bcross\s+join\s+((?:"[^"]*"|\w+)(?:\s+(?:as\s+)?(?!on\b)\w+)?)\s+on\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
    out.replace(crossJoinOn, QStringLiteral("JOIN \\1 ON"));
    return out;
}

QString serverType(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::Date:
    case FieldType::Time: return QStringLiteral("text");
    case FieldType::Number:
    case FieldType::Money: return QStringLiteral("double precision");
    case FieldType::Graphic: return QStringLiteral("bytea");
    case FieldType::LongInt:
    case FieldType::Logical:
    case FieldType::AutoInc: return QStringLiteral("integer");
    }
    return QStringLiteral("text");
}

class ServerEngine final : public Engine
{
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    bool isServer() const override { return true; }
    QString statementText(const QString& sql) const override
    {
        return withoutNocase(nullsAsSqlite(withoutSqliteSpellings(foldQuotedNames(sql))));
    }
    QString orderTerm(const QString& expr, bool ascending, bool nullable) const override
    {
        return expr + (ascending ? QString() : QStringLiteral(" DESC")) +
               (ascending == nullable ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
    }

    QStringList createTableSql(const TableDef& t, const QString& sqlName) const override
    {
        QStringList cols;
        const bool autoKey = autoIncKey(t);
        QString key;
        for (int i = 0; i < t.fields.size(); ++i) {
            const FieldDef& f = t.fields[i];
            const int no = i + 1;
            QString col = quotedIdentifier(f.name) + QLatin1Char(' ') + serverType(f);
            if (serverType(f) == QLatin1String("text"))
                col += QStringLiteral(" COLLATE \"C\"");
            if (autoKey && no == t.primary.fields.first()) {
                key = quotedIdentifier(f.name);
                col += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
            } else {
                if (t.isRequired(no)) {
                    col += QStringLiteral(" NOT NULL");
                    if (isAlphaKeyType(f.type))
                        col += QStringLiteral(" CHECK (") + quotedIdentifier(f.name) + QStringLiteral(" <> '')");
                }
                const QVariant def = t.defaultFor(no);
                if (def.isValid())
                    col += QStringLiteral(" DEFAULT ") +
                           (def.typeId() == QMetaType::Bool ? QString::number(def.toBool() ? 1 : 0) : def.toString());
            }
            cols << col;
        }
        // The row identity: the auto-increment key itself, or a number of its own.
        cols << (autoKey ? QStringLiteral("rowid bigint GENERATED ALWAYS AS (") + key + QStringLiteral(") STORED UNIQUE")
                         : QStringLiteral("rowid bigint GENERATED BY DEFAULT AS IDENTITY UNIQUE"));
        if (!autoKey) {
            QStringList keys;
            for (int no : t.primary.fields)
                keys << quotedIdentifier(t.fields[no - 1].name);
            cols << QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        const QString name = sqlName.isEmpty() ? t.sqlName() : sqlName;
        return {statementText(QStringLiteral("CREATE TABLE ") + quotedIdentifier(name) + QStringLiteral(" (\n  ") +
                              cols.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)"))};
    }

    QString columnType(const FieldDef& f) const override { return serverType(f); }

    QStringList createIndexSql(const TableDef& t) const override
    {
        QStringList out;
        const QString table = quotedIdentifier(t.sqlName());
        // Keys in the order the record model walks them: folded alpha keys, then rowid.
        for (const auto& ix : t.secondary) {
            QStringList keys;
            for (int no : ix.fields) {
                const FieldDef& f = t.fields[no - 1];
                keys << (isAlphaKeyType(f.type) ? caseless(quotedIdentifier(f.name)) : quotedIdentifier(f.name)) +
                            QStringLiteral(" NULLS FIRST");
            }
            keys << QStringLiteral("rowid");
            out << statementText(QStringLiteral("CREATE INDEX ") + quotedIdentifier(storedIndexName(t, ix)) +
                                 QStringLiteral(" ON ") + table + QStringLiteral(" (") +
                                 keys.join(QStringLiteral(", ")) + QLatin1Char(')'));
        }
        for (const auto& lk : t.lookups) {
            QStringList keys;
            for (const auto& c : lk.columns)
                keys << quotedIdentifier(c);
            out << statementText(QStringLiteral("CREATE INDEX ") + quotedIdentifier(storedLookupIndexName(t, lk)) +
                                 QStringLiteral(" ON ") + table + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) +
                                 QLatin1Char(')') + (lk.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + lk.where));
        }
        return out;
    }

    QStringList prepareDatabaseSql() const override
    {
        // SQLite's date(d, modifier) for the modifiers Rotawell writes ('+1 day'): NULL for a
        // text that is no date, as SQLite gives, so that such a row can still be stored.
        // Catching the error takes a subtransaction, which no parallel worker may start:
        // the function is kept out of parallel plans and parallel index builds.
        return {QStringLiteral("CREATE OR REPLACE FUNCTION date(text, text) RETURNS text LANGUAGE plpgsql IMMUTABLE "
                               "STRICT PARALLEL UNSAFE AS $$ BEGIN RETURN to_char(($1)::date + ($2)::interval, "
                               "'YYYY-MM-DD'); EXCEPTION WHEN data_exception THEN RETURN NULL; END $$"),
                // For statements written by hand on the server (Rotawell's own are folded
                // as above): equal without regard to case.
                QStringLiteral("DO $$ BEGIN CREATE COLLATION IF NOT EXISTS nocase (provider = icu, "
                               "locale = 'und-u-ks-level2', deterministic = false); "
                               "EXCEPTION WHEN OTHERS THEN NULL; END $$")};
    }

    bool hasTable(const QSqlDatabase& db, const QString& sqlName) const override
    {
        return anyRow(db,
                      QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND "
                                     "tablename = ?"),
                      sqlName.toLower());
    }

    QString returningRowid() const override { return QStringLiteral(" RETURNING rowid"); }
    qint64 insertedRowid(QSqlQuery& q) const override { return q.next() ? q.value(0).toLongLong() : -1; }
    QString sameValueOperator() const override { return QStringLiteral("IS NOT DISTINCT FROM"); }
    bool connectionLost(const QSqlDatabase& db) const override
    {
        // libpq marks its connection bad once a call found the server gone.
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        // Qt names the type by libpq's struct (pg_conn*) or its typedef (PGconn*).
        if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
            return false;
        const PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
        return conn && PQstatus(conn) == CONNECTION_BAD;
    }

    QStringList afterKeysGiven(const TableDef& t) const override
    {
        if (!autoIncKey(t))
            return {QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'rowid'), "
                                   "coalesce(max(rowid), 0) + 1, false) FROM %1")
                        .arg(quotedIdentifier(t.sqlName().toLower()))};
        const QString key = t.fields[t.primary.fields.first() - 1].name.toLower();
        return {QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), coalesce(max(%3), 0) + 1, false) FROM %1")
                    .arg(quotedIdentifier(t.sqlName().toLower()), key, quotedIdentifier(key))};
    }
};

} // namespace

const Engine& sqliteEngine()
{
    static const SqliteEngine engine;
    return engine;
}

const Engine& serverEngine()
{
    static const ServerEngine engine;
    return engine;
}

const Engine& engineOf(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? serverEngine() : sqliteEngine();
}

} // namespace rw
