#pragma once
// "Calendar File": one employee's visits over a range of days saved as an iCalendar
// file for the employee's phone or desktop calendar. The dialog asks for the employee
// and the days, then for the file; the visits are read and written by CalendarFile.
#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QDateEdit;
class QPushButton;

namespace rw {
class DataModule;
namespace sched {
class CalendarVisits;
}

class CalendarFileDialog : public QDialog
{
    Q_OBJECT
public:
    // What the dialog asks for.
    struct Request
    {
        QString employee;
        QDate first;
        QDate last;
    };

    // data: the appointment tables' module; workingFolder: the file is proposed there.
    CalendarFileDialog(DataModule* data, const QString& workingFolder, QWidget* parent = nullptr);

    // Asks for the employee (one of names, `chosen` first offered) and the days (the
    // week from `day`), then for the file, and saves the calendar there.
    void openFor(const QStringList& names, const QString& chosen, const QDate& day);

    // The choices shown, and read back as one.
    void setRequest(const QStringList& names, const Request& request);
    Request request() const;
    // Saves the calendar of a request into a file; messages say how it went. True when
    // the file was written.
    bool saveCalendar(const Request& request, const QString& path);

    // The moment written into the file as its making (for tests).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    QComboBox* employeeCombo() const { return m_employeeCombo; }
    QDateEdit* fromPicker() const { return m_fromPicker; }
    QDateEdit* toPicker() const { return m_toPicker; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // Handlers.
    void onSaveClicked(); // btnCalendarSaveClick

private:
    QString dataFolder() const;
    QString proposedFile(const Request& request) const;

    DataModule* m_data;
    QString m_workingFolder;
    rw::sched::CalendarVisits* m_visits;
    std::function<QDateTime()> m_now;
    QComboBox* m_employeeCombo;
    QDateEdit* m_fromPicker;
    QDateEdit* m_toPicker;
    QPushButton* m_saveButton;
    QPushButton* m_cancelButton;
};

} // namespace rw
