/*
 * Decodes the tagged element lists that a table's definition routine sends and builds an
 * rw::TableDef from them. Cursor walks one record and checks each element's tag in order; a wrong
 * tag, a missing element or a leftover element becomes a Failure that names the table.
 * DefinitionReader::add runs once per record and enforces the order: the table record comes first
 * and only once, and every field comes before the first index. finish compares the counts that the
 * table record announced with what arrived, then adds the known lookups whose columns all exist.
 */
#include "tblscn/Definitions.h"

#include <cstring>

namespace rw::tablescan {

// The address points at a length byte with the characters after it, so a byte of 3 followed by abc
// gives "abc". A null address gives an empty text.
QString shortText(const TblScnValue& v)
{
    const auto* p = static_cast<const unsigned char*>(v.value.address);
    if (!p)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The 32-bit length is stored in the four bytes before the first character. A length of zero or
// less gives an empty text, and so does a null address.
QString longText(const TblScnValue& v)
{
    const auto* p = static_cast<const char*>(v.value.address);
    if (!p)
        return {};
    int32_t n = 0;
    std::memcpy(&n, p - 4, sizeof n);
    return n <= 0 ? QString() : QString::fromUtf8(p, n);
}

namespace {

class Cursor
{
public:
    Cursor(const TblScnValue* list, int count, const QString& table)
        : m_list(list), m_count(count), m_table(table)
    {
    }
    int integer() { return next(TBLSCN_INTEGER).value.integer; }
    QString shortText() { return rw::tablescan::shortText(next(TBLSCN_SHORT_TEXT)); }
    QString longText() { return rw::tablescan::longText(next(TBLSCN_LONG_TEXT)); }
    // Reads integers up to and including the -1 end mark, which stays in the list. Every other
    // value must be a byte from 0 to 255, and a 17th byte before the mark fails the record.
    QList<int> byteList()
    {
        QList<int> out;
        for (;;) {
            const int v = integer();
            out << v;
            if (v == -1)
                return out;
            if (v < 0 || v > 255 || out.size() > 16)
                bad();
        }
    }
    // Reads field numbers up to the -1 end mark, which is not kept. A 65th number fails the
    // record; the caller checks whether the numbers are in range.
    QList<int> keyFields()
    {
        QList<int> out;
        for (int v = integer(); v != -1; v = integer()) {
            out << v;
            if (out.size() > 64)
                bad();
        }
        return out;
    }
    // Called after the last expected element, so a record with extra elements is refused as well.
    void end() const
    {
        if (m_pos != m_count)
            bad();
    }
    [[noreturn]] void bad() const
    {
        throw Failure{QStringLiteral("The definition of table %1 is not valid.").arg(m_table)};
    }

private:
    // Takes an element only when its tag is the one asked for. A missing element or a different
    // tag fails the whole record.
    const TblScnValue& next(int tag)
    {
        if (m_pos >= m_count || m_list[m_pos].tag != tag)
            bad();
        return m_list[m_pos++];
    }
    const TblScnValue* m_list;
    int m_count;
    int m_pos = 0;
    QString m_table;
};

// Only the codes listed here are accepted as a field type; any other code makes the field record
// fail.
bool knownType(int code)
{
    switch (code) {
    case 257: case 258: case 259: case 260: case 262: case 266: case 267: case 268: case 270: case 271:
        return true;
    default:
        return false;
    }
}

// The default byte list holds the value's bytes, least significant first.
QVariant defaultValue(rw::FieldType type, const QList<int>& bytes)
{
    // Example: the bytes 0x34, 0x12 and then -1 are read from the last byte down, which gives
    // 0x1234 = 4660. A list holding only the end mark gives 0. Text types get an empty text
    // whatever the bytes are.
    qint64 v = 0;
    for (int i = int(bytes.size()) - 2; i >= 0; --i) // the last element is the -1 end mark
        v = (v << 8) | bytes[i];
    switch (type) {
    case rw::FieldType::Logical: return QVariant(v != 0);
    case rw::FieldType::Number:
    case rw::FieldType::Money: return QVariant(double(v));
    case rw::FieldType::Alpha:
    case rw::FieldType::Memo: return QVariant(QString());
    default: return QVariant(int(v));
    }
}

} // namespace

DefinitionReader::DefinitionReader(QString registeredName) : m_name(std::move(registeredName)) {}

void DefinitionReader::add(const TblScnValue* list, int count)
{
    Cursor c(list, count, m_name);
    // Element 0 is the record kind. Any record that arrives before the table record is refused.
    const int kind = c.integer();
    if (kind != TBLSCN_TABLE && !m_haveTable)
        c.bad();
    switch (kind) {
    case TBLSCN_TABLE: {
        if (m_haveTable)
            c.bad();
        m_def.fileName = c.shortText();
        // Elements that are read only to step past them are not kept in the definition.
        c.shortText();
        m_def.languageDriver = c.shortText();
        m_fieldCount = c.integer();
        m_indexCount = c.integer();
        m_checkCount = c.integer();
        c.integer();
        c.integer();
        c.end();
        // The table record must name the table it was registered under, ignoring case, and
        // announce at least one field and one index. finish checks these counts against what
        // arrived.
        if (m_def.fileName.compare(m_name, Qt::CaseInsensitive) != 0 || m_fieldCount < 1 || m_indexCount < 1 ||
            m_checkCount < 0)
            c.bad();
        m_haveTable = true;
        break;
    }
    case TBLSCN_FIELD: {
        rw::FieldDef f;
        f.name = c.shortText();
        const int type = c.integer();
        c.integer();
        f.size = c.integer();
        c.integer();
        c.end();
        // A field that arrives after the first index is refused. This ensures the index field
        // numbers checked below always refer to fields already received.
        if (f.name.isEmpty() || !knownType(type) || m_havePrimary)
            c.bad();
        f.type = rw::FieldType(type);
        m_def.fields << f;
        break;
    }
    case TBLSCN_INDEX: {
        rw::IndexDef ix;
        ix.name = c.shortText();
        c.shortText();
        c.shortText();
        c.shortText();
        ix.fields = c.keyFields();
        ix.number = c.integer();
        const int k = c.integer();
        c.integer();
        c.integer();
        ix.options = c.integer();
        c.end();
        // The count element must equal the number of key fields read. Each field number is 1-based
        // among the fields received so far.
        if (k != ix.fields.size() || ix.fields.isEmpty())
            c.bad();
        for (int no : ix.fields)
            if (no < 1 || no > m_def.fields.size())
                c.bad();
        // The first index record becomes the primary key and must have no name and number 0. Every
        // later index is a secondary and needs a name and a number of at least 256.
        if (!m_havePrimary) {
            if (!ix.name.isEmpty() || ix.number != 0)
                c.bad();
            m_def.primary = ix;
            m_havePrimary = true;
        } else {
            if (ix.name.isEmpty() || ix.number < 256)
                c.bad();
            m_def.secondary << ix;
        }
        break;
    }
    case TBLSCN_CHECK: {
        rw::CheckDef ch;
        ch.field = c.integer();
        ch.kind = c.integer();
        ch.minimum = c.byteList();
        ch.maximum = c.byteList();
        ch.defaultValue = c.byteList();
        c.longText();
        c.shortText();
        c.integer();
        c.end();
        // Only required and default checks are accepted. The field number is validated before a
        // default's byte list is turned into a value of that field's type.
        if (ch.field < 1 || ch.field > m_def.fields.size() ||
            (ch.kind != rw::CheckRequired && ch.kind != rw::CheckDefault))
            c.bad();
        if (ch.kind == rw::CheckDefault)
            ch.value = defaultValue(m_def.fields[ch.field - 1].type, ch.defaultValue);
        m_def.checks << ch;
        break;
    }
    default:
        c.bad();
    }
}

rw::TableDef DefinitionReader::finish() const
{
    // The counts announced by the table record must match what arrived; indexCount is counted by
    // the TableDef itself.
    if (!m_haveTable || !m_havePrimary || m_def.fields.size() != m_fieldCount ||
        m_def.indexCount() != m_indexCount || m_def.checks.size() != m_checkCount)
        throw Failure{QStringLiteral("The definition of table %1 is incomplete.").arg(m_name)};
    rw::TableDef def = m_def;
    // Our own indexes beside the defined ones (ranges of dates) belong to the table too.
    if (const rw::TableDef* known = rw::findTableDef(def.fileName)) {
        // A lookup is kept only when each of its columns names a field in this definition; any
        // other lookup is dropped without an error.
        for (const auto& lk : known->lookups) {
            bool allThere = true;
            for (const auto& col : lk.columns)
                allThere = allThere && def.fieldIndex(col) >= 0;
            if (allThere)
                def.lookups << lk;
        }
    }
    return def;
}

} // namespace rw::tablescan
