/*
 * Gives a cursor over the rows of a query or table, read from the engine in windows rather than
 * all at once. A Field reads and writes one column of the current row through its Dataset,
 * converting the engine's text and numbers into dates, times, numbers and flags. A Dataset keeps a
 * window of rows with a position and edge flags, and its navigation calls readFirst, readAfter,
 * readBefore, readAt and readLast with read sizes that grow while the user walks. edit and insert
 * copy values into a buffer, and post converts that buffer to storage form and writes it; a
 * refused update keeps the typing for keepMine or takeTheirs. Details follow their master's
 * scrolling, and DatasetsClosed closes and reopens every open dataset of a folder.
 */
#include "database/Dataset.h"

#include "database/Database.h"
#include "database/Engine.h"

#include <QDir>

#include <utility>

namespace rw {

namespace {
// Milliseconds are written only when there are any, so a whole-second time keeps the
// eight-character form that parseTime reads directly: 09:30:00.000 gives "09:30:00", and
// 09:30:00.250 gives "09:30:00.250".
QString storageTime(const QTime& t)
{
    return t.msec() ? t.toString(QStringLiteral("HH:mm:ss.zzz")) : t.toString(QStringLiteral("HH:mm:ss"));
}

// The digits of s[at, at + n), or -1 where one is not a digit.
int digitsAt(const QString& s, qsizetype at, qsizetype n)
{
    // s[i] is not checked against the length, so the caller must first make sure s holds at + n
    // characters. For example, "1234" read at 0 with n = 4 gives 1 → 12 → 123 → 1234.
    int v = 0;
    for (qsizetype i = at; i < at + n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The engine's own forms ("yyyy-MM-dd", "HH:mm:ss") are read directly: a large result
// has thousands of them.
QDate parseDate(const QString& s)
{
    // The fast path needs dashes at 4 and 7 and three runs of digits. A longer text, such as a
    // date followed by a time, passes on its first ten characters. Out-of-range parts, such as
    // month 13, make the QDate invalid, and the slower parses below then try.
    if (s.size() >= 10 && s[4] == u'-' && s[7] == u'-') {
        const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), day = digitsAt(s, 8, 2);
        if (y >= 0 && m >= 0 && day >= 0)
            if (const QDate d(y, m, day); d.isValid())
                return d;
    }
    // Next come ISO on the first ten characters and then the dd/MM/yyyy form that displayText
    // writes, so text shown to the user parses back.
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
    return d;
}

QTime parseTime(const QString& s)
{
    // Only the exact eight-character "HH:mm:ss" takes the fast path. Text with milliseconds, as
    // storageTime writes it, falls to ISODateWithMs, and a short typed "HH:mm" is tried last.
    if (s.size() == 8 && s[2] == u':' && s[5] == u':') {
        const int h = digitsAt(s, 0, 2), m = digitsAt(s, 3, 2), sec = digitsAt(s, 6, 2);
        if (h >= 0 && m >= 0 && sec >= 0)
            if (const QTime t(h, m, sec); t.isValid())
                return t;
    }
    QTime t = QTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QTime::fromString(s, Qt::ISODate);
    if (!t.isValid())
        t = QTime::fromString(s, QStringLiteral("HH:mm"));
    return t;
}

// Tries ISO (with a T), then the engine's space-separated form, and last a date alone, which gives
// midnight of that day.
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
// Each accessor looks its column up in the dataset, so a Field stays correct only while the
// dataset's column list is the one it was made from.
std::optional<FieldType> Field::type() const { return m_ds->m_columns[m_col].type; }
int Field::size() const { return m_ds->m_columns[m_col].size; }
// Goes through currentValue, so it sees the edit buffer in Edit or Insert state and the window's
// row otherwise.
QVariant Field::value() const { return m_ds->currentValue(m_col); }
bool Field::isNull() const { return !value().isValid() || value().isNull(); }

QString Field::asString() const { return Dataset::displayText(value()); }

// Dates use dd/MM/yyyy, which parseDate accepts back, and flags read "True" or "False". Null and
// invalid values give an empty string.
QString Dataset::displayText(const QVariant& v)
{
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

// Narrows asLargeInt's result to int.
int Field::asInteger() const { return int(asLargeInt()); }

// Null gives 0. Text such as "12.7" fails toLongLong, goes through double and becomes 12. Text
// that is no number throws DbError.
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

// Null gives 0, and a value that does not convert throws DbError instead of yielding 0.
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

// Text is trimmed and lowered first, so " Yes " and "T" are true and "no" is false. Values of
// other types go through QVariant::toBool.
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

// Accepts a date, a date-time, or text through parseDate. Text that does not parse gives an
// invalid QDate without throwing.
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

// Same order as asDate: a time, the time part of a date-time, or text through parseTime.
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
    // A time alone is placed on a fixed day, so only its time part carries meaning.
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

// Goes through setCurrentValue, which throws unless the dataset is in Edit or Insert state.
void Field::setValue(const QVariant& v) { m_ds->setCurrentValue(m_col, v); }

// ---------------------------------------------------------------- Dataset

namespace {
// Default upper bound on the rows one read brings in.
constexpr int kDefaultWindowSize = 1024;
// A jump reads this many rows; each further read of a walk in the same direction reads
// kGrowth times more, up to the window size.
constexpr int kJumpRows = 4;
constexpr int kGrowth = 4;
} // namespace

// Every jump starts the read size afresh, so the next walk grows from it.
int Dataset::jumpRows()
{
    m_readSize = qMin(m_windowSize, kJumpRows);
    return m_readSize;
}

// With the default window, a walk after a jump reads 16, 64, 256 and then 1024 rows each time.
// After close, m_readSize is 0, and qMax makes the first walk read 4 rows.
int Dataset::walkRows()
{
    m_readSize = qMin(m_windowSize, qMax(m_readSize, 1) * kGrowth);
    return m_readSize;
}

Dataset::Dataset(QObject* parent) : QObject(parent), m_windowSize(kDefaultWindowSize) {}

namespace {
// Every open dataset, in the order they were opened.
QList<Dataset*>& openDatasets()
{
    // The registry that open appends to and close and the destructor remove from; DatasetsClosed
    // walks it in reverse.
    static QList<Dataset*> open;
    return open;
}
} // namespace

// Removes itself so the registry never keeps a pointer to a destroyed dataset.
Dataset::~Dataset() { openDatasets().removeOne(this); }

QString Dataset::readOnlyText() const { return QStringLiteral("Cannot modify a read-only dataset"); }

// Each call goes through Database::connection, which may open the connection or open it again and
// throws DbError when it cannot.
QSqlDatabase Dataset::connection() const { return Database::connection(m_databaseName); }

// At least two rows: 0 or 1 gives 2.
void Dataset::setWindowSize(int rows) { m_windowSize = qMax(2, rows); }

// The folder can change only while the dataset is closed, and afterClose runs just as it does in
// close.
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

// Emits only on a real change of state.
void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

// Null for an empty window or position -1.
const Dataset::Row* Dataset::currentRow() const
{
    return (m_pos >= 0 && m_pos < m_rows.size()) ? &m_rows[m_pos] : nullptr;
}

// The position is clamped into the new rows, so pos 5 in a three-row window becomes 2, and an
// empty window gives -1. Edge flags left as nullopt mean unknown; hasPrior and hasNext then look
// once.
void Dataset::setWindow(Window w)
{
    m_rows = std::move(w.rows);
    m_pos = m_rows.isEmpty() ? -1 : qBound(0, w.pos, int(m_rows.size()) - 1);
    m_atStart = w.atStart;
    m_atEnd = w.atEnd;
    emit rowsRead();
}

// The column list is cleared before prepareOpen, and the detail column is looked up only after it,
// when the columns are known. The state is set directly and stateChanged is emitted after bof and
// eof are settled, so listeners see consistent flags.
void Dataset::open()
{
    if (isActive())
        return;
    m_columns.clear();
    prepareOpen();
    if (m_master)
        m_detailColumn = fieldIndex(m_detailField);
    // The first read is a jump's worth: four rows with the default window.
    setWindow(readFirst(jumpRows()));
    m_state = State::Browse;
    openDatasets().append(this);
    m_bof = true;
    m_eof = m_rows.isEmpty();
    emit stateChanged(m_state);
    notifyScrolled();
    notifyDataChanged();
}

// Resets the window, buffer, flags and read size, so the next walk grows from a jump again. The
// dataset leaves the registry before Inactive is announced.
void Dataset::close()
{
    if (!isActive())
        return;
    m_rows.clear();
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_pos = -1;
    m_atStart = m_atEnd = true;
    m_bof = m_eof = true;
    m_readSize = 0;
    afterClose();
    openDatasets().removeOne(this);
    setState(State::Inactive);
    emit rowsRead();
    notifyScrolled();
    notifyDataChanged();
}

// Looks for the row in the window by rowid. The stored row is replaced only when the row read
// carries every column, so a partial row does not overwrite a full one.
void Dataset::goToRow(const Row& row)
{
    int at = -1;
    for (int i = 0; i < m_rows.size() && at < 0; ++i)
        if (m_rows[i].rowid == row.rowid)
            at = i;
    if (at >= 0) {
        m_pos = at;
        // The row just read is what the engine holds now.
        if (row.values.size() == m_columns.size())
            m_rows[at] = row;
    } else if (standsAlone(row))
        setWindow(Window{{row}, 0, std::nullopt, std::nullopt});
    else
        setWindow(readAt(row, m_pos, jumpRows()));
    m_bof = m_eof = m_rows.isEmpty();
    notifyScrolled();
    notifyDataChanged();
}

// A pending edit is first posted or dropped by checkBrowseMode. Rows are then read again around
// the current row, or from the start when there is none.
void Dataset::refresh()
{
    requireActive();
    checkBrowseMode();
    if (const Row* row = currentRow())
        setWindow(readAt(*row, m_pos, jumpRows()));
    else
        setWindow(readFirst(jumpRows()));
    m_bof = m_eof = m_rows.isEmpty();
    notifyScrolled();
    notifyDataChanged();
}

// A pending insert counts as a row, even in an empty window.
bool Dataset::isEmpty() const { return m_rows.isEmpty() && m_state != State::Insert; }

// Only when both edges are known to be true does the window hold every row; an unknown edge
// (nullopt) is not equal to true, so countRows asks the engine.
int Dataset::recordCount()
{
    if (!isActive())
        return 0;
    if (m_atStart == true && m_atEnd == true)
        return int(m_rows.size());
    return int(countRows());
}

// What the last read said about the edges, or one look when it could not say; rows
// removed by another connection since then show on the next read.
bool Dataset::hasPrior()
{
    if (!isActive() || m_rows.isEmpty())
        return false;
    // In Insert state the buffer is not a window row, so there is something to move back to.
    if (m_state == State::Insert || m_pos > 0)
        return true;
    // Looks only when the edge is unknown and caches the answer; a known false edge returns true
    // without a read.
    if (!m_atStart)
        m_atStart = !rowBeyond(m_rows[m_pos], false);
    return !*m_atStart;
}

bool Dataset::hasNext()
{
    if (!isActive() || m_rows.isEmpty())
        return false;
    if (m_state == State::Insert || m_pos + 1 < m_rows.size())
        return true;
    // Same as hasPrior: one rowBeyond look, made only while the end edge is unknown.
    if (!m_atEnd)
        m_atEnd = !rowBeyond(m_rows[m_pos], true);
    return !*m_atEnd;
}

// With the start edge known, the first row is already in the window and only the position moves;
// otherwise the first rows are read afresh. scrolled is emitted only when the current rowid
// changes, while dataChanged is always emitted.
void Dataset::first()
{
    requireActive();
    checkBrowseMode();
    const qint64 old = currentRow() ? currentRow()->rowid : -1;
    if (m_atStart == true) {
        m_pos = m_rows.isEmpty() ? -1 : 0;
        freshenCurrent();
    } else
        setWindow(readFirst(jumpRows()));
    m_bof = true;
    m_eof = m_rows.isEmpty();
    if (old != (currentRow() ? currentRow()->rowid : -1))
        notifyScrolled();
    notifyDataChanged();
}

// Mirrors first for the end edge and readLast.
void Dataset::last()
{
    requireActive();
    checkBrowseMode();
    const qint64 old = currentRow() ? currentRow()->rowid : -1;
    if (m_atEnd == true) {
        m_pos = int(m_rows.size()) - 1;
        freshenCurrent();
    } else
        setWindow(readLast(jumpRows()));
    m_eof = true;
    m_bof = m_rows.isEmpty();
    if (old != (currentRow() ? currentRow()->rowid : -1))
        notifyScrolled();
    notifyDataChanged();
}

// Steps inside the window when it can. At the window's last row with the end not known, it reads
// after that row with a growing size, and an empty read marks the end. Failing to move sets eof
// and emits nothing. The m_pos >= 0 check ensures there is a row to read after.
void Dataset::next()
{
    requireActive();
    checkBrowseMode();
    bool moved = false;
    if (m_pos + 1 < m_rows.size()) {
        ++m_pos;
        freshenCurrent();
        moved = true;
    } else if (m_atEnd != true && m_pos >= 0) {
        Window w = readAfter(m_rows[m_pos], walkRows());
        if (w.rows.isEmpty()) {
            m_atEnd = true;
        } else {
            setWindow(std::move(w));
            moved = true;
        }
    }
    if (!moved) {
        m_eof = true;
        return;
    }
    m_bof = m_eof = false;
    notifyScrolled();
    notifyDataChanged();
}

// Mirrors next: it reads before the first row of the window only when standing on it.
void Dataset::prior()
{
    requireActive();
    checkBrowseMode();
    bool moved = false;
    if (m_pos > 0) {
        --m_pos;
        freshenCurrent();
        moved = true;
    } else if (m_atStart != true && m_pos == 0) {
        Window w = readBefore(m_rows[m_pos], walkRows());
        if (w.rows.isEmpty()) {
            m_atStart = true;
        } else {
            setWindow(std::move(w));
            moved = true;
        }
    }
    if (!moved) {
        m_bof = true;
        return;
    }
    m_bof = m_eof = false;
    notifyScrolled();
    notifyDataChanged();
}

// Datasets whose rows are not all in memory ask the engine through locateRow and jump with
// goToRow. Otherwise the window is scanned.
bool Dataset::locate(const QString& fieldName, const QVariant& value)
{
    requireActive();
    checkBrowseMode();
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw LogicError(QStringLiteral("Field '%1' not found").arg(fieldName));
    if (m_rows.isEmpty())
        return false;
    if (!rowsInMemory()) {
        const std::optional<Row> row = locateRow(col, value);
        if (!row)
            return false;
        goToRow(*row);
        m_bof = m_eof = false;
        return true;
    }
    const QVariant want = nativeValue(col, value);
    const int old = m_pos;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_pos = i;
        const QVariant have = currentValue(col);
        // Equal variants match, as do two valid values with the same text, so an integer 5 matches
        // "5".
        if (have == want || (have.isValid() && want.isValid() && have.toString() == want.toString())) {
            m_bof = m_eof = false;
            notifyScrolled();
            notifyDataChanged();
            return true;
        }
    }
    // On failure the old position comes back, and no signal is emitted.
    m_pos = old;
    return false;
}

// In Edit or Insert state the buffer answers, and a missing index gives an invalid value.
QVariant Dataset::currentValue(int column)
{
    if (column < 0 || column >= m_columns.size())
        throw LogicError(QStringLiteral("Field index out of range"));
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(column);
    if (m_pos < 0 || m_pos >= m_rows.size())
        return {};
    Row& row = m_rows[m_pos];
    // Pictures are read only when first asked for. A bit per column in loadedBlobs records the
    // reads, so this applies only to columns 0 to 63.
    if (m_columns[column].type == FieldType::Graphic && column < 64 &&
        !(row.loadedBlobs & (quint64(1) << column))) {
        row.values[column] = readBlob(row.rowid, column);
        row.loadedBlobs |= quint64(1) << column;
    }
    // Rows keep the engine's values; they are converted when read.
    return nativeValue(column, row.values.value(column));
}

// The buffer must already hold one entry per column, as insert and edit arrange.
void Dataset::setCurrentValue(int column, const QVariant& in)
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    if (column < 0 || column >= m_columns.size())
        throw LogicError(QStringLiteral("Field index out of range"));
    const Column& c = m_columns[column];
    // The engine numbers a new row; a number given by the program would be stored
    // in its place.
    if (c.type == FieldType::AutoInc)
        throw LogicError(QStringLiteral("Field '%1' is numbered by the engine and cannot be set").arg(c.name));
    QVariant v;
    // Empty text, blank numbers and empty byte arrays all end as null (an invalid v). A column
    // with no type passes through the switch as Memo, and the code after it then stores the input
    // as given.
    if (in.isValid() && !in.isNull()) {
        switch (c.type.value_or(FieldType::Memo)) {
        case FieldType::Alpha: {
            QString s = in.toString();
            // With size 5, "Hellos" is stored as "Hello".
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
            // Values must fit 32 bits, so 3000000000 throws DbError.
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
            // An invalid date given as a date means no date.
            if (in.typeId() == QMetaType::QDate && !in.toDate().isValid())
                break;
            QDate d = in.typeId() == QMetaType::QDateTime ? in.toDateTime().date()
                      : in.typeId() == QMetaType::QDate   ? in.toDate()
                                                          : parseDate(in.toString());
            if (!d.isValid())
                throw DbError(QStringLiteral("'%1' is not a valid date").arg(in.toString()));
            v = d;
            break;
        }
        case FieldType::Time: {
            if (in.typeId() == QMetaType::QTime && !in.toTime().isValid())
                break;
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
    // Comparing validity too means a null replacing a value, or a value replacing a null, always
    // counts as a change. An unchanged value marks nothing and emits nothing.
    if (m_buffer.value(column) == v && m_buffer.value(column).isValid() == v.isValid())
        return;
    m_buffer[column] = v;
    m_changed[column] = true;
    m_modified = true;
    notifyDataChanged();
}

// Turns the engine's stored values into the column's type on each read. Date or time text that
// does not parse stays as text, and untyped columns pass through unchanged.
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
    // True for a nonzero number or the text "true" in any case.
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

// Null becomes a null of string type. Dates and times become the engine's text forms, and a
// date-time at midnight is stored as its date alone. Flags become 1 or 0.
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
    // Names are nearly always spelt as defined: an exact comparison finds them fastest.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == name)
            return i;
    // Second pass ignores case, so "name" finds "NAME". -1 when neither pass finds the name.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Unlike fieldIndex, an unknown name throws LogicError.
Field Dataset::field(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw LogicError(QStringLiteral("Field '%1' not found").arg(name));
    return Field(this, i);
}

// writable is checked before a pending edit is settled. The position is remembered after settling,
// so cancel returns to where the user was. The buffer starts from the column defaults, and a
// detail's key column takes the master's current value in native form.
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

// An empty dataset turns edit into insert.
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
    // On a shared database the row is edited as it is now, not as a window read
    // earlier held it.
    if (!rowsInMemory() && engineOf(connection()).sharedByDesks()) {
        Row now = readBack(m_rows[m_pos].rowid);
        if (now.values.size() == m_columns.size())
            m_rows[m_pos] = std::move(now);
    }
    m_buffer.clear();
    for (int i = 0; i < m_columns.size(); ++i)
        m_buffer << currentValue(i); // reads the pictures too, so all is compared on saving
    m_original = m_rows[m_pos].values;
    m_theirs.reset();
    m_changed = QList<bool>(m_columns.size(), false);
    m_modified = false;
    setState(State::Edit);
    notifyDataChanged();
}

// Required fields are checked before anything is written. An insert takes the rowid the engine
// gives.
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
    for (const QVariant& v : std::as_const(m_buffer))
        values << toStorage(v);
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
        // An edit writes only the columns marked changed; with none, nothing is written, but the
        // row is still read back.
        if (!changed.isEmpty() && !updateRow(rowid, values, changed, m_original)) {
            // Nothing was written: the typing stays for the user to decide on.
            std::optional<QVariantList> now = readStored(rowid);
            const DbError refused = now ? DbError::rowChanged(differingFields(m_original, *now)) : DbError::rowDeleted();
            m_theirs = std::move(now);
            throw refused;
        }
    }
    m_buffer.clear();
    m_changed.clear();
    m_original.clear();
    m_theirs.reset();
    m_modified = false;
    // The state is set directly, and stateChanged is emitted only after the row is placed, so
    // listeners such as details see the new row. It is emitted on failure too, so nobody is left
    // believing the dataset still edits.
    m_state = State::Browse;
    // The written row as the engine holds it, in its place in the order. The write
    // stands even when reading it back fails; the failure still reaches the caller.
    try {
        placeRow(readBack(rowid), fallback);
    } catch (...) {
        m_bof = m_eof = m_rows.isEmpty();
        emit stateChanged(m_state);
        throw;
    }
    m_bof = m_eof = m_rows.isEmpty();
    notifyScrolled();
    notifyDataChanged();
    emit stateChanged(m_state);
}

// A cancelled insert goes back to the remembered position, clamped into the window; a cancelled
// edit keeps its position.
void Dataset::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool wasInsert = m_state == State::Insert;
    m_buffer.clear();
    m_changed.clear();
    m_original.clear();
    m_theirs.reset();
    m_modified = false;
    m_state = State::Browse;
    if (wasInsert) {
        m_pos = m_rows.isEmpty() ? -1 : qBound(0, m_insertReturnPos, int(m_rows.size()) - 1);
        m_bof = m_eof = m_rows.isEmpty();
        notifyScrolled();
    }
    emit stateChanged(m_state);
    notifyDataChanged();
}

// A pending insert is simply dropped. A pending edit is dropped without saving before the delete.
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
    const Row gone = m_rows[m_pos];
    deleteRow(gone.rowid);
    // The row that followed the deleted one in the order, or the new last row.
    setWindow(readAt(gone, m_pos, jumpRows()));
    m_bof = m_eof = m_rows.isEmpty();
    notifyScrolled();
    notifyDataChanged();
}

