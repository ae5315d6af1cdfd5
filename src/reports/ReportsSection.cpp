#include "reports/ReportsSection.h"

#include "database/DbError.h"
#include "database/Query.h"
#include "platform/MessageService.h"
#include "reports/ReportForms.h"
#include "scheduling/DaysView.h"
#include "scheduling/GlanceViews.h"
#include "scheduling/ScheduleView.h"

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

TReportsSection::TReportsSection(const rw::Services& services, TScheduleView* schedule, QWidget* parent)
    : rw::Section(services, parent), m_schedule(schedule)
{
    setObjectName(QStringLiteral("ReportsSection"));

    // "Schedule Print": one employee's day as the day grid.
    m_scheduleOptions = new QWidget;
    m_scheduleOptions->setObjectName(QStringLiteral("pnlScheduleOptions"));
    m_cbreportemployees = new QComboBox(m_scheduleOptions);
    m_cbreportemployees->setObjectName(QStringLiteral("cbreportemployees"));
    m_cbreportemployees->setToolTip(tr("select employee"));
    m_cbreportemployees->setAccessibleName(tr("select employee"));
    m_reportcalendar = makeCalendar(m_scheduleOptions, "reportcalendar");
    m_LMDButton2 = makeButton(m_scheduleOptions, "LMDButton2", tr("PRINT"), tr("click to print graphic report"));
    auto* scheduleLayout = new QVBoxLayout(m_scheduleOptions);
    scheduleLayout->setContentsMargins(0, 0, 0, 0);
    scheduleLayout->addWidget(m_cbreportemployees);
    scheduleLayout->addWidget(m_reportcalendar);
    scheduleLayout->addWidget(m_LMDButton2, 0, Qt::AlignHCenter);
    m_panelprinthide1 = new QWidget;
    m_panelprinthide1->setObjectName(QStringLiteral("panelprinthide1"));
    m_SpkExpandPanel1 = makePanel("SpkExpandPanel1", tr("Schedule Print"),
                                  tr("this report prints the schedules for\na selected employee and only lists\n"
                                     "client and times (graphical report)"),
                                  m_scheduleOptions, m_panelprinthide1);

    // "Appointment Info": the daily appointment list.
    m_listOptions = new QWidget;
    m_listOptions->setObjectName(QStringLiteral("pnlListOptions"));
    m_reportcalendar1 = makeCalendar(m_listOptions, "reportcalendar1");
    m_LMDButton3 = makeButton(m_listOptions, "LMDButton3", tr("PRINT"), tr("click to print report"));
    auto* listLayout = new QVBoxLayout(m_listOptions);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_reportcalendar1);
    listLayout->addStretch(1);
    listLayout->addWidget(m_LMDButton3, 0, Qt::AlignHCenter);
    m_panelprinthide2 = new QWidget;
    m_panelprinthide2->setObjectName(QStringLiteral("panelprinthide2"));
    m_SpkExpandPanel2 = makePanel("SpkExpandPanel2", tr("Appointment Info"),
                                  tr("this report prints the schedules in\na simple way with client details\n"
                                     "including address and phone"),
                                  m_listOptions, m_panelprinthide2);

    m_JvSwitch1 = makeSwitch(this, "JvSwitch1", tr("Schedule Print options"));
    m_JvSwitch2 = makeSwitch(this, "JvSwitch2", tr("Appointment Info options"));
    m_btnReportsBack = makeButton(this, "btnReportsBack", tr("HOME"), tr("click to close this section"));

    auto* panels = new QHBoxLayout;
    panels->setSpacing(8);
    panels->addWidget(m_SpkExpandPanel1, 0, Qt::AlignTop);
    panels->addWidget(m_JvSwitch1, 0, Qt::AlignTop);
    panels->addWidget(m_SpkExpandPanel2, 0, Qt::AlignTop);
    panels->addWidget(m_JvSwitch2, 0, Qt::AlignTop);
    panels->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_btnReportsBack);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panels, 1);
    layout->addLayout(bottom);

    // Both switches start off, both covers shown: only the headings show.
    setCovered(m_panelprinthide1, m_scheduleOptions, true);
    setCovered(m_panelprinthide2, m_listOptions, true);

    setTabOrder(m_JvSwitch1, m_cbreportemployees);
    setTabOrder(m_cbreportemployees, m_reportcalendar);
    setTabOrder(m_reportcalendar, m_LMDButton2);
    setTabOrder(m_LMDButton2, m_JvSwitch2);
    setTabOrder(m_JvSwitch2, m_reportcalendar1);
    setTabOrder(m_reportcalendar1, m_LMDButton3);
    setTabOrder(m_LMDButton3, m_btnReportsBack);

    connect(m_JvSwitch1, &QCheckBox::toggled, this, [this](bool on) { on ? JvSwitch1On() : JvSwitch1Off(); });
    connect(m_JvSwitch2, &QCheckBox::toggled, this, [this](bool on) { on ? JvSwitch2On() : JvSwitch2Off(); });
    connect(m_LMDButton2, &QPushButton::clicked, this, &TReportsSection::LMDButton2Click);
    connect(m_LMDButton3, &QPushButton::clicked, this, &TReportsSection::LMDButton3Click);
    connect(m_btnReportsBack, &QPushButton::clicked, this, &TReportsSection::btnReportsBackClick);
}

