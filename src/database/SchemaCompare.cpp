/*
 * Compares a stored table's columns and indexes with its definition and words each difference as
 * the table check reports it. Schema text is normalised before any comparison: double quotes go,
 * letters are lowercased and whitespace is collapsed. The layout check looks for missing, retyped
 * and extra fields first. Only when none are found does it tell a change of order from a change of
 * key and checks. Indexes are matched by stored name, ignoring case.
 */
#include "database/SchemaCompare.h"

#include <algorithm>

namespace rw {

// One pass, no regular expressions: every start compares every table's schema.
QString normalizedSchemaSql(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    bool pendingSpace = false;
    auto isPunct = [](QChar c) { return c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(','); };
    // Example: CREATE TABLE "A" ( x INT ,y ) becomes create table a(x int,y).
    for (const QChar c : sql) {
        if (c == QLatin1Char('"'))
            continue;
        if (c.isSpace()) {
            pendingSpace = true;
            continue;
        }
        // A run of spaces becomes one, and none is kept beside a bracket or comma.
        if (pendingSpace && !out.isEmpty() && !isPunct(c) && !isPunct(out.back()))
            out += QLatin1Char(' ');
        pendingSpace = false;
        out += c.toLower();
    }
    return out;
}

QString normalizedTableBody(const QString& sql)
{
    // Comparison starts at the first bracket, so the table's name and its quoting play no part;
    // text with no bracket is normalised whole.
    const int open = sql.indexOf(QLatin1Char('('));
    return open < 0 ? normalizedSchemaSql(sql) : normalizedSchemaSql(sql.mid(open));
}

QStringList layoutDifferences(const TableDef& def, const QList<StoredColumn>& have,
                              const std::function<QString(const FieldDef&)>& typeOf)
{
    // A caller's typeOf, when given, takes the place of declaredType for every field.
    const auto wanted = [&](const FieldDef& f) { return typeOf ? typeOf(f) : declaredType(f); };
    QStringList out;
    auto find = [&](const QString& name) -> const StoredColumn* {
        for (const auto& c : have)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };
    for (const FieldDef& f : def.fields) {
        const StoredColumn* c = find(f.name);
        if (!c)
            out << QStringLiteral("adding field %1").arg(f.name);
        else if (normalizedSchemaSql(c->type) != normalizedSchemaSql(wanted(f)))
            out << QStringLiteral("changing field %1 from %2 to %3").arg(f.name, c->type, wanted(f));
    }
    // Any stored column whose name has no field in the definition is reported as dropped.
    for (const StoredColumn& c : have)
        if (def.fieldIndex(c.name) < 0)
            out << QStringLiteral("dropping field %1").arg(c.name);
    // Reached only when every field exists with the same type. With the names in the same order,
    // what is left to differ is the key and the checks.
    if (out.isEmpty()) {
        bool sameOrder = have.size() == def.fields.size();
        for (int i = 0; sameOrder && i < have.size(); ++i)
            sameOrder = have[i].name.compare(def.fields[i].name, Qt::CaseInsensitive) == 0;
        out << (sameOrder ? QStringLiteral("changing the key and checks") : QStringLiteral("putting the fields in order"));
    }
    return out;
}

QList<WantedIndex> wantedIndexes(const TableDef& def)
{
    QList<WantedIndex> wanted;
    const QStringList sqls = createIndexSql(def);
    int i = 0;
    for (const IndexDef& ix : def.secondary)
        wanted << WantedIndex{storedIndexName(def, ix), ix.name, sqls.value(i++)};
    for (const LookupIndexDef& lk : def.lookups)
        wanted << WantedIndex{storedLookupIndexName(def, lk), storedLookupIndexName(def, lk), sqls.value(i++), true};
    return wanted;
}

QStringList indexDifferences(const TableDef& def, const QList<StoredIndex>& have)
{
    QStringList out;
    const QList<WantedIndex> wanted = wantedIndexes(def);
    const QStringList retired = retiredIndexNames(def);
    for (const StoredIndex& ix : have) {
        // An index the engine made for a key (empty sql), one on another table and a retired one
        // are never reported as dropped.
        if (ix.sql.isEmpty() || ix.table.compare(def.sqlName(), Qt::CaseInsensitive) != 0 ||
            retired.contains(ix.name, Qt::CaseInsensitive))
            continue;
        const bool isWanted = std::any_of(wanted.cbegin(), wanted.cend(), [&](const WantedIndex& w) {
            return w.stored.compare(ix.name, Qt::CaseInsensitive) == 0;
        });
        if (!isWanted)
            out << QStringLiteral("dropping index %1").arg(ix.name);
    }
    for (const WantedIndex& w : wanted) {
        const auto found = std::find_if(have.cbegin(), have.cend(), [&](const StoredIndex& ix) {
            return ix.name.compare(w.stored, Qt::CaseInsensitive) == 0;
        });
        if (found == have.cend()) {
            // A missing lookup is not reported; only defined indexes are.
            if (!w.lookup)
                out << QStringLiteral("creating index %1").arg(w.shown);
        }
        else if (found->table.compare(def.sqlName(), Qt::CaseInsensitive) != 0 ||
                 normalizedSchemaSql(found->sql) != normalizedSchemaSql(w.sql))
            out << QStringLiteral("rebuilding index %1").arg(w.shown);
    }
    return out;
}

} // namespace rw
