// The start-up table check when the agency's data lives on a server: the tables are
// compared with their definitions through the server's catalog, and what is missing
// (a table, a field, an index) is made as the check on the file makes it, through the
// server's engine. The steps that look after a data file (its pages, journals and
// repairs) belong to the server there and are not run.
//
// What the server holds beyond the definitions (a field or index of a newer Rotawell on
// another desk) is left alone: several desks share these tables.
#include "dataui/CheckTables.h"
#include "tblscn/StatusText.h"

#include "database/Database.h"
#include "database/DbError.h"
#include "database/Engine.h"
#include "database/SchemaCompare.h"
#include "database/TableDefs.h"
#include "database/Log.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <cstring>

namespace rw {

namespace {

struct Stop
{
};

class ServerCheck
{
public:
    ServerCheck(QString folder, TblScnStatusCallback callback)
        : m_folder(std::move(folder)), m_callback(callback), m_service(Database::serverOf(m_folder).service)
    {
    }

    QString run()
    {
        QString error;
        try {
            send(TBLSCN_START, QStringLiteral("starting the check"));
            send(TBLSCN_VERIFY, serverCheckSkipLine(m_service));
            qCInfo(lcDatabase).noquote() << "the tables are checked on the server" << m_service;
            m_db = Database::connection(m_folder);
            prepare();
            const QList<TableDef>& defs = allTableDefinitions();
            m_total = int(defs.size());
            for (int i = 0; i < defs.size(); ++i) {
                m_number = i + 1;
                m_current = defs[i].fileName;
                checkTable(defs[i]);
            }
        } catch (const Stop&) {
        } catch (const DbError& e) {
            error = QStringLiteral("The data on the server %1 could not be checked: %2").arg(m_service, e.text());
        }
        status(TBLSCN_FINISH, error.isEmpty() ? QStringLiteral("check finished") : error);
        return error;
    }

private:
    bool status(int code, const QString& action)
    {
        if (!m_callback)
            return true;
        TblScnStatus s;
        std::memset(&s, 0, sizeof s);
        s.code = uint8_t(code);
        const int32_t total = m_total;
        std::memcpy(&s.total, &total, sizeof total);
        const int32_t number = m_number;
        std::memcpy(&s.number, &number, sizeof number);
        putStatusText(s.table, m_current);
        putStatusText(s.action, action);
        const bool goOn = m_callback(&s) != 0;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        return goOn;
    }

    void send(int code, const QString& action)
    {
        if (!status(code, action))
            throw Stop{};
    }

    void run(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            throw engineError(m_db, q.lastError());
    }

    // The statements of a change, all or none.
    void inTransaction(const QStringList& statements)
    {
        Transaction t(m_folder);
        for (const QString& sql : statements)
            run(sql);
        t.commit();
    }

    // The rows of a catalog query with one bound value.
    QList<QStringList> rows(const QString& sql, const QString& value, int columns)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        q.prepare(sql);
        q.addBindValue(value);
        if (!q.exec())
            throw engineError(m_db, q.lastError());
        QList<QStringList> out;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row << q.value(c).toString();
            out << row;
        }
        return out;
    }