// A framed panel: its heading, and its options with their cover in the same place, so
// that the panel keeps its size whether they show or not.
QFrame* TReportsSection::makePanel(const char* name, const QString& heading, const QString& hint, QWidget* options,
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

// ---- start-up --------------------------------------------------------------------------

void TReportsSection::receiveScheduleNames(const QList<rw::ScheduleName>& names)
{
    for (const rw::ScheduleName& n : names)
        m_cbreportemployees->addItem(n.name);
}

// Employees added or renamed since start-up are offered at once; the one chosen stays.
void TReportsSection::updateScheduleNames(const QList<rw::ScheduleName>& names)
{
    const QString chosen = m_cbreportemployees->currentText();
    m_cbreportemployees->clear();
    receiveScheduleNames(names);
    m_cbreportemployees->setCurrentIndex(qMax(0, m_cbreportemployees->findText(chosen)));
}

void TReportsSection::selectFirstNames()
{
    if (m_cbreportemployees->count() > 0)
        m_cbreportemployees->setCurrentIndex(0);
}

// ---- entering and leaving -----------------------------------------------------------------

bool TReportsSection::enter()
{
    const QDate today = QDate::currentDate();
    m_reportcalendar->setCurrentPage(today.year(), today.month());
    if (m_cbreportemployees->count() > 0)
        m_cbreportemployees->setCurrentIndex(0);
    return true;
}

void TReportsSection::btnReportsBackClick()
{
    emit homeRequested();
    m_JvSwitch1->setChecked(false);
    m_JvSwitch2->setChecked(false);
}

// ---- the switches ---------------------------------------------------------------------------

void TReportsSection::JvSwitch1On()
{
    m_JvSwitch2->setChecked(false);
    setCovered(m_panelprinthide1, m_scheduleOptions, false);
    m_cbreportemployees->setFocus();
}

void TReportsSection::JvSwitch1Off() { setCovered(m_panelprinthide1, m_scheduleOptions, true); }

void TReportsSection::JvSwitch2On()
{
    m_JvSwitch1->setChecked(false);
    setCovered(m_panelprinthide2, m_listOptions, false);
}

void TReportsSection::JvSwitch2Off() { setCovered(m_panelprinthide2, m_listOptions, true); }

// ---- the reports ----------------------------------------------------------------------------

// One employee's day: the Scheduling section's views are put on that employee and day
// (and stay there), then the day view is printed.
void TReportsSection::LMDButton2Click()
{
    if (m_cbreportemployees->currentIndex() < 0) {
        rw::Messages::error(tr("Select a person from the listbox [RWL:L02726]"));
        return;
    }
    const QString name = m_cbreportemployees->currentText();
    if (m_schedule) {
        m_schedule->JvTFDays1()->setLinearName(name);
        m_schedule->JvTFWeeks1()->setSchedNames({name});
        m_schedule->JvTFMonths1()->setSchedNames({name});
        m_schedule->setGotoDate(m_reportcalendar->selectedDate());
    }
    if (!rw::Messages::confirm(tr("Print out the schedule for %1: Are you sure?").arg(name.trimmed())))
        return;
    if (m_schedule && services().printDays)
        services().printDays(*m_schedule->JvTFDays1());
}

// The daily appointment list of the day chosen in reportcalendar1, in the preview.
void TReportsSection::LMDButton3Click()
{
    TfrmQRAppointmentReport1* form = services().appointmentReport;
    if (!form)
        return;
    rw::Query* query = form->QueryReport2();
    const QDate day = m_reportcalendar1->selectedDate();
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
