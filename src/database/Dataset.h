#pragma once
// The record model every section relies on: a dataset has one current row and is in
// browse, edit or insert mode. Typed values are pending in the row buffer until post;
// cancel drops them (a row begun by insert disappears); moving to another row posts
// first when a field was changed, else just leaves edit or insert mode; edit on an
// empty dataset begins a new row; closing drops pending changes. Every engine failure
// is thrown as DbError (a failed read too); a failed post leaves the row in its mode
// with its values. A name the data layer does not know is a LogicError.
//
// How rows are read depends on the kind of dataset:
//  - a Table reads through a cursor on its index order: it holds one window of rows
//    and moves it with keyset queries on the index columns and the rowid, so no step
//    reads more than a window whatever the table holds. A jump (first, last, locate,
//    nearest key) reads a few rows; a walk reads windows that grow up to
//    windowSize() (1,024 by default). A post writes the one row, reads it back (the
//    engine's values, the auto-increment key above all) and puts the cursor on it in
//    index order; a delete moves to the next row in order, or the last. Rows written
//    by another connection show on the next window read. recordCount() asks the
//    engine when the window does not hold every row; hasPrior()/hasNext() answer "is
//    there a row before/after this one" with at most one look, without counting.
//  - a Query reads its whole result when it opens (its conditions bound it) and keeps
//    it in memory; a post through a live query reads the result again.
// Pictures are read on first use in both.
#include "database/DbError.h"
#include "database/TableDefs.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QTime>
#include <QVariant>
#include <optional>

namespace rw {

class Dataset;

// A column of a dataset: its name and, where Rotawell knows it, its table type.
struct Column
{
    QString name;
    std::optional<FieldType> type; // unknown for computed query columns
    int size = 0;
    bool required = false;
    QVariant defaultValue;
};

// A handle on one field of the current row, reached by name.
class Field
{
public:
    Field(Dataset* ds, int column) : m_ds(ds), m_col(column) {}
    QString name() const;
    std::optional<FieldType> type() const;
    int size() const;

    QVariant value() const; // invalid when null
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBlob() const;

    // Setting needs edit or insert mode (a data source with auto-edit starts it).
    void setValue(const QVariant& v);
    void clear() { setValue(QVariant()); }

private:
    Dataset* m_ds;
    int m_col;
};

class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // Database location: the data folder. A new dataset has the alias "RWL", which
    // names no folder; it must be set before opening and cannot change while open.
    void setDatabaseName(const QString& dataFolder);
    QString databaseName() const { return m_databaseName; }

    void open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    void refresh(); // reads the rows again, staying on the current row where it still exists

    // The most rows a table holds in memory at a time (at least 2). Tests make it small
    // so that every step crosses a window's edge.
    void setWindowSize(int rows);

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const; // no stored row and none being inserted
    int recordCount();    // stored rows (a row being inserted is not counted)
    // Is there a row before / after the current one? A row being inserted has no
    // place yet: every stored row is both.
    bool hasPrior();
    bool hasNext();

    // Exact match on one field; true when found (the current row moves), else the
    // current row stays.
    bool locate(const QString& fieldName, const QVariant& value);

    // Editing.
    void insert();
    void append() { insert(); }
    void edit();
    void post();
    void cancel();
    void remove();
    State state() const { return m_state; }
    bool modified() const { return m_modified; }
    // Posts pending changes when a field was changed, else leaves edit or insert mode.
    void checkBrowseMode();

    // Another desk may change or delete the row being edited. A post then writes
    // nothing: it throws DbError (rowChangedElsewhere(), naming the fields the other
    // desk changed) and the row stays in edit mode with the typing. The user chooses:
    //  - keepMine(): the row as the other desk left it becomes the row compared with,
    //    and every field that differs from what is being edited is written by the next
    //    post (a row deleted meanwhile is inserted again with its key by it);
    //  - takeTheirs(): the typing is dropped and the row is read again.
    void keepMine();
    void takeTheirs();
    // A page that shows one record at a time, on a database other desks share, reads the
    // row it steps onto again (one row by its rowid), so that it shows what they saved
    // since the window was read. Off by default: walks over many rows read windows.
    void setRereadOnStep(bool on) { m_rereadOnStep = on; }
    // Reads the current row again as the engine holds it now (in browse mode), so that
    // a page that is not being edited shows what other desks saved; a row deleted
    // meanwhile gives way to the next in order.
    void rereadCurrent();

