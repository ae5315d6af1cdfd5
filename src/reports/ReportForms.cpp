/*
 * Holds two print forms. The first is a progress dialog whose Cancel button calls abort() on the
 * DayPrinter it is given. The second is the daily appointment list, a banded report over the
 * appointment-list query with one sheet per schedule name. The report is built once in the
 * constructor. Its beforePrint hook reads the employee number behind each schedule name and the
 * registered office. The per-element onPrint hooks then fill in the employee's name, a later end
 * date and the client's address by locating records in the data module's tables. layOut keeps
 * those tables' controls disabled while the look-ups move their cursors.
 */
#include "reports/ReportForms.h"

#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "dataui/Colours.h"
#include "platform/PrinterService.h"
#include "reports/BandedReport.h"
#include "reports/DayPrinter.h"
#include "reports/ReportQueries.h"
#include "ui_PrintProgressDialog.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

namespace rw {

using rw::report::BandType;
using rw::report::ReportElement;

// ---- the print progress dialog --------------------------------------------------------------

PrintProgressDialog::PrintProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    // setupUi creates the child widgets with the dialog as parent, so keeping their pointers is
    // enough and the ui struct can go.
    Ui::PrintProgressDialog ui;
    ui.setupUi(this);
    m_messageLabel = ui.Label1;
    m_statusLabel = ui.Label2;
    m_progressBar = ui.ProgressBar1;
    m_cancelButton = ui.CancelButton;
    // A fixed size: what its contents need, and at least 340 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
    connect(m_cancelButton, &QPushButton::clicked, this, &PrintProgressDialog::onCancelClicked);
}

void PrintProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // In the middle of the screen, whichever window it was shown from.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Resets the status on every showing, so a reused dialog starts again from zero.
    runShowSteps();
}

void PrintProgressDialog::runShowSteps()
{
    m_statusLabel->setText(tr("Processing..."));
    m_progressBar->setValue(0);
}

void PrintProgressDialog::onCancelClicked()
{
    // With no printer set, Cancel does nothing.
    if (m_printer)
        m_printer->abort();
}

void PrintProgressDialog::showProgress(const QString& status, int current, int total)
{
    m_statusLabel->setText(status);
    // The maximum is set before the value, since QProgressBar ignores a value outside its current
    // range.
    m_progressBar->setMaximum(total);
    m_progressBar->setValue(current);
}

// ---- the daily appointment list ------------------------------------------------------------

