#include "database/Dataset.h"

#include "database/DataSource.h"
#include "database/Database.h"

#include <utility>

namespace rw {

namespace {
QString storageTime(const QTime& t)
{
    return t.msec() ? t.toString(QStringLiteral("HH:mm:ss.zzz")) : t.toString(QStringLiteral("HH:mm:ss"));
}

QDate parseDate(const QString& s)
{
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
    return d;
}

QTime parseTime(const QString& s)
{
    QTime t = QTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QTime::fromString(s, Qt::ISODate);
    if (!t.isValid())
        t = QTime::fromString(s, QStringLiteral("HH:mm"));
    return t;
}

QDateTime parseDateTime(const QString& s)
{
    QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        QDate d = parseDate(s);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}
} // namespace

// ---------------------------------------------------------------- Field

QString Field::name() const { return m_ds->m_columns[m_col].name; }
std::optional<FieldType> Field::type() const { return m_ds->m_columns[m_col].type; }
int Field::size() const { return m_ds->m_columns[m_col].size; }
QVariant Field::value() const { return m_ds->currentValue(m_col); }
bool Field::isNull() const { return !value().isValid() || value().isNull(); }

QString Field::asString() const
{
    QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

int Field::asInteger() const { return int(asLargeInt()); }

qint64 Field::asLargeInt() const
{
    QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    qint64 n = v.toLongLong(&ok);
    if (!ok) {
        double d = v.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        n = qint64(d);
    }
    return n;
}

double Field::asFloat() const
{
    QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

bool Field::asBoolean() const
{
    QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == u"true" || s == u"1" || s == u"t" || s == u"yes";
    }
    return v.toBool();
}

QDate Field::asDate() const
{
    QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return parseDate(v.toString());
}

QTime Field::asTime() const
{
    QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return parseTime(v.toString());
}

QDateTime Field::asDateTime() const
{
    QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return parseDateTime(v.toString());
}

QByteArray Field::asBlob() const
{
    QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    return v.toByteArray();
}

void Field::setValue(const QVariant& v) { m_ds->setCurrentValue(m_col, v); }

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(QObject* parent) : QObject(parent) {}

Dataset::~Dataset() = default;

QString Dataset::readOnlyText() const { return QStringLiteral("Cannot modify a read-only dataset"); }

QSqlDatabase Dataset::connection() const { return Database::connection(m_databaseName); }

void Dataset::setDatabaseName(const QString& dataFolder)
{
    if (isActive())
        throw DbError(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_databaseName = dataFolder;
    afterClose();
}

void Dataset::requireActive() const
{
    if (!isActive())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void Dataset::open()
{
    if (isActive())
        return;
    m_columns.clear();
    prepareOpen();
    if (m_master)
        m_detailColumn = fieldIndex(m_detailField);
    QList<Row> rows = loadRows();
    m_state = State::Browse;
    setRows(std::move(rows));
    setPos(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
    emit stateChanged(m_state);
    notifyScrolled();
    notifyDataChanged();
}

void Dataset::close()
{
    if (!isActive())
        return;
    emit beforeClose();
    m_rows.clear();
    m_posOfRowid.clear();
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_pos = -1;
    m_bof = m_eof = true;
    afterClose();
    setState(State::Inactive);
    notifyScrolled();
    notifyDataChanged();
}

void Dataset::setRows(QList<Row> rows)
{
    m_rows = std::move(rows);
    m_posOfRowid.clear();
    m_posOfRowid.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_posOfRowid.insert(m_rows[i].rowid, i);
}

void Dataset::setPos(int pos) { m_pos = pos; }

void Dataset::reload(qint64 keepRowid, int fallbackPos)
{
    setRows(loadRows());
    goToRowid(keepRowid, fallbackPos);
}

void Dataset::goToRowid(qint64 rowid, int fallbackPos)
{
    auto it = m_posOfRowid.constFind(rowid);
    if (it != m_posOfRowid.constEnd())
        setPos(*it);
    else if (m_rows.isEmpty())
        setPos(-1);
    else
        setPos(qBound(0, fallbackPos, int(m_rows.size()) - 1));
    m_bof = m_rows.isEmpty();
    m_eof = m_rows.isEmpty();
    notifyScrolled();
    notifyDataChanged();
}

bool Dataset::moveToRowid(qint64 rowid)
{
    auto it = m_posOfRowid.constFind(rowid);
    if (it == m_posOfRowid.constEnd())
        return false;
    setPos(*it);
    m_bof = m_eof = false;
    notifyScrolled();
    notifyDataChanged();
    return true;
}

void Dataset::refresh()
{
    requireActive();
    checkBrowseMode();
    const qint64 rowid = (m_pos >= 0 && m_pos < m_rows.size()) ? m_rows[m_pos].rowid : -1;
    reload(rowid, m_pos);
}

bool Dataset::isEmpty() const { return m_rows.isEmpty() && m_state != State::Insert; }
int Dataset::recordCount() const { return int(m_rows.size()); }

void Dataset::first()
{
    requireActive();
    checkBrowseMode();
    const int old = m_pos;
    setPos(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
    if (old != m_pos)
        notifyScrolled();
    notifyDataChanged();
}

void Dataset::last()
{
    requireActive();
    checkBrowseMode();
    const int old = m_pos;
    setPos(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
    if (old != m_pos)
        notifyScrolled();
    notifyDataChanged();
}

void Dataset::next()
{
    requireActive();
    checkBrowseMode();
    if (m_pos + 1 < m_rows.size()) {
        setPos(m_pos + 1);
        m_bof = false;
        m_eof = false;
        notifyScrolled();
        notifyDataChanged();
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    requireActive();
    checkBrowseMode();
    if (m_pos > 0) {
        setPos(m_pos - 1);
        m_bof = false;
        m_eof = false;
        notifyScrolled();
        notifyDataChanged();
    } else {
        m_bof = true;
    }
}

bool Dataset::locate(const QString& fieldName, const QVariant& value)
{
    requireActive();
    checkBrowseMode();
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(fieldName));
    if (m_rows.isEmpty())
        return false;
    std::optional<qint64> rowid = locateRowid(col, value);
    if (rowid) {
        if (moveToRowid(*rowid))
            return true;
        // Written behind our back: read the rows again and look once more.
        setRows(loadRows());
        if (moveToRowid(*rowid))
            return true;
        return false;
    }
    if (writable())
        return false; // the engine answered: no such row
    // A read-only query: compare in memory.
    const QVariant want = nativeValue(col, value);
    for (int i = 0; i < m_rows.size(); ++i) {
        setPos(i);
        const QVariant have = currentValue(col);
        if (have == want || (have.isValid() && want.isValid() && have.toString() == want.toString())) {
            m_bof = m_eof = false;
            notifyScrolled();
            notifyDataChanged();
            return true;
        }
    }
    return false;
}

const QVariantList* Dataset::currentRowValues() const
{
    if (m_state == State::Edit || m_state == State::Insert)
        return &m_buffer;
    if (m_pos < 0 || m_pos >= m_rows.size())
        return nullptr;
    return &m_rows[m_pos].values;
}

QVariant Dataset::currentValue(int column)
{
    if (column < 0 || column >= m_columns.size())
        throw DbError(QStringLiteral("Field index out of range"));
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(column);
    if (m_pos < 0 || m_pos >= m_rows.size())
        return {};
    Row& row = m_rows[m_pos];
    if (m_columns[column].type == FieldType::Graphic && column < 64 &&
        !(row.loadedBlobs & (quint64(1) << column))) {
        row.values[column] = readBlob(row.rowid, column);
        row.loadedBlobs |= quint64(1) << column;
    }
    // Rows keep the engine's values; they are converted when read.
    return nativeValue(column, row.values.value(column));
}

void Dataset::setCurrentValue(int column, const QVariant& in)
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    if (column < 0 || column >= m_columns.size())
        throw DbError(QStringLiteral("Field index out of range"));
    const Column& c = m_columns[column];
    QVariant v;
    if (in.isValid() && !in.isNull()) {
        switch (c.type.value_or(FieldType::Memo)) {
        case FieldType::Alpha: {
            QString s = in.toString();
            if (c.size > 0 && s.size() > c.size)
                s.truncate(c.size);
            if (!s.isEmpty())
                v = s;
            break;
        }
        case FieldType::Memo: {
            QString s = in.toString();
            if (!s.isEmpty())
                v = s;
            break;
        }
        case FieldType::LongInt:
        case FieldType::AutoInc: {
            bool ok = false;
            qint64 n = in.toLongLong(&ok);
            if (!ok && in.typeId() == QMetaType::QString && in.toString().trimmed().isEmpty())
                break;
            if (!ok)
                throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(in.toString()));
            if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
                throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(in.toString()));
            v = n;
            break;
        }
        case FieldType::Number:
        case FieldType::Money: {
            bool ok = false;
            double d = in.toDouble(&ok);
            if (!ok && in.typeId() == QMetaType::QString && in.toString().trimmed().isEmpty())
                break;
            if (!ok)
                throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(in.toString()));
            v = d;
            break;
        }
        case FieldType::Date: {
            QDate d = in.typeId() == QMetaType::QDateTime ? in.toDateTime().date()
                      : in.typeId() == QMetaType::QDate   ? in.toDate()
                                                          : parseDate(in.toString());
            if (!d.isValid())
                throw DbError(QStringLiteral("'%1' is not a valid date").arg(in.toString()));
            v = d;
            break;
        }
        case FieldType::Time: {
            QTime t = in.typeId() == QMetaType::QDateTime ? in.toDateTime().time()
                      : in.typeId() == QMetaType::QTime   ? in.toTime()
                                                          : parseTime(in.toString());
            if (!t.isValid())
                throw DbError(QStringLiteral("'%1' is not a valid time").arg(in.toString()));
            v = t;
            break;
        }
        case FieldType::Logical: v = in.toBool(); break;
        case FieldType::Graphic: {
            QByteArray b = in.toByteArray();
            if (!b.isEmpty())
                v = b;
            break;
        }
        }
        if (!c.type)
            v = in;
    }
    if (m_buffer.value(column) == v && m_buffer.value(column).isValid() == v.isValid())
        return;
    m_buffer[column] = v;
    m_changed[column] = true;
    m_modified = true;
    notifyDataChanged();
}

QVariant Dataset::nativeValue(int column, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    const Column& c = m_columns[column];
    if (!c.type)
        return v;
    switch (*c.type) {
    case FieldType::Alpha:
    case FieldType::Memo: return v.toString();
    case FieldType::Number:
    case FieldType::Money: return v.toDouble();
    case FieldType::LongInt:
    case FieldType::AutoInc: return v.toLongLong();
    case FieldType::Logical: return v.toLongLong() != 0 || v.toString().compare(u"true", Qt::CaseInsensitive) == 0;
    case FieldType::Graphic: return v.toByteArray();
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v;
        QDate d = parseDate(v.toString());
        return d.isValid() ? QVariant(d) : v;
    }
    case FieldType::Time: {
        if (v.typeId() == QMetaType::QTime)
            return v;
        QTime t = parseTime(v.toString());
        return t.isValid() ? QVariant(t) : v;
    }
    }
    return v;
}

QVariant Dataset::storageValue(int column, const QVariant& v) const
{
    Q_UNUSED(column);
    return toStorage(v);
}

QVariant Dataset::toStorage(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return storageTime(v.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: return v;
    }
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const auto& c : m_columns)
        out << c.name;
    return out;
}

int Dataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field Dataset::field(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    return Field(this, i);
}

void Dataset::insert()
{
    requireActive();
    if (!writable())
        throw DbError(readOnlyText());
    checkBrowseMode();
    m_insertReturnPos = m_pos;
    m_buffer.clear();
    for (const Column& c : m_columns)
        m_buffer << c.defaultValue;
    if (m_master && m_detailColumn >= 0)
        m_buffer[m_detailColumn] = nativeValue(m_detailColumn, masterValue());
    m_changed = QList<bool>(m_columns.size(), false);
    m_modified = false;
    m_bof = m_eof = false;
    setState(State::Insert);
    notifyDataChanged();
}

void Dataset::edit()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (!writable())
        throw DbError(readOnlyText());
    if (m_rows.isEmpty()) {
        insert();
        return;
    }
    m_buffer.clear();
    for (int i = 0; i < m_columns.size(); ++i)
        m_buffer << currentValue(i);
    m_changed = QList<bool>(m_columns.size(), false);
    m_modified = false;
    setState(State::Edit);
    notifyDataChanged();
}