// A row standsAlone accepts becomes a one-row window with unknown edges; otherwise the rows around
// it are read, with fallbackPos as the position wanted.
void Dataset::placeRow(const Row& row, int fallbackPos)
{
    if (standsAlone(row))
        setWindow(Window{{row}, 0, std::nullopt, std::nullopt});
    else
        setWindow(readAt(row, fallbackPos, jumpRows()));
}

namespace {
// Invalid and null count as the same, so an invalid value equals a null string, while null and 0
// differ.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    return aNull || bNull ? aNull == bNull : a == b;
}
} // namespace

// Only stored columns are compared, each side converted first, so the text "7" and the integer 7
// agree in a LongInt column.
QStringList Dataset::differingFields(const QVariantList& a, const QVariantList& b) const
{
    QStringList out;
    for (int i = 0; i < m_columns.size(); ++i)
        if (storedColumn(i) && !sameValue(nativeValue(i, a.value(i)), nativeValue(i, b.value(i))))
            out << m_columns[i].name;
    return out;
}

// m_theirs has two levels. Outer empty means no save was refused, and inner empty means the row
// was deleted elsewhere. Either way, only the next post writes.
void Dataset::keepMine()
{
    if (m_state != State::Edit || !m_theirs)
        throw LogicError(QStringLiteral("No save was refused for a change made elsewhere"));
    if (*m_theirs) {
        // What is on screen is saved over their row, compared with it as it is now.
        m_original = **m_theirs;
        for (int i = 0; i < m_columns.size(); ++i)
            if (storedColumn(i) && !sameValue(nativeValue(i, m_original.value(i)), m_buffer.value(i)))
                m_changed[i] = true;
    } else {
        // Their desk deleted it: saving brings it back, with its key.
        m_insertReturnPos = m_pos;
        m_changed = QList<bool>(m_columns.size(), true);
        m_original.clear();
        setState(State::Insert);
    }
    m_theirs.reset();
    m_modified = true;
}

