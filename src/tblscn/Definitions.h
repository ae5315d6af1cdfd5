#pragma once
// Turns the definition records received through "DEF" into the table definition the
// rest of Rotawell uses, so that what the check creates is what the program creates.
#include "database/TableDefs.h"
#include "tblscn/TblScnApi.h"

#include <QString>

namespace rw::tablescan {

// A mistake in what the caller sent or in what the check found; its text goes to "GET".
struct Failure
{
    QString text;
};

QString shortText(const TblScnValue& v);
QString longText(const TblScnValue& v);

// Collects one table's records, in the order its definition routine sends them.
class DefinitionReader
{
public:
    explicit DefinitionReader(QString registeredName);
    // kind is element 0 of the record; throws Failure on a malformed record.
    void add(const TblScnValue* list, int count);
    // The finished definition; throws Failure when records are missing or inconsistent.
    rw::TableDef finish() const;

private:
    QString m_name;
    rw::TableDef m_def;
    bool m_haveTable = false;
    bool m_havePrimary = false;
    int m_fieldCount = 0;
    int m_indexCount = 0;
    int m_checkCount = 0;
};

} // namespace rw::tablescan
