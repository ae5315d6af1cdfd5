#pragma once
// A stored table's layout beside its definition, in the words the table check reports
// a restructure with. The start-up check and the restore's check of a backup compare
// the same way, so that what one accepts the other does.
#include "database/TableDefs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace rw {

// Schema text compared without regard to quoting, case and spacing.
QString normalizedSchemaSql(const QString& sql);
// The column list of a CREATE TABLE statement, without the table's name, normalised.
QString normalizedTableBody(const QString& sql);

struct StoredColumn
{
    QString name, type;
};

// What a restructure of the stored table (its columns in order) to the definition
// changes: "adding field …", "changing field … from … to …", "dropping field …", or,
// when the fields agree, "putting the fields in order" or "changing the key and checks".
// Types are those of the file's engine unless typeOf names another's (the server's).
QStringList layoutDifferences(const TableDef& def, const QList<StoredColumn>& have,
                              const std::function<QString(const FieldDef&)>& typeOf = {});

struct StoredIndex
{
    QString name, table, sql; // sql is empty for an index the engine made for a key
};

struct WantedIndex
{
    QString stored, shown, sql; // stored name, name as defined, creating statement
    bool lookup = false;        // one of the program's own beside the defined ones
};
// The indexes the definition asks for (defined and lookups), with their statements.
QList<WantedIndex> wantedIndexes(const TableDef& def);

// How the stored indexes of the table differ from those its definition makes: "creating
// index …" for a defined one that is missing, "rebuilding index …" for one made
// otherwise, and "dropping index …" for one of no definition. The program's own lookups
// missing (a file from before they were made) and those it no longer needs
// (retiredIndexNames()) are not counted: the start-up check makes or drops them
// without a change to what the file holds.
QStringList indexDifferences(const TableDef& def, const QList<StoredIndex>& have);

} // namespace rw
