/*
 * Runs the Reports page: two panels whose options stay covered until their switch is on, an
 * employee list filled from the schedule names, and the two printouts. Turning one switch on
 * unchecks the other, whose toggled signal then covers that panel; HOME and leave() uncheck both.
 * The schedule printout moves the Scheduling views to the chosen employee and day and prints their
 * day grid. The list printout opens the report form's query for one day, previews it and closes
 * the query.
 */
#include "reports/ReportsSection.h"

#include "database/DbError.h"
#include "database/Query.h"
#include "platform/MessageService.h"
#include "reports/ReportForms.h"
#include "ui_ReportsSection.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QScopeGuard>

namespace rw {

namespace {
// A cover hides its panel's options while it is shown; the options cannot be reached
// by the keyboard meanwhile.
void setCovered(QWidget* cover, QWidget* options, bool covered)
{
    cover->setVisible(covered);
    options->setVisible(!covered);
}

// A panel keeps its size whether its options show or not: the cover takes their place.
void keepPanelSize(QFrame* panel, QWidget* options, QWidget* cover)
{
    // The cover gets the options' preferred size, and the panel is fixed at its size with the
    // cover hidden and the options not. Swapping one for the other later therefore never resizes
    // the panel.
    cover->setMinimumSize(options->sizeHint());
    cover->hide();
    panel->setFixedSize(panel->sizeHint());
}
} // namespace

ReportsSection::ReportsSection(const ReportsServices& services, QWidget* parent)
    : rw::Section(parent), m_services(services)
{
    // The generated form is a local and only the widget pointers it hands out are kept; they stay
    // valid because setupUi parents the widgets to this section.
    Ui::ReportsSection ui;
    ui.setupUi(this);
    m_schedulePanel = ui.SpkExpandPanel1;
    m_listPanel = ui.SpkExpandPanel2;
    m_scheduleCover = ui.panelprinthide1;
    m_listCover = ui.panelprinthide2;
    m_scheduleOptions = ui.pnlScheduleOptions;
    m_listOptions = ui.pnlListOptions;
    m_scheduleSwitch = ui.JvSwitch1;
    m_listSwitch = ui.JvSwitch2;
    m_employeeCombo = ui.cbreportemployees;
    m_scheduleCalendar = ui.reportcalendar;
    m_printScheduleButton = ui.LMDButton2;
    m_listCalendar = ui.reportcalendar1;
    m_printListButton = ui.LMDButton3;
    m_homeButton = ui.btnReportsBack;

    keepPanelSize(m_schedulePanel, m_scheduleOptions, m_scheduleCover);
    keepPanelSize(m_listPanel, m_listOptions, m_listCover);
    // Both switches start off, both covers shown: only the headings show.
    setCovered(m_scheduleCover, m_scheduleOptions, true);
    setCovered(m_listCover, m_listOptions, true);

    // Each toggle, by the user or by setChecked in this class, runs the matching On or Off
    // handler; setChecked with the state unchanged emits nothing.
    connect(m_scheduleSwitch, &QCheckBox::toggled, this, [this](bool on) { on ? onScheduleSwitchOn() : onScheduleSwitchOff(); });
    connect(m_listSwitch, &QCheckBox::toggled, this, [this](bool on) { on ? onListSwitchOn() : onListSwitchOff(); });
    connect(m_printScheduleButton, &QPushButton::clicked, this, &ReportsSection::onPrintScheduleClicked);
    connect(m_printListButton, &QPushButton::clicked, this, &ReportsSection::onPrintListClicked);
    connect(m_homeButton, &QPushButton::clicked, this, &ReportsSection::onHomeClicked);
}

rw::SectionPlace ReportsSection::place() const
{
    return {QStringLiteral("tsReports"), tr("Reports"), 5, QStringLiteral("btnReports"), tr("Reports"),
            tr("click to print reports"), rw::SectionPlace::Colour::Blue, 1, 1};
}

// ---- start-up --------------------------------------------------------------------------

void ReportsSection::receiveScheduleNames(const QList<rw::ScheduleName>& names)
{
    for (const rw::ScheduleName& n : names)
        m_employeeCombo->addItem(n.name);
}

// Employees added or renamed since start-up are offered at once; the one chosen stays.
void ReportsSection::updateScheduleNames(const QList<rw::ScheduleName>& names)
{
    // If the chosen name is gone, findText gives -1 and qMax turns that into 0, so the first name
    // is chosen instead.
    const QString chosen = m_employeeCombo->currentText();
    m_employeeCombo->clear();
    receiveScheduleNames(names);
    m_employeeCombo->setCurrentIndex(qMax(0, m_employeeCombo->findText(chosen)));
}

void ReportsSection::selectFirstNames()
{
    if (m_employeeCombo->count() > 0)
        m_employeeCombo->setCurrentIndex(0);
}

// ---- entering and leaving -----------------------------------------------------------------

bool ReportsSection::enter()
{
    const QDate today = QDate::currentDate();
    // Only the month on show moves to today's; the selected date is left as it was.
    m_scheduleCalendar->setCurrentPage(today.year(), today.month());
    if (m_employeeCombo->count() > 0)
        m_employeeCombo->setCurrentIndex(0);
    return true;
}

void ReportsSection::onHomeClicked()
{
    // The switches are unchecked after the request is sent, so both panels are covered when the
    // section is next entered.
    emit homeRequested();
    m_scheduleSwitch->setChecked(false);
    m_listSwitch->setChecked(false);
}

// ---- the switches ---------------------------------------------------------------------------

void ReportsSection::onScheduleSwitchOn()
{
    // Unchecking the other switch emits its toggled(false), which covers the list panel.
    m_listSwitch->setChecked(false);
    setCovered(m_scheduleCover, m_scheduleOptions, false);
    m_employeeCombo->setFocus();
}

void ReportsSection::onScheduleSwitchOff() { setCovered(m_scheduleCover, m_scheduleOptions, true); }

void ReportsSection::onListSwitchOn()
{
    m_scheduleSwitch->setChecked(false);
    setCovered(m_listCover, m_listOptions, false);
}

void ReportsSection::onListSwitchOff() { setCovered(m_listCover, m_listOptions, true); }

// ---- the reports ----------------------------------------------------------------------------

// One employee's day: the Scheduling section's views are put on that employee and day
// (and stay there), then the day view is printed.
void ReportsSection::onPrintScheduleClicked()
{
    // An empty list has no current item (index -1), so there is nobody to print.
    if (m_employeeCombo->currentIndex() < 0) {
        rw::Messages::error(tr("Select a person from the listbox [RWL:L02726]"));
        return;
    }
    const QString name = m_employeeCombo->currentText();
    // The views are moved before the confirmation, so they show the chosen employee and day even
    // if the user declines.
    if (services().schedule)
        services().schedule->showSchedule(name, m_scheduleCalendar->selectedDate());
    if (!rw::Messages::confirm(tr("Print out the schedule for %1: Are you sure?").arg(name.trimmed())))
        return;
    if (services().schedule && services().printer)
        services().printer->print(services().schedule->dayGrid());
}

// The daily appointment list of the day chosen in reportcalendar1, in the preview.
void ReportsSection::onPrintListClicked()
{
    AppointmentListReport* form = services().appointmentReport;
    if (!form)
        return;
    rw::Query* query = form->listQuery();
    const QDate day = m_listCalendar->selectedDate();
    // The guard is made before the try, so the query is closed on every way out: after the preview
    // window closes, on an empty day and after a caught database error.
    const auto close = qScopeGuard([query] { query->close(); });
    try {
        // d1 and d2 are both the chosen day, so the range holds that single start date.
        query->setParam(QStringLiteral("d1"), day);
        query->setParam(QStringLiteral("d2"), day);
        query->open();
        if (query->isEmpty()) {
            rw::Messages::error(tr("There are no appointments for the selected day [RWL:L02829]"));
            return;
        }
        form->setTitleDay(day);
        form->preview(window());
    } catch (const rw::DbError& e) {
        rw::Messages::error(e.text());
    }
}

} // namespace rw
