#pragma once
// A dataset on one of Rotawell's tables, opened by name (without regard to case or
// extension) and ordered by a named index. It reads through a cursor on that order:
// see Dataset.h for the reading rule.
#include "database/Dataset.h"

#include <QSqlQuery>

namespace rw {

class Table : public Dataset
{
    Q_OBJECT
public:
    explicit Table(QObject* parent = nullptr) : Dataset(parent) {}

    void setTableName(const QString& name);
    QString tableName() const { return m_tableName; }
    // The order: a secondary index by name ("surnamefirstname"), or empty for the
    // primary key. setIndexFieldNames takes the key fields instead ("Surname;Firstname").
    void setIndexName(const QString& name);
    void setIndexFieldNames(const QString& fields);
    QString indexName() const { return m_indexName; }
    const TableDef& definition() const; // throws LogicError for a name Rotawell does not know

    // Moves to the first row whose key on the current index is equal to or after the
    // given values (fewer values than key fields compare a leading part), comparing
    // alpha keys without regard to case; the last row when none is.
    void findNearest(const QVariantList& keys);

    // The ORDER BY clause of the current index (exposed for benchmarks and checks).
    QString orderByClause(bool ascending = true) const;
    // The statements the cursor has prepared since it opened, for checks of the
    // engine's plans.
    QStringList preparedStatements() const { return m_statements.keys(); }

protected:
    void prepareOpen() override;
    Window readFirst(int rows) override;
    Window readLast(int rows) override;
    Window readAfter(const Row& row, int rows) override;
    Window readBefore(const Row& row, int rows) override;
    bool rowBeyond(const Row& row, bool after) override;
    Window readAt(const Row& anchor, int fallbackPos, int rows) override;
    Row readBack(qint64 rowid) override;
    bool standsAlone(const Row& row) const override;
    qint64 countRows() override;
    bool rowsInMemory() const override { return false; }
    std::optional<Row> locateRow(int column, const QVariant& value) override;
    bool writable() const override { return true; }
    qint64 insertRow(const QVariantList& values) override;
    bool updateRow(qint64 rowid, const QVariantList& values, const QList<int>& changed,
                   const QVariantList& original) override;
    std::optional<QVariantList> readStored(qint64 rowid) override;
    void deleteRow(qint64 rowid) override;
    QVariant readBlob(qint64 rowid, int column) override;

    void afterClose() override;

private:
    // The cursor runs the same few statements again and again: each is prepared once.
    QSqlQuery& statement(const QString& sql);
    // Runs a SELECT of selectList() with the conditions (and the master/detail
    // condition) in the order asked, binding the values in order, at most limit rows.
    QList<Row> select(const QStringList& conditions, const QVariantList& values, bool ascending, int limit);
    // Up to limit rows after (or before) the anchor in the index order, nearest first.
    QList<Row> rowsFrom(const Row& anchor, bool forward, bool inclusive, int limit);
    static Window windowOf(QList<Row> rows, int wanted, bool forward, std::optional<bool> behind);
    QList<int> keyColumns() const; // 0-based columns of the current index
    QString filterClause() const;  // master/detail condition, or empty
    QString selectList() const;
    QString quotedTable() const;
    void forgetStatements();
    QString m_tableName;
    QString m_indexName;
    const TableDef* m_def = nullptr;
    QHash<QString, QSqlQuery> m_statements;
    int m_opening = -1; // the opening of the connection they were prepared on
    // Made once per opening (and index): the head of every SELECT and both orders.
    QString m_selectHead;
    QString m_order[2]; // descending, ascending
};

} // namespace rw
