#pragma once
// Paradox tables written through pxlib's own writer: the tables the import's tests and
// benchmark bring into Rotawell. The program itself never writes Paradox tables.
#include "database/TableDefs.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace rw::paradox {

class ParadoxWriter
{
public:
    // A table of the definition's layout (a test may hand it a changed one), in the
    // character set of its language driver, with its .MB file at mbPath when one is
    // given. The files are written when the writer is closed.
    ParadoxWriter(const TableDef& definition, const QString& dbPath, const QString& mbPath = QString());
    ~ParadoxWriter();
    ParadoxWriter(const ParadoxWriter&) = delete;
    ParadoxWriter& operator=(const ParadoxWriter&) = delete;

    // One row, a value per field in field order: text for alpha and memo fields, QDate,
    // QTime, bool, integers, doubles, and for a graphic field the bytes as they are to
    // be kept. An invalid or null value leaves the field empty.
    void append(const QVariantList& values);
    // Writes the files out; false when anything failed, with error() saying what.
    bool close();
    QString error() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A whole table at once.
bool writeTable(const TableDef& definition, const QString& dbPath, const QList<QVariantList>& rows,
                const QString& mbPath = QString(), QString* error = nullptr);

} // namespace rw::paradox
