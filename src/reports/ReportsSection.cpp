#include "reports/ReportsSection.h"

#include "database/DbError.h"
#include "database/Query.h"
#include "platform/MessageService.h"
#include "reports/ReportForms.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace rw {

namespace {
const QString kSwitchHint = QStringLiteral("click to show/hide options");

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAccessibleName(caption);
    b->setAccessibleDescription(hint);
    b->setAutoDefault(false);
    return b;
}

QCalendarWidget* makeCalendar(QWidget* parent, const char* name)
{
    auto* c = new QCalendarWidget(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setSelectionMode(QCalendarWidget::SingleSelection);
    c->setGridVisible(true);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setToolTip(QObject::tr("select day to print"));
    c->setAccessibleName(QObject::tr("select day to print"));
    return c;
}

QCheckBox* makeSwitch(QWidget* parent, const char* name, const QString& spoken)
{
    auto* s = new QCheckBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setToolTip(kSwitchHint);
    s->setAccessibleName(spoken);
    s->setAccessibleDescription(kSwitchHint);
    // Off grey, on blue, as a switch.
    s->setStyleSheet(QStringLiteral(
        "QCheckBox::indicator { width: 34px; height: 18px; border-radius: 9px; border: 1px solid #8a8f98;"
        " background: #d5d9e0; }"
        "QCheckBox::indicator:checked { background: #2f78c4; border-color: #1f5a99; }"
        "QCheckBox:focus { border: 1px dotted #1b2631; }"));
    return s;
}

// A cover hides its panel's options while it is shown; the options cannot be reached
// by the keyboard meanwhile.
void setCovered(QWidget* cover, QWidget* options, bool covered)
{
    cover->setVisible(covered);
    options->setVisible(!covered);
}
} // namespace

