/*
 * Describes every table the database holds and turns each description into SQL. build() and
 * buildOwn() fill TableDef values: fields, a primary key, secondary indexes, checks and plain
 * look-up indexes. Each list is made once, on first use, in a function-local static. The look-up
 * functions find a definition or field by name without regard to case, and a table by name without
 * its extension. createTableSql and createIndexSql write the CREATE statements, and createTable
 * runs the engine's form of them together in one transaction when it can open one. Field numbers
 * in indexes and checks are 1-based positions in the field list.
 */
#include "database/TableDefs.h"

#include "database/Database.h"
#include "database/DbError.h"
#include "database/Engine.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace rw {

namespace {

// A makes an Alpha field of the given size; F takes the type and defaults the size to 1, which the
// fixed-size types carry unused.
FieldDef A(const char* n, int size) { return {QString::fromLatin1(n), FieldType::Alpha, size}; }
FieldDef F(const char* n, FieldType t, int size = 1) { return {QString::fromLatin1(n), t, size}; }

// The primary index has an empty name: an empty index name is how the table code picks the primary
// key rather than a secondary one.
IndexDef primaryOn(QList<int> fields) { return {QString(), std::move(fields), 0, 6}; }
IndexDef secondaryOn(const char* name, QList<int> fields, int number)
{
    return {QString::fromLatin1(name), std::move(fields), number, 64};
}

// isRequired looks only at a check's field number and kind, so the ranges and the empty value of a
// required check are never read there.
CheckDef required(int field) { return {field, CheckRequired, {0, -1}, {0, -1}, {0, -1}, {}}; }
// createTableSql writes the value as the column's DEFAULT: a bool as 1 or 0, anything else by its
// text.
CheckDef defaults(int field, QVariant value)
{
    return {field, CheckDefault, {0, -1}, {0, -1}, {0, -1}, std::move(value)};
}
// The minute fields of the needs table carry a range in their check.
CheckDef defaultsLong(int field)
{
    // Its default is 0 and is written into the schema the same way as any other default.
    return {field, CheckDefault, {0, 0, 0, 128, -1}, {0, 0, 0, 128, -1}, {0, -1}, QVariant(0)};
}

// GroupAppt and PersAppt share this layout, so both are keyed on ApptID, field 1.
QList<FieldDef> apptFields()
{
    return {A("ApptID", 25),          F("StartDate", FieldType::Date),
            F("StartTime", FieldType::Time), F("EndDate", FieldType::Date),
            F("EndTime", FieldType::Time),   F("Description", FieldType::Memo, 100),
            F("AlarmEnabled", FieldType::Logical), F("AlarmAdvance", FieldType::Number)};
}

// The ten tables, appended in the order listed; findTableDef hands out addresses into this list,
// so it must not change after it is built.
QList<TableDef> build()
{
    QList<TableDef> t;

    // Keyed on ApptID alone, so createTableSql writes a table-level PRIMARY KEY on that one
    // column.
    t.append({QStringLiteral("appointment.DB"), QStringLiteral("DBWINUS0"),
              {A("ApptID", 25), F("ClientID", FieldType::LongInt), A("ClientName", 50),
               F("EmployeeID", FieldType::LongInt)},
              primaryOn({1}), {}, {}, {}});

    // Field 1 is a lone AutoInc key, so it becomes INTEGER PRIMARY KEY AUTOINCREMENT, the rowid.
    // The surname index lists field 4 (Surname) before field 3 (Firstname).
    t.append({QStringLiteral("customer.DB"), QStringLiteral("DBWINUS0"),
              {F("BusinessUnique", FieldType::AutoInc), A("BusinessName", 40), A("Firstname", 25),
               A("Surname", 25), A("Address1", 40), A("Address2", 40), A("Address3", 30),
               A("County", 25), A("Postcode", 8), A("Telephone", 25), A("Mobile", 25),
               A("Email", 50), F("Comments", FieldType::Memo, 50)},
              primaryOn({1}),
              {secondaryOn("idxBusinessName", {2}, 257), secondaryOn("surnamefirstname", {4, 3}, 256)},
              {}, {}});

    // required(1) makes ApptID NOT NULL and, because it is an alpha field, also adds a CHECK that
    // it is not the empty string.
    t.append({QStringLiteral("GroupAppt.db"), QStringLiteral("ascii"), apptFields(), primaryOn({1}), {},
              {required(1)},
              // The day list, the invoice month and the schedule loads ask for a range of
              // start dates. Rows that end before they start (no program writes them)
              // are indexed apart, so that the statements can still find them cheaply;
              // so are the rare visits that last beyond the next day, which the clash
              // check must find however long ago they started.
              {{QStringLiteral("StartDate"), {QStringLiteral("StartDate")}, {}},
               {QStringLiteral("EndsBeforeStart"), {QStringLiteral("StartDate")},
                QStringLiteral("\"StartDate\" > \"EndDate\"")},
               {QStringLiteral("LongVisits"), {QStringLiteral("StartDate")},
                QStringLiteral("\"EndDate\" > date(\"StartDate\", '+1 day')")}}});

    // A two-field key, so the key becomes a table-level PRIMARY KEY (SchedName, ApptID). Both
    // fields are required, so neither may be NULL or empty.
    t.append({QStringLiteral("GroupLink.db"), QStringLiteral("ascii"),
              {A("SchedName", 30), A("ApptID", 25)}, primaryOn({1, 2}),
              {secondaryOn("idxApptID", {2}, 257), secondaryOn("idxSchedName", {1}, 256)},
              {required(1), required(2)},
              // Look-ups by ApptID go through idxApptID, which ignores case: the statements
              // compare without regard to case for the index and then exactly.
              {}});

    // The Logical default false is written as DEFAULT 0.
    t.append({QStringLiteral("invoicedetails.db"), QStringLiteral("DBWINUS0"),
              {F("InvoiceDetailsUniq", FieldType::AutoInc), A("InvoiceUniqueCode", 6),
               F("InvoicePaidYN", FieldType::Logical), F("InvoicePaidDate", FieldType::Date),
               A("InvoicePaidMethod", 50)},
              primaryOn({1}), {secondaryOn("idxInvUniqueCode", {2}, 256)},
              {defaults(3, QVariant(false))}, {}});

    // idxInvDate orders by year and then by month; both are alpha fields, so the index compares
    // them without regard to case.
    t.append({QStringLiteral("invoices.DB"), QStringLiteral("DBWINUS0"),
              {F("InvoiceID", FieldType::AutoInc), F("InvoiceCustNumber", FieldType::LongInt),
               A("InvoiceDateYear", 4), A("InvoiceDateMonth", 2), A("InvoiceUniqueCode", 6),
               F("InvoiceEventUniq", FieldType::LongInt)},
              primaryOn({1}),
              {secondaryOn("idxInvCustNumber", {2}, 258), secondaryOn("idxInvUniqueCode", {5}, 257),
               secondaryOn("idxInvDate", {3, 4}, 256)},
              {}, {}});

    {
        // Built in steps because its fields are numbered by a loop: NeedsUnique is 1, CustomerID
        // 2, then twenty N/T pairs and TotalMins last.
        TableDef needs{QStringLiteral("needs.DB"), QStringLiteral("DBWINUS0"), {}, primaryOn({1}),
                       {secondaryOn("idxCustID", {2}, 256)}, {}, {}};
        needs.fields << F("NeedsUnique", FieldType::AutoInc) << F("CustomerID", FieldType::LongInt);
        // Pair k puts Nk at field 2k+1 and Tk at 2k+2: k=1 gives fields 3 and 4, k=20 gives 41 and
        // 42, so TotalMins is field 43.
        for (int k = 1; k <= 20; ++k) {
            needs.fields << FieldDef{QStringLiteral("N%1").arg(k), FieldType::Logical, 1}
                         << FieldDef{QStringLiteral("T%1").arg(k), FieldType::LongInt, 1};
        }
        needs.fields << F("TotalMins", FieldType::LongInt);
        // Fields 3 to 43 each get one default: the odd-numbered N fields get false, and the T
        // fields and TotalMins get the long default of 0.
        for (int no = 3; no <= 43; ++no) {
            // no is 1-based, so its field is fields[no - 1].
            if (needs.fields[no - 1].type == FieldType::Logical)
                needs.checks << defaults(no, QVariant(false));
            else
                needs.checks << defaultsLong(no);
        }
        t.append(needs);
    }

    // The same fields as GroupAppt, but without its look-up indexes.
    t.append({QStringLiteral("PersAppt.db"), QStringLiteral("ascii"), apptFields(), primaryOn({1}), {},
              {required(1)}, {}});

    // Image is the only Graphic field here; a Table selects NULL in its place and reads it only on
    // request through readBlob.
    t.append({QStringLiteral("personaldetails.DB"), QStringLiteral("DBWINUS0"),
              {F("PersonalUnique", FieldType::AutoInc), A("Firstname", 25), A("Surname", 25),
               A("Address1", 40), A("Address2", 40), A("Address3", 30), A("County", 25),
               A("Postcode", 8), F("DOB", FieldType::Date), A("Telephone", 25), A("Mobile", 25),
               A("Email", 50), A("Nextofkin", 40), F("Comments", FieldType::Memo, 50),
               F("Health", FieldType::Memo, 50), F("Joindate", FieldType::Date),
               F("Image", FieldType::Graphic, 5), A("NatInsuranceNo", 15)},
              primaryOn({1}), {secondaryOn("surnamefirstname", {3, 2}, 256)}, {}, {}});

    // The PricePerHour default of 0.0 is not a bool, so it is written by its text.
    t.append({QStringLiteral("settings.DB"), QStringLiteral("DBWINUS0"),
              {F("SettingsUnique", FieldType::AutoInc), F("PricePerHour", FieldType::Money),
               A("VATregNumber", 30), A("CompanyNumber", 30), A("CompanyName", 50), A("Address1", 30),
               A("Address2", 30), A("Address3", 30), A("PostCode", 12), A("County", 20),
               A("PhoneNumber", 30), F("Logo", FieldType::Graphic, 0), F("StartTime", FieldType::Time),
               F("EndTime", FieldType::Time)},
              primaryOn({1}), {}, {defaults(2, QVariant(0.0))}, {}});
    return t;
}

// Tables of Rotawell's own beside the ten: the table check keeps them like the others.
QList<TableDef> buildOwn()
{
    // Returns tables that are not among the ten; findTableDef searches them after the ten, so a
    // name found in both lists resolves to the first.
    QList<TableDef> t;
    // One line per visit billed: what the visit was and what it cost when the invoice
    // was made, so that a later change of the rate or of the visit leaves it as issued.
    // Money is whole pence.
    t.append({QStringLiteral("invoicelines.db"), QStringLiteral("DBWINUS0"),
              {F("LineUnique", FieldType::AutoInc), A("InvoiceUniqueCode", 6), A("ApptID", 25),
               F("ClientID", FieldType::LongInt), A("ClientName", 50), F("StartDate", FieldType::Date),
               F("StartTime", FieldType::Time), F("EndDate", FieldType::Date), F("EndTime", FieldType::Time),
               A("Carers", 255), F("CarerCount", FieldType::LongInt), F("Minutes", FieldType::LongInt),
               F("RatePence", FieldType::LongInt), F("AmountPence", FieldType::LongInt)},
              primaryOn({1}),
              {secondaryOn("idxLineCode", {2}, 256), secondaryOn("idxLineAppt", {3}, 257)},
              {required(2), required(3)},
              // An invoice's lines and a visit's line are looked up exactly.
              {{QStringLiteral("InvoiceUniqueCode_exact"), {QStringLiteral("InvoiceUniqueCode")}, {}},
               {QStringLiteral("ApptID_exact"), {QStringLiteral("ApptID")}, {}}}});
    return t;
}

} // namespace

