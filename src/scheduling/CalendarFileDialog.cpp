/*
 * Lets the user choose one employee and a range of days, then a file, and writes that employee's
 * visits there as an iCalendar file. openFor fills the choices through setRequest, offering the
 * week from the given day, and runs the dialog modally. onSaveClicked accepts only once an
 * employee is chosen and the last day is not before the first. The path is asked for only after
 * that. saveCalendar then reads the visits through CalendarVisits, turns them into text with
 * calendarText and writes it with saveCalendarFile, saying through messages how each step went.
 */
#include "scheduling/CalendarFileDialog.h"

#include "database/DbError.h"
#include "database/DataModule.h"
#include "database/Table.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "scheduling/CalendarFile.h"
#include "ui_CalendarFileDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>

namespace rw {

namespace {
QString shortDate(const QDate& d) { return QLocale().toString(d, QLocale::ShortFormat); }
} // namespace

CalendarFileDialog::CalendarFileDialog(DataModule* data, const QString& workingFolder, QWidget* parent)
    : QDialog(parent), m_data(data), m_workingFolder(workingFolder), m_now([] { return QDateTime::currentDateTime(); })
{
    // The Ui object is a local: once setupUi has built the widgets, only the pointers copied below
    // are kept.
    Ui::CalendarFileDialog ui;
    ui.setupUi(this);
    // Parented to the dialog, so Qt deletes it with the dialog.
    m_visits = new rw::sched::CalendarVisits(this);
    m_employeeCombo = ui.cbCalendarEmployee;
    m_fromPicker = ui.CalendarFromPicker;
    m_toPicker = ui.CalendarToPicker;
    m_saveButton = ui.btnCalendarSave;
    m_cancelButton = ui.btnCalendarCancel;
    // Days are shown as the user's own short dates.
    for (QDateEdit* picker : {m_fromPicker, m_toPicker})
        picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));

    connect(m_saveButton, &QPushButton::clicked, this, &CalendarFileDialog::onSaveClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString CalendarFileDialog::dataFolder() const
{
    // Without a data module the folder is an empty string, and it is handed to read as it is.
    return m_data ? m_data->appointmentTable()->databaseName() : QString();
}

void CalendarFileDialog::setRequest(const QStringList& names, const Request& request)
{
    m_employeeCombo->clear();
    m_employeeCombo->addItems(names);
    // For names {"Ann", "Bo"} and a requested "Cy", indexOf gives -1 and "Ann" is offered. An
    // empty list gives index -1 and no current item, so request() returns an empty employee, which
    // onSaveClicked refuses.
    const int chosen = int(names.indexOf(request.employee));
    m_employeeCombo->setCurrentIndex(chosen >= 0 ? chosen : (names.isEmpty() ? -1 : 0));
    m_fromPicker->setDate(request.first);
    m_toPicker->setDate(request.last);
}

CalendarFileDialog::Request CalendarFileDialog::request() const
{
    return {m_employeeCombo->currentText(), m_fromPicker->date(), m_toPicker->date()};
}

void CalendarFileDialog::onSaveClicked()
{
    const Request r = request();
    if (r.employee.isEmpty()) {
        rw::Messages::information(tr("Please choose an employee."));
        return;
    }
    // Equal days pass this check: the calendar then covers that one day.
    if (r.last < r.first) {
        rw::Messages::information(tr("The last day comes before the first. Please choose the days again."));
        return;
    }
    // accept() makes exec() in openFor return Accepted; only then is the file asked for.
    accept();
}

void CalendarFileDialog::openFor(const QStringList& names, const QString& chosen, const QDate& day)
{
    // Seven days, both ends included: for example, Monday the 3rd to Sunday the 9th.
    setRequest(names, {chosen, day, day.addDays(6)});
    if (exec() != QDialog::Accepted)
        return;
    const Request r = request();
    const QString path = rw::FileDialogs::getSaveFileName(
        this, {tr("Save Calendar File"), proposedFile(r), tr("Calendar files (*.ics)"), QStringLiteral("ics")});
    // An empty path means the file dialog was cancelled; nothing is read or written.
    if (path.isEmpty())
        return;
    saveCalendar(r, path);
}

// "Ann Lee 2025-03-03 to 2025-03-09.ics" in the working folder.
QString CalendarFileDialog::proposedFile(const Request& r) const
{
    QString name = tr("%1 %2 to %3").arg(r.employee, r.first.toString(Qt::ISODate), r.last.toString(Qt::ISODate));
    // Characters that file names may not hold become "-": an employee "A/B" gives "A-B 2025-03-03
    // to 2025-03-09". The ISO dates hold only digits and "-", so they pass unchanged.
    name.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")), QStringLiteral("-"));
    // With no working folder, the file is proposed in the process's current directory.
    const QString folder = m_workingFolder.isEmpty() ? QDir::currentPath() : m_workingFolder;
    return QDir(folder).filePath(name + QStringLiteral(".ics"));
}

bool CalendarFileDialog::saveCalendar(const Request& r, const QString& path)
{
    QList<rw::sched::CalendarVisit> visits;
    try {
        // A DbError from reading ends the save before any file is made, so an existing file at the
        // path is left as it is.
        visits = m_visits->read(dataFolder(), r.employee, r.first, r.last);
    } catch (const rw::DbError& e) {
        rw::Messages::error(tr("The calendar file could not be made: %1").arg(e.text()));
        return false;
    }
    // The VTIMEZONE describes the computer's zone, and m_now() supplies the file's DTSTAMP.
    const QByteArray text = rw::sched::calendarText(visits, QTimeZone::systemTimeZone(), r.first, r.last, m_now(),
                                                    tr("Visits of %1").arg(r.employee));
    QString why;
    if (!rw::sched::saveCalendarFile(path, text, &why)) {
        rw::Messages::error(tr("The calendar file %1 could not be written: %2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    // The counts come from the visits read for the request, one message for each of none, one and
    // many.
    if (visits.isEmpty())
        rw::Messages::information(tr("%1 has no visits from %2 to %3. The calendar file %4 was saved without any.")
                                      .arg(r.employee, shortDate(r.first), shortDate(r.last),
                                           QDir::toNativeSeparators(path)));
    else if (visits.size() == 1)
        rw::Messages::information(tr("One visit of %1 was saved in the calendar file %2.")
                                      .arg(r.employee, QDir::toNativeSeparators(path)));
    else
        rw::Messages::information(tr("%1 visits of %2 were saved in the calendar file %3.")
                                      .arg(QString::number(visits.size()), r.employee, QDir::toNativeSeparators(path)));
    return true;
}

} // namespace rw