// Drops the typing and shows the row as the engine now holds it.
void Dataset::takeTheirs()
{
    requireActive();
    cancel();
    rereadCurrent();
}

// Only in Browse state. A row read back with every column is placed in order; otherwise the rows
// around the old row are read.
void Dataset::rereadCurrent()
{
    requireActive();
    if (m_state != State::Browse)
        return;
    if (const Row* row = currentRow()) {
        const Row anchor = *row;
        const Row back = readBack(anchor.rowid);
        if (back.values.size() == m_columns.size())
            placeRow(back, m_pos);
        else // gone, or a kind that reads everything again
            setWindow(readAt(anchor, m_pos, jumpRows()));
    } else {
        setWindow(readFirst(jumpRows()));
    }
    m_bof = m_eof = m_rows.isEmpty();
    notifyScrolled();
    notifyDataChanged();
}

// Runs only when m_rereadOnStep is set, the rows are not all in memory, a row is current and the
// engine is shared by desks.
void Dataset::freshenCurrent()
{
    // A table reads one row by its rowid; kinds that hold everything read it all when
    // they are refreshed. A file has no other desk.
    if (!m_rereadOnStep || rowsInMemory() || m_pos < 0 || !engineOf(connection()).sharedByDesks())
        return;
    Row now = readBack(m_rows[m_pos].rowid);
    if (now.values.size() == m_columns.size())
        m_rows[m_pos] = std::move(now);
    else
        setWindow(readAt(m_rows[m_pos], m_pos, jumpRows()));
}