// Each embedded double quote is doubled: a"b becomes "a""b", so any name is one identifier.
QString quotedIdentifier(const QString& ident)
{
    QString inner = ident;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// "customer.DB" gives "customer"; the table in SQL has no extension.
QString TableDef::sqlName() const { return baseTableName(fileName); }

// Returns the 0-based position of the first field whose name matches without regard to case, or -1
// when none does.
int TableDef::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef* TableDef::field(const QString& name) const
{
    int i = fieldIndex(name);
    return i < 0 ? nullptr : &fields[i];
}

// Searches only the secondary indexes; the primary key has no name and is never returned here.
const IndexDef* TableDef::index(const QString& name) const
{
    for (const auto& ix : secondary)
        if (ix.name.compare(name, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

// A field is required as soon as any check of kind CheckRequired names its number.
bool TableDef::isRequired(int fieldNo) const
{
    for (const auto& c : checks)
        if (c.field == fieldNo && c.kind == CheckRequired)
            return true;
    return false;
}

// Returns the value of the first default check for the field, or an invalid QVariant when there is
// none, which createTableSql then skips.
QVariant TableDef::defaultFor(int fieldNo) const
{
    for (const auto& c : checks)
        if (c.field == fieldNo && c.kind == CheckDefault)
            return c.value;
    return {};
}

// Built on the first call and kept for the whole run; the reference returned stays valid
// throughout.
const QList<TableDef>& tableDefinitions()
{
    static const QList<TableDef> defs = build();
    return defs;
}

const QList<TableDef>& ownTableDefinitions()
{
    static const QList<TableDef> defs = buildOwn();
    return defs;
}

const QList<TableDef>& allTableDefinitions()
{
    // Holds copies, so its elements have addresses of their own, apart from those findTableDef
    // returns.
    static const QList<TableDef> defs = tableDefinitions() + ownTableDefinitions();
    return defs;
}

QString baseTableName(const QString& name)
{
    // Only the last dot counts: "a.b.DB" gives "a.b", and a name without a dot is returned as it
    // is.
    int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

const TableDef* findTableDef(const QString& name)
{
    // "  Customer.db " is trimmed to "Customer.db", then cut to "Customer", which matches
    // "customer" because the comparison ignores case.
    const QString base = baseTableName(name.trimmed());
    // The definitions themselves, not the copies in allTableDefinitions(): callers
    // tell tables apart by where their definition lies.
    for (const QList<TableDef>* list : {&tableDefinitions(), &ownTableDefinitions()})
        for (const auto& t : *list)
            if (t.sqlName().compare(base, Qt::CaseInsensitive) == 0)
                return &t;
    return nullptr;
}

QString databaseFileName() { return QStringLiteral("rotawell.sqlite"); }

QStringList retiredIndexNames(const TableDef& t)
{
    // GroupLink's exact twin of idxApptID: about a tenth of an agency's file, for look-ups
    // that the defined index serves as well.
    if (t.sqlName().compare(QLatin1String("GroupLink"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("GroupLink_ApptID_exact")};
    return {};
}

// Declared types keep the definition's type and size visible in the schema, and each
// carries the SQLite affinity that stores its values faithfully (TEXT, REAL, INTEGER, BLOB).
QString declaredType(const FieldDef& f)
{
    // A value outside the listed types falls through to BLOB.
    switch (f.type) {
    case FieldType::Alpha: return QStringLiteral("ALPHA TEXT(%1)").arg(f.size);
    case FieldType::Number: return QStringLiteral("NUMBER REAL");
    case FieldType::Money: return QStringLiteral("MONEY REAL");
    case FieldType::Date: return QStringLiteral("DATE TEXT");
    case FieldType::Memo: return QStringLiteral("MEMO TEXT(%1)").arg(f.size);
    case FieldType::Graphic: return QStringLiteral("GRAPHIC BLOB(%1)").arg(f.size);
    case FieldType::LongInt: return QStringLiteral("LONGINT");
    case FieldType::Time: return QStringLiteral("TIME TEXT");
    case FieldType::Logical: return QStringLiteral("LOGICAL INTEGER");
    case FieldType::AutoInc: return QStringLiteral("INTEGER");
    }
    return QStringLiteral("BLOB");
}

// Memo counts too: such keys get NOCASE in secondary indexes, and a required one gets a non-empty
// CHECK.
bool isAlphaKeyType(FieldType t) { return t == FieldType::Alpha || t == FieldType::Memo; }

QString storedIndexName(const TableDef& t, const IndexDef& index)
{
    // SQLite's index names are global and two tables share "surnamefirstname".
    return t.sqlName() + QLatin1Char('_') + index.name;
}

// Unlike secondary indexes, look-up indexes use their suffix, for example "GroupAppt_StartDate".
QString storedLookupIndexName(const TableDef& t, const LookupIndexDef& lookup)
{
    return t.sqlName() + QLatin1Char('_') + lookup.suffix;
}

// An empty sqlTableName creates the table under its own name; any other value gives the same
// columns under that name.
QString createTableSql(const TableDef& t, const QString& sqlTableName)
{
    QStringList cols;
    // Only a primary key made of one AutoInc field becomes the rowid alias; any other key gets a
    // table-level PRIMARY KEY.
    bool autoIncKey = t.primary.fields.size() == 1 &&
                      t.fields[t.primary.fields.first() - 1].type == FieldType::AutoInc;
    for (int i = 0; i < t.fields.size(); ++i) {
        const FieldDef& f = t.fields[i];
        QString col = quotedIdentifier(f.name) + QLatin1Char(' ') + declaredType(f);
        const int no = i + 1;
        // The key column takes no NOT NULL or DEFAULT: the engine assigns it.
        if (autoIncKey && no == t.primary.fields.first()) {
            col += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        } else {
            if (t.isRequired(no)) {
                col += QStringLiteral(" NOT NULL");
                if (isAlphaKeyType(f.type))
                    col += QStringLiteral(" CHECK (") + quotedIdentifier(f.name) + QStringLiteral(" <> '')");
            }
            QVariant def = t.defaultFor(no);
            if (def.isValid()) {
                // A bool is tested first so that it becomes 1 or 0, matching the INTEGER of a
                // Logical column.
                if (def.typeId() == QMetaType::Bool)
                    col += def.toBool() ? QStringLiteral(" DEFAULT 1") : QStringLiteral(" DEFAULT 0");
                else
                    col += QStringLiteral(" DEFAULT ") + def.toString();
            }
        }
        cols << col;
    }
    if (!autoIncKey) {
        QStringList keys;
        for (int no : t.primary.fields)
            keys << quotedIdentifier(t.fields[no - 1].name);
        cols << QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    const QString name = sqlTableName.isEmpty() ? t.sqlName() : sqlTableName;
    return QStringLiteral("CREATE TABLE ") + quotedIdentifier(name) + QStringLiteral(" (\n  ") +
           cols.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)");
}

// Secondary indexes put NOCASE on alpha and memo keys, the collation the Table statements ask for;
// look-up indexes compare exactly and may be partial through their WHERE.
QStringList createIndexSql(const TableDef& t)
{
    QStringList out;
    for (const auto& ix : t.secondary) {
        QStringList keys;
        for (int no : ix.fields) {
            const FieldDef& f = t.fields[no - 1];
            keys << quotedIdentifier(f.name) + (isAlphaKeyType(f.type) ? QStringLiteral(" COLLATE NOCASE") : QString());
        }
        out << QStringLiteral("CREATE INDEX ") + quotedIdentifier(storedIndexName(t, ix)) + QStringLiteral(" ON ") +
                   quotedIdentifier(t.sqlName()) + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) +
                   QLatin1Char(')');
    }
    for (const auto& lk : t.lookups) {
        QStringList keys;
        for (const auto& c : lk.columns)
            keys << quotedIdentifier(c);
        out << QStringLiteral("CREATE INDEX ") + quotedIdentifier(storedLookupIndexName(t, lk)) + QStringLiteral(" ON ") +
                   quotedIdentifier(t.sqlName()) + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) +
                   QLatin1Char(')') + (lk.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + lk.where);
    }
    return out;
}

// The statements come from the engine, not from the free functions above, so each engine can word
// them its own way.
void createTable(QSqlDatabase& db, const TableDef& t)
{
    const Engine& engine = engineOf(db);
    QStringList statements = engine.createTableSql(t, t.sqlName());
    statements << engine.createIndexSql(t);
    // When no transaction can be opened here (one may already be running), the statements run in
    // the caller's and nothing is rolled back or committed here.
    const bool ownTransaction = db.transaction();
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            // The error is taken before the rollback, so that it reports the failed statement.
            const DbError error = engineError(db, q.lastError());
            if (ownTransaction)
                db.rollback();
            throw error;
        }
    }
    // A failed commit is reported as an engine error; the tables and indexes are then not known to
    // exist.
    if (ownTransaction && !db.commit())
        throw engineError(db, db.lastError());
}

} // namespace rw