ReportsSection::ReportsSection(const ReportsServices& services, QWidget* parent)
    : rw::Section(parent), m_services(services)
{
    setObjectName(QStringLiteral("ReportsSection"));

    // "Schedule Print": one employee's day as the day grid.
    m_scheduleOptions = new QWidget;
    m_scheduleOptions->setObjectName(QStringLiteral("pnlScheduleOptions"));
    m_employeeCombo = new QComboBox(m_scheduleOptions);
    m_employeeCombo->setObjectName(QStringLiteral("cbreportemployees"));
    m_employeeCombo->setToolTip(tr("select employee"));
    m_employeeCombo->setAccessibleName(tr("select employee"));
    m_scheduleCalendar = makeCalendar(m_scheduleOptions, "reportcalendar");
    m_printScheduleButton = makeButton(m_scheduleOptions, "LMDButton2", tr("PRINT"), tr("click to print graphic report"));
    auto* scheduleLayout = new QVBoxLayout(m_scheduleOptions);
    scheduleLayout->setContentsMargins(0, 0, 0, 0);
    scheduleLayout->addWidget(m_employeeCombo);
    scheduleLayout->addWidget(m_scheduleCalendar);
    scheduleLayout->addWidget(m_printScheduleButton, 0, Qt::AlignHCenter);
    m_scheduleCover = new QWidget;
    m_scheduleCover->setObjectName(QStringLiteral("panelprinthide1"));
    m_schedulePanel = makePanel("SpkExpandPanel1", tr("Schedule Print"),
                                tr("this report prints the schedules for\na selected employee and only lists\n"
                                   "client and times (graphical report)"),
                                m_scheduleOptions, m_scheduleCover);

    // "Appointment Info": the daily appointment list.
    m_listOptions = new QWidget;
    m_listOptions->setObjectName(QStringLiteral("pnlListOptions"));
    m_listCalendar = makeCalendar(m_listOptions, "reportcalendar1");
    m_printListButton = makeButton(m_listOptions, "LMDButton3", tr("PRINT"), tr("click to print report"));
    auto* listLayout = new QVBoxLayout(m_listOptions);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_listCalendar);
    listLayout->addStretch(1);
    listLayout->addWidget(m_printListButton, 0, Qt::AlignHCenter);
    m_listCover = new QWidget;
    m_listCover->setObjectName(QStringLiteral("panelprinthide2"));
    m_listPanel = makePanel("SpkExpandPanel2", tr("Appointment Info"),
                            tr("this report prints the schedules in\na simple way with client details\n"
                               "including address and phone"),
                            m_listOptions, m_listCover);

    m_scheduleSwitch = makeSwitch(this, "JvSwitch1", tr("Schedule Print options"));
    m_listSwitch = makeSwitch(this, "JvSwitch2", tr("Appointment Info options"));
    m_homeButton = makeButton(this, "btnReportsBack", tr("HOME"), tr("click to close this section"));

    auto* panels = new QHBoxLayout;
    panels->setSpacing(8);
    panels->addWidget(m_schedulePanel, 0, Qt::AlignTop);
    panels->addWidget(m_scheduleSwitch, 0, Qt::AlignTop);
    panels->addWidget(m_listPanel, 0, Qt::AlignTop);
    panels->addWidget(m_listSwitch, 0, Qt::AlignTop);
    panels->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_homeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panels, 1);
    layout->addLayout(bottom);

    // Both switches start off, both covers shown: only the headings show.
    setCovered(m_scheduleCover, m_scheduleOptions, true);
    setCovered(m_listCover, m_listOptions, true);

    setTabOrder(m_scheduleSwitch, m_employeeCombo);
    setTabOrder(m_employeeCombo, m_scheduleCalendar);
    setTabOrder(m_scheduleCalendar, m_printScheduleButton);
    setTabOrder(m_printScheduleButton, m_listSwitch);
    setTabOrder(m_listSwitch, m_listCalendar);
    setTabOrder(m_listCalendar, m_printListButton);
    setTabOrder(m_printListButton, m_homeButton);

    connect(m_scheduleSwitch, &QCheckBox::toggled, this, [this](bool on) { on ? onScheduleSwitchOn() : onScheduleSwitchOff(); });
    connect(m_listSwitch, &QCheckBox::toggled, this, [this](bool on) { on ? onListSwitchOn() : onListSwitchOff(); });
    connect(m_printScheduleButton, &QPushButton::clicked, this, &ReportsSection::onPrintScheduleClicked);
    connect(m_printListButton, &QPushButton::clicked, this, &ReportsSection::onPrintListClicked);
    connect(m_homeButton, &QPushButton::clicked, this, &ReportsSection::onHomeClicked);
}

// A framed panel: its heading, and its options with their cover in the same place, so
// that the panel keeps its size whether they show or not.
QFrame* ReportsSection::makePanel(const char* name, const QString& heading, const QString& hint, QWidget* options,
                                  QWidget* cover)
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setToolTip(hint);
    panel->setAccessibleName(heading);
    panel->setAccessibleDescription(hint);
    auto* title = new QLabel(heading, panel);
    title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Heading"));
    title->setStyleSheet(QStringLiteral("color: #800000; font-weight: bold;"));
    options->setParent(panel);
    cover->setParent(panel);
    cover->setMinimumSize(options->sizeHint());
    auto* body = new QGridLayout;
    body->addWidget(options, 0, 0);
    body->addWidget(cover, 0, 0);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(title);
    layout->addLayout(body);
    panel->setFixedSize(panel->sizeHint());
    return panel;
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
    m_scheduleCalendar->setCurrentPage(today.year(), today.month());
    if (m_employeeCombo->count() > 0)
        m_employeeCombo->setCurrentIndex(0);
    return true;
}

void ReportsSection::onHomeClicked()
{
    emit homeRequested();
    m_scheduleSwitch->setChecked(false);
    m_listSwitch->setChecked(false);
}

// ---- the switches ---------------------------------------------------------------------------

void ReportsSection::onScheduleSwitchOn()
{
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
    if (m_employeeCombo->currentIndex() < 0) {
        rw::Messages::error(tr("Select a person from the listbox [RWL:L02726]"));
        return;
    }
    const QString name = m_employeeCombo->currentText();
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
    const auto close = qScopeGuard([query] { query->close(); });
    try {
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
