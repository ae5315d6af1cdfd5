#pragma once
// Data-bound controls: each shows one field of its data source's current row,
// pending changes included, and typing into it is a pending change at once.
#include "database/DataSource.h"
#include "database/Dataset.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;

namespace rw {

class FieldLink : public QObject
{
    Q_OBJECT
public:
    FieldLink(DataSource* source, const QString& fieldName, QWidget* control,
              std::function<void(FieldLink*)> refresh);
    DataSource* dataSource() const { return m_source; }
    QString fieldName() const { return m_fieldName; }
    QWidget* control() const { return m_control; }

    // The value of the current row (pending changes included); invalid without a row.
    QVariant value() const;
    std::optional<Field> field() const;
    // Stores a value typed into the control (edit mode is started when the source
    // allows). Returns false when the dataset cannot take a value now.
    bool write(const QVariant& v);
    void refresh();

private:
    QPointer<DataSource> m_source;
    QString m_fieldName;
    QPointer<QWidget> m_control;
    std::function<void(FieldLink*)> m_refresh;
    bool m_writing = false;
};

// Text the field cannot take (letters in a number field) is kept in the box, not
// written, and the box's property "rw_invalid" is set true until valid text is typed.
FieldLink* bindLineEdit(QLineEdit* edit, DataSource* source, const QString& fieldName);
FieldLink* bindLabel(QLabel* label, DataSource* source, const QString& fieldName,
                     std::function<QString(const Field&)> format = {});
FieldLink* bindCheckBox(QCheckBox* box, DataSource* source, const QString& fieldName);
// Without load/save the text is plain; a rich text box passes its own codec.
FieldLink* bindTextEdit(QTextEdit* edit, DataSource* source, const QString& fieldName,
                        std::function<void(QTextEdit*, const QString&)> load = {},
                        std::function<QString(QTextEdit*)> save = {});
// Shows a stored picture (header + BMP) scaled into the label.
FieldLink* bindPicture(QLabel* label, DataSource* source, const QString& fieldName);

// First, Prior, Next and Last on a data source's dataset, and nothing else.
class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit DBNavigator(QWidget* parent = nullptr);
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    QToolButton* firstButton() const { return m_first; }
    QToolButton* priorButton() const { return m_prior; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* lastButton() const { return m_last; }

private:
    void updateButtons();
    void act(void (Dataset::*move)());
    QPointer<DataSource> m_source;
    QToolButton* m_first;
    QToolButton* m_prior;
    QToolButton* m_next;
    QToolButton* m_last;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace rw