    // What a database needs before the tables are made in it (the date function) is made
    // when it is not there; a desk whose role may not replace it still starts.
    void prepare()
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT to_regprocedure('date(text, text)') IS NOT NULL")))
            throw engineError(m_db, q.lastError());
        if (q.next() && q.value(0).toBool())
            return;
        inTransaction(engineOf(m_db).prepareDatabaseSql());
    }

    void checkTable(const TableDef& def)
    {
        const Engine& engine = engineOf(m_db);
        if (!engine.hasTable(m_db, def.sqlName())) {
            send(TBLSCN_CREATE, QStringLiteral("creating table"));
            createTable(m_db, def); // with its indexes, in one transaction
            return;
        }
        send(TBLSCN_VERIFY, QStringLiteral("verifying table"));
        const QString table = def.sqlName().toLower();
        const QString quoted = quotedIdentifier(table);

        QList<StoredColumn> have;
        for (const QStringList& row :
             rows(QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_catalog.pg_attribute a "
                                 "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid JOIN pg_catalog.pg_namespace n ON "
                                 "n.oid = c.relnamespace WHERE n.nspname = current_schema() AND c.relname = ? AND "
                                 "c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                  table, 2))
            if (row[0] != QLatin1String("rowid"))
                have << StoredColumn{row[0], row[1]};
        QStringList changes, statements;
        const auto typeOf = [&engine](const FieldDef& f) { return engine.columnType(f); };
        for (const QString& d : layoutDifferences(def, have, typeOf)) {
            if (d.startsWith(QLatin1String("adding field "))) {
                const FieldDef* f = def.field(d.mid(13));
                if (!f)
                    continue;
                changes << d;
                statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted, columnDefinition(def, *f));
            } else if (d.startsWith(QLatin1String("changing field "))) {
                const FieldDef* f = def.field(d.mid(15).section(QLatin1Char(' '), 0, 0));
                if (!f)
                    continue;
                changes << d;
                const QString column = quotedIdentifier(f->name.toLower());
                QString type = engine.columnType(*f);
                if (type == QLatin1String("text"))
                    type += QStringLiteral(" COLLATE \"C\"");
                // The stored values are read as the new type; one that cannot be ends the
                // change with nothing changed.
                statements << QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%4")
                                  .arg(quoted, column, type, engine.columnType(*f));
            }
        }
        if (!changes.isEmpty()) {
            for (const QString& c : std::as_const(changes))
                send(TBLSCN_MODIFY, c);
            inTransaction(statements);
        }

        QStringList stored;
        for (const QStringList& row :
             rows(QStringLiteral("SELECT indexname FROM pg_catalog.pg_indexes WHERE schemaname = current_schema() AND "
                                 "tablename = ?"),
                  table, 1))
            stored << row[0];
        const QList<WantedIndex> wanted = wantedIndexes(def);
        const QStringList creating = engine.createIndexSql(def);
        for (int i = 0; i < wanted.size() && i < creating.size(); ++i) {
            if (stored.contains(wanted[i].stored, Qt::CaseInsensitive))
                continue;
            send(TBLSCN_MODIFY, QStringLiteral("creating index %1").arg(wanted[i].shown));
            inTransaction({creating[i]});
        }
        for (const QString& retired : retiredIndexNames(def)) {
            if (!stored.contains(retired, Qt::CaseInsensitive))
                continue;
            send(TBLSCN_MODIFY, QStringLiteral("dropping index %1").arg(retired));
            inTransaction({QStringLiteral("DROP INDEX %1").arg(quotedIdentifier(retired.toLower()))});
        }
    }

    // The field's column as the server's engine writes it when it makes the table.
    QString columnDefinition(const TableDef& def, const FieldDef& f) const
    {
        const QString start = quotedIdentifier(f.name.toLower()) + QLatin1Char(' ');
        for (const QString& sql : engineOf(m_db).createTableSql(def, def.sqlName())) {
            const qsizetype open = sql.indexOf(QLatin1Char('('));
            for (const QString& line : sql.mid(open + 1).split(QStringLiteral(",\n")))
                if (line.trimmed().startsWith(start))
                    return line.trimmed();
        }
        throw DbError(QStringLiteral("the field %1 has no column definition").arg(f.name));
    }

    QString m_folder;
    TblScnStatusCallback m_callback;
    QString m_service;
    QSqlDatabase m_db;
    int m_total = 0;
    int m_number = 0;
    QString m_current;
};

} // namespace

QString serverCheckSkipLine(const QString& service)
{
    return QStringLiteral("The data is on the server %1: the server looks after its own files, so the checks and "
                          "repairs of a data file are not run.")
        .arg(service);
}

QString checkTablesOnServer(const QString& dataFolder, TblScnStatusCallback callback)
{
    return ServerCheck(dataFolder, callback).run();
}

} // namespace rw
