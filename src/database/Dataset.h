#pragma once
// The record model every section relies on: a dataset has one current row and is in
// browse, edit or insert mode. Typed values are pending in the row buffer until post;
// cancel drops them (a row begun by insert disappears); moving to another row posts
// first when a field was changed, else just leaves edit or insert mode; edit on an
// empty dataset begins a new row; closing drops pending changes. Every engine failure
// is thrown as DbError; a failed post leaves the row in its mode with its values.
//
// Rows are read into memory in the dataset's order when it opens (pictures are read on
// first use), so walking is cheap; locating and nearest-key positioning ask the engine
// through its indexes and then find the row by its rowid. After every post the rows are
// read again, so a posted row always shows the values the engine gave it (auto-increment
// keys above all) and stands in its place in the order.
#include "database/DbError.h"
#include "database/TableDefs.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QTime>
#include <QVariant>
#include <optional>

namespace rw {

class Dataset;
class DataSource;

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
    void refresh(); // re-reads the rows, staying on the current row where it still exists

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const { return m_pos; } // 0-based position of the current row, -1 when none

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

    // While disabled (the calls nest), walking or changing rows tells neither the bound
    // controls nor the detail datasets; the last enable tells them once, so a loop over
    // many rows does not redraw a page or re-read details for every row it passes.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();

    // Fields.
    int fieldCount() const { return int(m_columns.size()); }
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // -1 when none
    Field field(const QString& name);           // throws DbError for an unknown field
    Field fieldAt(int column) { return Field(this, column); }
    QVariant value(const QString& name) { return field(name).value(); }
    void setValue(const QString& name, const QVariant& v) { field(name).setValue(v); }
    const Column& column(int i) const { return m_columns[i]; }

    // The engine's form of a value: dates as ISO text, times as "HH:mm:ss", Booleans
    // as 1/0, a date-time as "yyyy-MM-dd HH:mm:ss" (just the date at midnight).
    static QVariant toStorage(const QVariant& v);

    // Master/detail: the dataset shows only the rows whose detailField equals the
    // master's masterField, and follows the master's current row.
    void setMasterSource(DataSource* master, const QString& masterField, const QString& detailField);
    DataSource* masterSource() const { return m_master; }

    QSqlDatabase connection() const;

signals:
    // The current row, its values or the rows themselves changed.
    void dataChanged();
    void stateChanged(rw::Dataset::State state);
    // The current row moved to another row (the detail datasets follow this).
    void scrolled();
    void beforeClose();

protected:
    struct Row
    {
        qint64 rowid = -1;
        QVariantList values; // as the engine gave them
        quint64 loadedBlobs = 0; // picture columns are read lazily; bit i: column i read
    };

    // What the kinds of dataset do differently.
    virtual void prepareOpen() = 0;                      // fills m_columns
    virtual QList<Row> loadRows() = 0;                   // in the dataset's order
    virtual bool writable() const = 0;
    virtual qint64 insertRow(const QVariantList& values) { throw DbError(readOnlyText()); }
    virtual void updateRow(qint64 rowid, const QVariantList& values, const QList<int>& changed)
    {
        throw DbError(readOnlyText());
    }
    virtual void deleteRow(qint64 rowid) { throw DbError(readOnlyText()); }
    virtual QVariantList readRow(qint64 rowid) { return {}; }
    virtual QVariant readBlob(qint64 rowid, int column) { return {}; }
    virtual std::optional<qint64> locateRowid(int column, const QVariant& value) { return std::nullopt; }
    virtual QString readOnlyText() const;
    virtual void afterClose() {}

    // Helpers for the kinds.
    QVariant storageValue(int column, const QVariant& v) const; // native → SQLite
    QVariant nativeValue(int column, const QVariant& v) const;  // SQLite → native
    QVariant masterValue() const;
    bool hasMaster() const { return m_master != nullptr; }
    int masterDetailColumn() const { return m_detailColumn; }
    void goToRowid(qint64 rowid, int fallbackPos);
    bool moveToRowid(qint64 rowid); // false when the rowid is not loaded
    void setRows(QList<Row> rows);
    QList<Column> m_columns;

private:
    friend class Field;
    QVariant currentValue(int column);
    void setCurrentValue(int column, const QVariant& v);
    void requireActive() const;
    void setState(State s);
    void reload(qint64 keepRowid, int fallbackPos);
    void setPos(int pos);
    void masterScrolled();
    const QVariantList* currentRowValues() const;
    void notifyDataChanged();
    void notifyScrolled();

    QString m_databaseName = QStringLiteral("RWL");
    State m_state = State::Inactive;
    QList<Row> m_rows;
    QHash<qint64, int> m_posOfRowid;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    QVariantList m_buffer;
    QList<bool> m_changed;
    bool m_modified = false;
    int m_insertReturnPos = -1;
    int m_controlsDisabled = 0;
    bool m_dataChangedHeld = false;
    bool m_scrolledHeld = false;

    DataSource* m_master = nullptr;
    QString m_masterField;
    QString m_detailField;
    int m_detailColumn = -1;
    QMetaObject::Connection m_masterConnection;
};

// Disables a dataset's controls for a scope.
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