namespace {
// Millimetres on A4 portrait within 12.7 mm margins.
constexpr double kMargin = 12.7;
// Left edges of the Start and End columns, in millimetres from the left margin.
constexpr double kStartLeft = 139.7;
constexpr double kEndLeft = 165.1;
constexpr double kLogoSide = 26.5;

const QColor kOlive(0x80, 0x80, 0x00);
const QColor kRed(0xff, 0x00, 0x00);

QFont arial(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

ReportElement text(const QString& name, const QRectF& rect, const QFont& font, const QColor& colour,
                   Qt::Alignment alignment, const QString& caption = {})
{
    ReportElement e;
    e.name = name;
    e.rect = rect;
    e.font = font;
    e.colour = colour;
    e.alignment = alignment;
    e.text = caption;
    return e;
}

ReportElement field(const QString& name, const QString& dataField, const QRectF& rect, const QFont& font)
{
    ReportElement e = text(name, rect, font, Qt::black, Qt::AlignLeft | Qt::AlignTop);
    e.kind = ReportElement::Kind::DataField;
    e.dataField = dataField;
    return e;
}

// A time as the query gives it, in the long time format (hours, minutes, seconds).
QString longTime(const QVariant& v)
{
    const QTime t = v.metaType().id() == QMetaType::QTime ? v.toTime()
                                                          : QTime::fromString(v.toString(), QStringLiteral("HH:mm:ss"));
    return rw::longTimeText(t);
}

// The date is appended by setTitleDay.
QString titleText() { return QObject::tr("APPOINTMENT LIST FOR "); }

QString trimmedField(rw::Dataset* ds, const char* name)
{
    return ds->field(QString::fromLatin1(name)).asString().trimmed();
}
} // namespace

AppointmentListReport::AppointmentListReport(const QString& workingFolder, DataModule* data, QWidget* parent)
    : QWidget(parent, Qt::Window), // a window of its own that is never shown
      m_data(data)
{
    setObjectName(QStringLiteral("frmQRAppointmentReport1"));
    // Both queries must exist before buildReport, whose hooks read them. runCreateSteps then
    // points them at the working folder's data.
    m_listQuery = rw::reports::newAppointmentListQuery(this);
    m_employees = new rw::Query(this);
    m_employees->setObjectName(QStringLiteral("EmployeeNamesQuery"));
    m_employees->setSql(QStringLiteral("Select PersonalUnique, Firstname, Surname From personaldetails"));
    buildReport();
    runCreateSteps(workingFolder);
}

AppointmentListReport::~AppointmentListReport() = default;

void AppointmentListReport::runCreateSteps(const QString& workingFolder)
{
    m_listQuery->setDatabaseName(rw::dataFolderOf(workingFolder.trimmed()));
    // The employee query reads the same database as the list.
    m_employees->setDatabaseName(m_listQuery->databaseName());
}

void AppointmentListReport::buildReport()
{
    m_rows = std::make_unique<rw::report::DatasetSource>(m_listQuery);
    // With no data module, the settings source is given a null table.
    m_settingsRow = std::make_unique<rw::report::DatasetSource>(m_data ? m_data->settingsTable() : nullptr);
    m_report = std::make_unique<rw::report::BandedReport>();
    rw::report::BandedReport& r = *m_report;
    r.setSource(m_rows.get());
    r.beforePrint = [this] { onBeforePrint(); };
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignTop;

    rw::report::ReportBand& header = r.addBand(QStringLiteral("PageHeaderBand1"), BandType::PageHeader, 46);
    ReportElement logo;
    logo.name = QStringLiteral("QRDBImage1");
    logo.kind = ReportElement::Kind::Picture;
    // Centred within the 184.6 mm between the margins: (184.6 − 26.5)/2 = 79.05 mm from the left.
    logo.rect = QRectF((210 - 2 * kMargin - kLogoSide) / 2, 0, kLogoSide, kLogoSide);
    logo.dataField = QStringLiteral("Logo");
    logo.dataSource = m_settingsRow.get();
    logo.frame = Qt::DashLine;
    header.elements << logo;
    ReportElement name = text(QStringLiteral("QRDBText1"), QRectF(0, 28, 0, 7), arial(14), kNavy, centred);
    name.kind = ReportElement::Kind::DataField;
    name.dataField = QStringLiteral("CompanyName");
    name.dataSource = m_settingsRow.get();
    header.elements << name;
    header.elements << text(QStringLiteral("QRLbl1"), QRectF(0, 36, 0, 8), arial(16, true), kMaroon, centred,
                            titleText());

    // One sheet per schedule: a visit shared by two carers is on both their sheets.
    rw::report::ReportBand& group = r.addBand(QStringLiteral("QRGroup1"), BandType::GroupHeader, 14.5);
    // A new schedule name starts a new page, and its heading is repeated on the pages that
    // continue it.
    group.groupKey = [this] { return m_listQuery->value(QStringLiteral("SchedName")); };
    group.forceNewPage = true;
    group.reprintOnNewPage = true;
    group.elements << text(QStringLiteral("QRLabel1"), QRectF(0, 2.2, 22, 6), arial(10, true), kMaroon, left,
                           tr("Employee:"));
    ReportElement employee = text(QStringLiteral("QRExpr1"), QRectF(23, 1.4, 0, 7), arial(12, true), kOlive, left);
    employee.onPrint = [this](QString& value) { onEmployeeNamePrint(value); };
    group.elements << employee;
    // The columns' headings, over the visits of every page of the sheet.
    group.elements << text(QStringLiteral("lblClientHeading"), QRectF(0, 9.5, 135, 4.5), arial(9, true), kMaroon,
                           left, tr("Client"));
    // The Start column is 165.1 − 139.7 = 25.4 mm wide.
    group.elements << text(QStringLiteral("lblStartHeading"), QRectF(kStartLeft, 9.5, kEndLeft - kStartLeft, 4.5),
                           arial(9, true), kMaroon, left, tr("Start"));
    group.elements << text(QStringLiteral("lblEndHeading"), QRectF(kEndLeft, 9.5, 0, 4.5), arial(9, true), kMaroon,
                           left, tr("End"));

    // Long names and addresses take a second line rather than being cut; the address
    // line starts where the texts above it end, so it moves down when they wrap.
    rw::report::ReportBand& detail = r.addBand(QStringLiteral("DetailBand1"), BandType::Detail, 10);
    ReportElement client = field(QStringLiteral("QRDBText2"), QStringLiteral("ClientName"), QRectF(0, 0.5, 135, 4.9),
                                 arial(10, true));
    client.wordWrap = true;
    detail.elements << client;
    ReportElement start = field(QStringLiteral("QRDBText3"), QStringLiteral("StartTime"),
                                QRectF(kStartLeft, 0.5, kEndLeft - kStartLeft, 4.9), arial(10));
    start.format = longTime;
    detail.elements << start;
    ReportElement end = field(QStringLiteral("QRDBText5"), QStringLiteral("EndTime"),
                              QRectF(kEndLeft, 0.5, 210 - 2 * kMargin - kEndLeft, 4.9), arial(10));
    end.format = longTime;
    // Wrapping leaves room for the second line that onEndPrint adds with a later date.
    end.wordWrap = true;
    end.onPrint = [this](QString& value) { onEndPrint(value); };
    detail.elements << end;
    ReportElement address = text(QStringLiteral("QRLabel2"), QRectF(0, 5.4, 0, 4.2), arial(8, false, true), Qt::black, left);
    address.wordWrap = true;
    address.onPrint = [this](QString& value) { onClientAddressPrint(value); };
    detail.elements << address;

    rw::report::ReportBand& footer = r.addBand(QStringLiteral("PageFooterBand1"), BandType::PageFooter, 15.5);
    footer.elements << text(QStringLiteral("QRLabel3"), QRectF(0, 1.5, 0, 5), arial(10, true, true), kRed, centred,
                            tr("THIS INFORMATION IS PRIVATE AND CONFIDENTIAL: IF FOUND PLEASE RETURN TO"));
    footer.elements << text(QStringLiteral("report2message"), QRectF(0, 6.5, 0, 4.2), arial(8, false, true), kNavy,
                            centred);
    ReportElement page = text(QStringLiteral("QRSysData1"), QRectF(0, 11, 0, 4.2), arial(8), Qt::black, centred,
                              tr("Page %1 of %2"));
    // The report fills in the page number and page count.
    page.kind = ReportElement::Kind::PageNumber;
    footer.elements << page;
}

// Reads the text that setTitleDay wrote into the title element.
QString AppointmentListReport::title() const { return m_report->element(QStringLiteral("QRLbl1"))->text; }

void AppointmentListReport::setTitleDay(const QDate& day)
{
    m_day = day;
    m_report->element(QStringLiteral("QRLbl1"))->text =
        titleText() + QLocale().toString(day, QLocale::ShortFormat);
}

// The name the job has in the print queue, and the file a PDF of it is proposed as:
// no path separators, and sorting by date.
QString AppointmentListReport::jobName() const
{
    // The ISO date has no path separators and sorts in date order as text.
    return tr("Appointment list %1").arg(m_day.toString(Qt::ISODate));
}

rw::PageSetup AppointmentListReport::pageSetup() const
{
    rw::PageSetup setup;
    setup.title = jobName();
    setup.pageSize = QPageSize(QPageSize::A4);
    setup.orientation = QPageLayout::Portrait;
    // A4 portrait with 12.7 mm margins, which the element positions above are measured against.
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    return setup;
}

void AppointmentListReport::preview(QWidget* parent)
{
    rw::Printers::preview(pageSetup(), [this](rw::PagedOutput& output) { print(output); }, parent);
}

void AppointmentListReport::print(rw::PagedOutput& output)
{
    // Nothing is printed when layout gives no document.
    if (const std::optional<rw::report::ReportDocument> document = layOut(output.printableSizeMm()))
        rw::report::BandedReport::render(*document, output);
}

std::optional<rw::report::ReportDocument> AppointmentListReport::layOut(const QSizeF& printable)
{
    // The look-ups walk the personnel and customer tables: their pages show only where
    // the walk ends.
    rw::ControlsDisabled personal(m_data->personnelTable());
    rw::ControlsDisabled customers(m_data->customerTable());
    rw::ControlsDisabled settings(m_data->settingsTable());
    return m_report->layout(printable);
}

void AppointmentListReport::onBeforePrint()
{
    // Employee numbers are read first, because the group headers' names depend on them.
    readEmployeeNumbers();
    rw::Table* settings = m_data->settingsTable();
    settings->first();
    QStringList office;
    for (const char* f : {"Address1", "Address2", "Address3", "PostCode", "PhoneNumber"})
        office << (settings->isEmpty() ? QString() : trimmedField(settings, f));
    m_report->element(QStringLiteral("report2message"))->text =
        tr("Registered Office: ") + office.join(QLatin1Char(' '));
}

// The employee whose schedule a sheet is, by the schedule name the links file it under.
void AppointmentListReport::readEmployeeNumbers()
{
    m_employeeBySchedule.clear();
    // Pointed at the list's database again, in case it has changed since construction.
    m_employees->setDatabaseName(m_listQuery->databaseName());
    m_employees->open();
    // The employee query is closed on every way out.
    const auto close = qScopeGuard([this] { m_employees->close(); });
    for (m_employees->first(); !m_employees->eof(); m_employees->next()) {
        const QString name = rw::schedName(trimmedField(m_employees, "Firstname"), trimmedField(m_employees, "Surname"));
        // When two employees give the same schedule name, the first one read keeps it.
        if (!m_employeeBySchedule.contains(name))
            m_employeeBySchedule.insert(name, m_employees->value(QStringLiteral("PersonalUnique")));
    }
}

void AppointmentListReport::onEmployeeNamePrint(QString& value)
{
    rw::Table* personal = m_data->personnelTable();
    const QVariant number = m_employeeBySchedule.value(m_listQuery->value(QStringLiteral("SchedName")).toString());
    // An unknown schedule name gives an invalid number, so the sheet shows "not available". locate
    // moves the personnel table to the employee, whose names are then read.
    if (number.isValid() && personal->locate(QStringLiteral("PersonalUnique"), number))
        value = rw::schedName(trimmedField(personal, "Firstname"), trimmedField(personal, "Surname"));
    else
        value = tr("not available");
}

// A visit that ends on a later day says which.
void AppointmentListReport::onEndPrint(QString& value)
{
    const QDate start = m_listQuery->value(QStringLiteral("StartDate")).toDate();
    const QDate end = m_listQuery->value(QStringLiteral("EndDate")).toDate();
    // An invalid end date adds nothing.
    if (end.isValid() && end != start)
        value += QLatin1Char('\n') + QLocale().toString(end, QLocale::ShortFormat);
}

void AppointmentListReport::onClientAddressPrint(QString& value)
{
    rw::Table* customer = m_data->customerTable();
    // The client is found by the row's ClientID; with no match, the address line says "not
    // available".
    if (!customer->locate(QStringLiteral("BusinessUnique"), m_listQuery->value(QStringLiteral("ClientID")))) {
        value = tr("not available");
        return;
    }
    // Only the parts that are there, so that a short address reads cleanly.
    auto present = [customer](std::initializer_list<const char*> names) {
        QStringList out;
        for (const char* n : names)
            if (const QString v = trimmedField(customer, n); !v.isEmpty())
                out << v;
        return out;
    };
    const QString place = present({"Address1", "Address2", "Address3", "Postcode"}).join(QStringLiteral(", "));
    const QString phones = present({"Telephone", "Mobile"}).join(QStringLiteral(" / "));
    // Parts "A, B" and phones "C / D" give "A, B; C / D". When either side is empty the other
    // stands alone, and both empty gives an empty line.
    value = place.isEmpty() || phones.isEmpty() ? place + phones : place + QStringLiteral("; ") + phones;
}

} // namespace rw