    // While disabled (the calls nest), walking or changing rows tells neither the bound
    // controls nor the detail datasets; the last enable tells them once, so a loop over
    // many rows does not redraw a page or re-read details for every row it passes.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();

    // Fields.
    int fieldCount() const { return int(m_columns.size()); }
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // -1 when none
    Field field(const QString& name);           // throws LogicError for an unknown field
    Field fieldAt(int column) { return Field(this, column); }
    QVariant value(const QString& name) { return field(name).value(); }
    void setValue(const QString& name, const QVariant& v) { field(name).setValue(v); }
    const Column& column(int i) const { return m_columns[i]; }

    // The engine's form of a value: dates as ISO text, times as "HH:mm:ss", Booleans
    // as 1/0, a date-time as "yyyy-MM-dd HH:mm:ss" (just the date at midnight).
    static QVariant toStorage(const QVariant& v);
    // A field's value as text (Field::asString): dates dd/MM/yyyy, times HH:mm:ss,
    // Booleans True/False, nothing for null.
    static QString displayText(const QVariant& nativeValue);

    // Master/detail: the dataset shows only the rows whose detailField equals the
    // master's masterField, and follows the master's current row.
    void setMaster(Dataset* master, const QString& masterField, const QString& detailField);
    Dataset* master() const { return m_master; }
    QString masterField() const { return m_masterField; }
    QString detailField() const { return m_detailField; }

    QSqlDatabase connection() const;

signals:
    // The current row, its values or the rows themselves changed.
    void dataChanged();
    void stateChanged(rw::Dataset::State state);
    // The current row moved to another row (the detail datasets follow this).
    void scrolled();
    // The rows held were read anew (opened, moved to another window, written, closed).
    void rowsRead();

protected:
    struct Row
    {
        qint64 rowid = -1;
        QVariantList values; // as the engine gave them
        quint64 loadedBlobs = 0; // picture columns are read lazily; bit i: column i read
    };
    // Rows in the dataset's order, with the current one and whether the rows reach the
    // first and the last row of the whole dataset (nullopt: not known yet).
    struct Window
    {
        QList<Row> rows;
        int pos = -1;
        std::optional<bool> atStart = true;
        std::optional<bool> atEnd = true;
    };

    // What the kinds of dataset do differently. `rows` is how many rows a read should
    // bring; kinds that hold everything ignore it.
    virtual void prepareOpen() = 0; // fills m_columns
    virtual Window readFirst(int rows) = 0;
    virtual Window readLast(int rows) = 0;
    // The rows after / before the given one, the nearest current; no rows when none.
    virtual Window readAfter(const Row& row, int rows) = 0;
    virtual Window readBefore(const Row& row, int rows) = 0;
    // Is there a row after / before the given one?
    virtual bool rowBeyond(const Row& row, bool after) = 0;
    // The window whose current row is the anchor's row, else the first row after the
    // anchor's place in the order, else the last row (fallbackPos: a place in the
    // present window, for kinds that have no order of their own).
    virtual Window readAt(const Row& anchor, int fallbackPos, int rows) = 0;
    // A written row as the engine now holds it; only the rowid is needed by kinds
    // that read everything again.
    virtual Row readBack(qint64 rowid) { return Row{rowid, {}, 0}; }
    // Can a row just read from the engine stand as the window by itself (its place
    // in the order is then found by the next step)? Not where a master's condition
    // might leave it out, nor where everything is read again anyway.
    virtual bool standsAlone(const Row& row) const { return false; }
    virtual qint64 countRows() = 0;
    // Kinds that hold every row in memory locate by comparing there.
    virtual bool rowsInMemory() const = 0;
    virtual std::optional<Row> locateRow(int column, const QVariant& value) { return std::nullopt; }
    virtual bool writable() const = 0;
    virtual qint64 insertRow(const QVariantList& values) { throw DbError(readOnlyText()); }
    // Writes the changed fields where the row still holds `original` (see
    // rowwriter::updateRow); false when another desk changed or deleted it since.
    virtual bool updateRow(qint64 rowid, const QVariantList& values, const QList<int>& changed,
                           const QVariantList& original)
    {
        throw DbError(readOnlyText());
    }
    // Every stored field of the row as the engine holds it now; nothing when it is gone.
    virtual std::optional<QVariantList> readStored(qint64 rowid) { throw DbError(readOnlyText()); }
    // Whether the column is a stored field of the row written (compared on saving).
    virtual bool storedColumn(int column) const { return m_columns[column].type.has_value(); }
    virtual void deleteRow(qint64 rowid) { throw DbError(readOnlyText()); }
    virtual QVariant readBlob(qint64 rowid, int column) { return {}; }
    virtual QString readOnlyText() const;
    virtual void afterClose() {}