void Dataset::post()
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        const QVariant& v = m_buffer[i];
        if (c.required && (!v.isValid() || v.isNull()))
            throw DbError(QStringLiteral("Field '%1' must have a value").arg(c.name));
    }
    QVariantList values;
    values.reserve(m_buffer.size());
    for (int i = 0; i < m_buffer.size(); ++i)
        values << storageValue(i, m_buffer[i]);
    qint64 rowid;
    int fallback = m_pos;
    if (m_state == State::Insert) {
        rowid = insertRow(values);
        fallback = m_insertReturnPos;
    } else {
        rowid = m_rows[m_pos].rowid;
        QList<int> changed;
        for (int i = 0; i < m_changed.size(); ++i)
            if (m_changed[i])
                changed << i;
        if (!changed.isEmpty())
            updateRow(rowid, values, changed);
    }
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_state = State::Browse;
    reload(rowid, fallback);
    emit stateChanged(m_state);
}

void Dataset::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool wasInsert = m_state == State::Insert;
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_state = State::Browse;
    if (wasInsert) {
        setPos(m_rows.isEmpty() ? -1 : qBound(0, m_insertReturnPos, int(m_rows.size()) - 1));
        m_bof = m_eof = m_rows.isEmpty();
        notifyScrolled();
    }
    emit stateChanged(m_state);
    notifyDataChanged();
}