// Moving while editing saves a modified buffer and drops an unmodified one. post may throw, and
// the move then never happens.
void Dataset::checkBrowseMode()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (m_modified)
        post();
    else
        cancel();
}

// Old connections are dropped first, so calling this twice never connects twice. When closed, the
// detail column is found at open.
void Dataset::setMaster(Dataset* master, const QString& masterField, const QString& detailField)
{
    for (const auto& c : std::as_const(m_masterConnections))
        disconnect(c);
    m_masterConnections.clear();
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    m_detailColumn = isActive() ? fieldIndex(detailField) : -1;
    if (!master)
        return;
    m_masterConnections << connect(master, &Dataset::scrolled, this, &Dataset::masterScrolled);
    // A master that begins or drops a new row has no key for its details yet.
    m_masterConnections << connect(master, &Dataset::stateChanged, this, [this](State s) {
        if (s == State::Insert || s == State::Browse)
            masterScrolled();
    });
    // Clears the pointer when the master is destroyed, so masterValue and insert never use it
    // afterwards.
    m_masterConnections << connect(master, &QObject::destroyed, this, [this] { m_master = nullptr; });
}

// Null while the master is closed, inserting or empty. The value is in storage form, the form the
// engine compares against.
QVariant Dataset::masterValue() const
{
    if (!m_master || !m_master->isActive())
        return {};
    if (m_master->state() == State::Insert || m_master->isEmpty())
        return {};
    const int col = m_master->fieldIndex(m_masterField);
    if (col < 0)
        throw LogicError(QStringLiteral("Field '%1' not found").arg(m_masterField));
    return toStorage(m_master->currentValue(col));
}