    // Helpers for the kinds.
    QVariant nativeValue(int column, const QVariant& v) const; // SQLite → native
    QVariant masterValue() const;
    bool hasMaster() const { return m_master != nullptr; }
    int masterDetailColumn() const { return m_detailColumn; }
    // Moves to a row found by the kind (locate, nearest key): within the window when
    // it is there, else the window is read around it.
    void goToRow(const Row& row);
    const Row* currentRow() const;
    const QList<Row>& rowsHeld() const { return m_rows; }
    QList<Column> m_columns;

private:
    friend class Field;
    QVariant currentValue(int column);
    void setCurrentValue(int column, const QVariant& v);
    void requireActive() const;
    void setState(State s);
    // Takes a window that was read; the current row is its pos.
    void setWindow(Window w);
    // How many rows to read for a jump, and for the next read of a walk.
    int jumpRows();
    int walkRows();
    void masterScrolled();
    void notifyDataChanged();
    void notifyScrolled();
    // The fields whose engine values differ between two forms of one row.
    QStringList differingFields(const QVariantList& a, const QVariantList& b) const;
    // Puts a row read back from the engine in its place in the order.
    void placeRow(const Row& row, int fallbackPos);
    // A row stepped onto on a shared database shows what it holds now.
    void freshenCurrent();

    QString m_databaseName = QStringLiteral("RWL");
    State m_state = State::Inactive;
    QList<Row> m_rows; // the window
    int m_pos = -1;    // the current row in the window, -1 when none
    std::optional<bool> m_atStart = true;
    std::optional<bool> m_atEnd = true;
    bool m_bof = true;
    bool m_eof = true;
    int m_windowSize;
    int m_readSize = 0; // rows the next read of a walk brings
    QVariantList m_buffer;
    QList<bool> m_changed;
    QVariantList m_original; // the row being edited as it was read (engine's values)
    // After a post found the row changed elsewhere: the row as it is now (nullopt when
    // deleted); unset otherwise.
    std::optional<std::optional<QVariantList>> m_theirs;
    bool m_modified = false;
    int m_insertReturnPos = -1;
    int m_controlsDisabled = 0;
    bool m_rereadOnStep = false;
    bool m_dataChangedHeld = false;
    bool m_scrolledHeld = false;

    Dataset* m_master = nullptr;
    QString m_masterField;
    QString m_detailField;
    int m_detailColumn = -1;
    QList<QMetaObject::Connection> m_masterConnections;
};

// Disables a dataset's controls for a scope.
// Every dataset open on a data folder, closed while a change replaces the data file under
// them (a restore), and opened again afterwards in the order they had been opened, so
// that a master opens before its details.
class DatasetsClosed
{
public:
    explicit DatasetsClosed(const QString& dataFolder);
    DatasetsClosed(const DatasetsClosed&) = delete;
    DatasetsClosed& operator=(const DatasetsClosed&) = delete;
    // Opens them again on the file now there: the engine's texts of those that could
    // not be opened.
    QStringList reopen();
    int count() const { return int(m_closed.size()); }

private:
    QList<QPointer<Dataset>> m_closed;
};

class ControlsDisabled
{
public:
    explicit ControlsDisabled(Dataset* ds) : m_ds(ds) { m_ds->disableControls(); }
    ~ControlsDisabled() { m_ds->enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    Dataset* m_ds;
};

} // namespace rw
