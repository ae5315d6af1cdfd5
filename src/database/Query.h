#pragma once
// A parameterised SQL query. The SQL is written as the sections quote it; translate()
// turns it into SQLite's dialect:
//  - table names given as files ("customer.DB", "needs.db") lose the extension;
//  - a live query (one table, "Select * From T ...") also reads each row's rowid, so
//    rows can be appended, edited and deleted through it;
//  - parameters (":name") are always bound, never pasted into the SQL: dates bind as
//    ISO text, times as "HH:mm:ss", Booleans as 1/0, and a date-time as
//    "yyyy-MM-dd HH:mm:ss" without the time when it is midnight, so that it compares
//    with a date field as a date-time would ("2024-05-01" equals midnight that day).
// Everything else (joins, Distinct(X), mixed-case names) SQLite takes as written.
//
// Where the quoted text would make the engine read far more rows than it returns, the
// owner gives an engine form of the same statement (setEngineSql): it must return
// exactly the rows of the quoted text, with the same columns, and is what runs.
//
// A query reads its whole result when it opens and keeps it in memory. A column name
// that repeats (a join's second and third ApptID) becomes ApptID_1, ApptID_2, ...
// A reader that builds its own objects from a large result walks it with forEachRow
// instead: one row at a time from the engine, none held.
//
// The text is translated, its tables looked up and its statement prepared once, when it
// is first run after being set: a query opened once per appointment or per date change
// costs the engine's work and no more.
#include "database/Dataset.h"

#include <QMap>
#include <QSqlQuery>

#include <functional>

namespace rw {

class Query : public Dataset
{
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr) : Dataset(parent) {}

    void setSql(const QString& sql);
    void setSql(const QStringList& lines) { setSql(lines.join(QLatin1Char('\n'))); }
    QString sql() const { return m_sql; }
    // The statement as the engine runs it; empty: the quoted text. Its parameters must
    // be those of the quoted text.
    void setEngineSql(const QString& sql);
    QString engineSql() const { return m_engineSql; }
    // What runs: the engine form, or else the quoted text, in SQLite's dialect.
    QString runSql() const;
    void setLive(bool live);
    bool live() const { return m_live; }

    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return m_params.value(name); }

    // Runs a statement that returns no rows; returns the number of rows it changed.
    int execSql();

    // The result as read (the whole of it is held): row i's value of a column.
    int rowCount() const { return int(rowsHeld().size()); }
    QVariant valueAt(int row, int column) const;

    // The row the engine stands on during forEachRow.
    class Cursor
    {
    public:
        int fieldIndex(const QString& name) const { return m_query->fieldIndex(name); }
        QVariant value(int column) const; // as valueAt gives it
    private:
        friend class Query;
        Cursor(const Query* query, const QSqlQuery* rows, int offset) : m_query(query), m_rows(rows), m_offset(offset) {}
        const Query* m_query;
        const QSqlQuery* m_rows;
        int m_offset;
    };
    // Runs the statement of a closed query and hands `each` every row in turn, holding
    // none; the query stays closed. An engine error, also one part way, is thrown.
    void forEachRow(const std::function<void(const Cursor&)>& each);

    static QString translate(const QString& sql, bool live);
    static QVariant bindable(const QVariant& v);

protected:
    void prepareOpen() override;
    Window readFirst(int) override;
    Window readLast(int) override;
    Window readAfter(const Row&, int) override { return {}; }
    Window readBefore(const Row&, int) override { return {}; }
    bool rowBeyond(const Row&, bool) override { return false; }
    Window readAt(const Row& anchor, int fallbackPos, int) override;
    qint64 countRows() override { return readAll().size(); }
    bool rowsInMemory() const override { return true; }
    bool writable() const override { return m_live && m_def; }
    qint64 insertRow(const QVariantList& values) override;
    bool updateRow(qint64 rowid, const QVariantList& values, const QList<int>& changed,
                   const QVariantList& original) override;
    std::optional<QVariantList> readStored(qint64 rowid) override;
    bool storedColumn(int column) const override;
    void deleteRow(qint64 rowid) override;
    QString readOnlyText() const override;
    void afterClose() override;

private:
    void bindAll(QSqlQuery& q) const;
    // Every row, held; or, given `each`, every row handed to it and none held.
    QList<Row> readAll(const std::function<void(const Cursor&)>& each = {});
    // The statement prepared for the text that runs, kept from one opening to the next.
    QSqlQuery& prepared();
    QSqlQuery& execPrepared(); // bound and run
    // The text changed: what was made from it is made again when next needed.
    void textChanged();
    // The one table of a live query; nullptr for any other.
    const TableDef* liveTable() const;
    QString m_sql;
    QString m_engineSql;
    QSqlQuery m_prepared;
    QString m_preparedFolder; // empty: nothing prepared
    int m_preparedOpening = -1; // the opening of the connection it was prepared on
    QList<Column> m_preparedColumns; // the result's columns, as first read
    QStringList m_paramNames;
    QMap<QString, QVariant> m_params;
    bool m_live = false;
    const TableDef* m_def = nullptr; // the one table of a live query, when open
    // Made from the text once: the tables it reads, the one it names when it names one,
    // and what runs.
    QList<const TableDef*> m_tables;
    const TableDef* m_oneTable = nullptr;
    mutable QString m_runSql;
};

} // namespace rw