void Dataset::remove()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rows.isEmpty())
        throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!writable())
        throw DbError(readOnlyText());
    if (m_state == State::Edit)
        cancel();
    const int pos = m_pos;
    deleteRow(m_rows[pos].rowid);
    reload(-1, pos);
}

void Dataset::checkBrowseMode()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::setMasterSource(DataSource* master, const QString& masterField, const QString& detailField)
{
    if (m_masterConnection)
        disconnect(m_masterConnection);
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    m_detailColumn = isActive() ? fieldIndex(detailField) : -1;
    if (master)
        m_masterConnection = connect(master, &DataSource::masterScrolled, this, &Dataset::masterScrolled);
}

QVariant Dataset::masterValue() const
{
    if (!m_master || !m_master->dataset() || !m_master->dataset()->isActive())
        return {};
    Dataset* md = m_master->dataset();
    if (md->state() == State::Insert)
        return {};
    if (md->recordCount() == 0)
        return {};
    const int col = md->fieldIndex(m_masterField);
    if (col < 0)
        return {};
    return md->storageValue(col, md->currentValue(col));
}

void Dataset::masterScrolled()
{
    if (!isActive())
        return;
    checkBrowseMode();
    setRows(loadRows());
    setPos(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
    notifyScrolled();
    notifyDataChanged();
}

void Dataset::enableControls()
{
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    const bool scrolledHeld = std::exchange(m_scrolledHeld, false);
    const bool dataHeld = std::exchange(m_dataChangedHeld, false);
    if (scrolledHeld)
        emit scrolled();
    if (dataHeld)
        emit dataChanged();
}

void Dataset::notifyDataChanged()
{
    if (m_controlsDisabled > 0)
        m_dataChangedHeld = true;
    else
        emit dataChanged();
}

void Dataset::notifyScrolled()
{
    if (m_controlsDisabled > 0)
        m_scrolledHeld = true;
    else
        emit scrolled();
}

} // namespace rw