// Every master move sends a detail back to its first rows, after its pending edit is posted or
// dropped.
void Dataset::masterScrolled()
{
    if (!isActive())
        return;
    checkBrowseMode();
    setWindow(readFirst(jumpRows()));
    m_bof = true;
    m_eof = m_rows.isEmpty();
    notifyScrolled();
    notifyDataChanged();
}

// Calls nest by a counter, and a call with the counter at zero is ignored. The held signals go out
// once each, scrolled before dataChanged. The flags are cleared before emitting, so a slot that
// disables controls again starts clean.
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

// While controls are disabled, only the fact of a change is kept, however many changes happen.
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

// ---------------------------------------------------------------- DatasetsClosed

DatasetsClosed::DatasetsClosed(const QString& dataFolder)
{
    // cleanPath lets "a/b/" match "a/b". The registry is copied because close removes entries from
    // it.
    const QString folder = QDir::cleanPath(dataFolder);
    const QList<Dataset*> open = openDatasets();
    // Details first: closing a master never finds a detail of it still open.
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        Dataset* ds = *it;
        if (!ds->isActive() || QDir::cleanPath(ds->databaseName()) != folder)
            continue; // closed meanwhile along with its master, or on another folder
        ds->close();
        // Prepending keeps the closed datasets in opening order, so reopen opens masters before
        // their details.
        m_closed.prepend(ds);
    }
}

// Datasets destroyed meanwhile are skipped. Only DbError is caught, and its text is collected.
QStringList DatasetsClosed::reopen()
{
    QStringList errors;
    for (const QPointer<Dataset>& ds : std::as_const(m_closed)) {
        if (!ds)
            continue;
        try {
            ds->open();
        } catch (const DbError& e) {
            errors << e.text();
        }
    }
    m_closed.clear();
    return errors;
}

} // namespace rw
