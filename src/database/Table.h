#pragma once
// A dataset on one of Rotawell's tables, opened by name (without regard to case or
// extension) and ordered by a named index.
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
    const TableDef& definition() const;

    // Moves to the first row whose key on the current index is equal to or after the
    // given values (fewer values than key fields compare a leading part), comparing
    // alpha keys without regard to case; the last row when none is.
    void findNearest(const QVariantList& keys);

    // The ORDER BY clause of the current index (exposed for benchmarks and checks).
    QString orderByClause() const;

protected:
    void prepareOpen() override;
    QList<Row> loadRows() override;
    bool writable() const override { return true; }
    qint64 insertRow(const QVariantList& values) override;
    void updateRow(qint64 rowid, const QVariantList& values, const QList<int>& changed) override;
    void deleteRow(qint64 rowid) override;
    QVariant readBlob(qint64 rowid, int column) override;
    std::optional<qint64> locateRowid(int column, const QVariant& value) override;

    void afterClose() override { m_statements.clear(); }

private:
    // Positioning runs the same few statements again and again: prepare each once.
    QSqlQuery& statement(const QString& sql);
    QHash<QString, QSqlQuery> m_statements;
    QList<int> keyColumns() const; // 0-based columns of the current index
    QString filterClause() const;  // master/detail condition, or empty
    QString quotedTable() const;
    QString m_tableName;
    QString m_indexName;
    const TableDef* m_def = nullptr;
};

} // namespace rw
