#include "reports/ReportForms.h"

#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "platform/PrinterService.h"
#include "reports/BandedReport.h"
#include "reports/DayPrinter.h"
#include "reports/ReportQueries.h"
#include "database/Shared.h"
#include "ui_PrintProgressDialog.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace rw {

using rw::report::BandType;
using rw::report::ReportElement;

// ---- the print progress dialog --------------------------------------------------------------

PrintProgressDialog::PrintProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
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
    runShowSteps();
}

void PrintProgressDialog::runShowSteps()
{
    m_statusLabel->setText(tr("Processing..."));
    m_progressBar->setValue(0);
}

void PrintProgressDialog::onCancelClicked()
{
    if (m_printer)
        m_printer->abort();
}

void PrintProgressDialog::showProgress(const QString& status, int current, int total)
{
    m_statusLabel->setText(status);
    m_progressBar->setMaximum(total);
    m_progressBar->setValue(current);
}

// ---- the daily appointment list ------------------------------------------------------------

namespace {
// Millimetres on A4 portrait within 12.7 mm margins.
constexpr double kMargin = 12.7;
constexpr double kStartLeft = 139.7;
constexpr double kEndLeft = 165.1;
constexpr double kLogoSide = 26.5;

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00);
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
    m_listQuery = rw::reports::newAppointmentListQuery(this);
    buildReport();
    runCreateSteps(workingFolder);
}

AppointmentListReport::~AppointmentListReport() = default;

void AppointmentListReport::runCreateSteps(const QString& workingFolder)
{
    m_listQuery->setDatabaseName(rw::dataFolderOf(workingFolder.trimmed()));
}

void AppointmentListReport::buildReport()
{
    m_rows = std::make_unique<rw::report::DatasetSource>(m_listQuery);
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

    rw::report::ReportBand& group = r.addBand(QStringLiteral("QRGroup1"), BandType::GroupHeader, 10);
    group.groupKey = [this] { return m_listQuery->value(QStringLiteral("EmployeeID")); };
    group.forceNewPage = true;
    group.reprintOnNewPage = true;
    group.elements << text(QStringLiteral("QRLabel1"), QRectF(0, 2.2, 22, 6), arial(10, true), kMaroon, left,
                           tr("Employee:"));
    ReportElement employee = text(QStringLiteral("QRExpr1"), QRectF(23, 1.4, 0, 7), arial(12, true), kOlive, left);
    employee.onPrint = [this](QString& value) { onEmployeeNamePrint(value); };
    group.elements << employee;

    rw::report::ReportBand& detail = r.addBand(QStringLiteral("DetailBand1"), BandType::Detail, 10);
    detail.elements << field(QStringLiteral("QRDBText2"), QStringLiteral("ClientName"), QRectF(0, 0.5, 135, 5),
                             arial(10, true));
    ReportElement start = field(QStringLiteral("QRDBText3"), QStringLiteral("StartTime"),
                                QRectF(kStartLeft, 0.5, kEndLeft - kStartLeft, 5), arial(10));
    start.format = longTime;
    detail.elements << start;
    ReportElement end = field(QStringLiteral("QRDBText5"), QStringLiteral("EndTime"),
                              QRectF(kEndLeft, 0.5, 210 - 2 * kMargin - kEndLeft, 5), arial(10));
    end.format = longTime;
    detail.elements << end;
    ReportElement address = text(QStringLiteral("QRLabel2"), QRectF(0, 5.4, 0, 4.2), arial(8, false, true), Qt::black, left);
    address.onPrint = [this](QString& value) { onClientAddressPrint(value); };
    detail.elements << address;

    rw::report::ReportBand& footer = r.addBand(QStringLiteral("PageFooterBand1"), BandType::PageFooter, 11);
    footer.elements << text(QStringLiteral("QRLabel3"), QRectF(0, 1.5, 0, 5), arial(10, true, true), kRed, centred,
                            tr("THIS INFORMATION IS PRIVATE AND CONFIDENTIAL: IF FOUND PLEASE RETURN TO"));
    footer.elements << text(QStringLiteral("report2message"), QRectF(0, 6.5, 0, 4.2), arial(8, false, true), kNavy,
                            centred);
}

QString AppointmentListReport::title() const { return m_report->element(QStringLiteral("QRLbl1"))->text; }

void AppointmentListReport::setTitleDay(const QDate& day)
{
    m_report->element(QStringLiteral("QRLbl1"))->text =
        titleText() + QLocale().toString(day, QLocale::ShortFormat);
}

rw::PageSetup AppointmentListReport::pageSetup() const
{
    rw::PageSetup setup;
    setup.title = title();
    setup.pageSize = QPageSize(QPageSize::A4);
    setup.orientation = QPageLayout::Portrait;
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    return setup;
}

void AppointmentListReport::preview(QWidget* parent)
{
    rw::Printers::preview(pageSetup(), [this](rw::PagedOutput& output) { print(output); }, parent);
}

void AppointmentListReport::print(rw::PagedOutput& output)
{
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
    rw::Table* settings = m_data->settingsTable();
    settings->first();
    QStringList office;
    for (const char* f : {"Address1", "Address2", "Address3", "PostCode", "PhoneNumber"})
        office << (settings->isEmpty() ? QString() : trimmedField(settings, f));
    m_report->element(QStringLiteral("report2message"))->text =
        tr("Registered Office: ") + office.join(QLatin1Char(' '));
}

void AppointmentListReport::onEmployeeNamePrint(QString& value)
{
    rw::Table* personal = m_data->personnelTable();
    if (personal->locate(QStringLiteral("PersonalUnique"), m_listQuery->value(QStringLiteral("EmployeeID"))))
        value = rw::schedName(trimmedField(personal, "Firstname"), trimmedField(personal, "Surname"));
    else
        value = tr("not available");
}

void AppointmentListReport::onClientAddressPrint(QString& value)
{
    rw::Table* customer = m_data->customerTable();
    if (!customer->locate(QStringLiteral("BusinessUnique"), m_listQuery->value(QStringLiteral("ClientID")))) {
        value = tr("not available");
        return;
    }
    // Every separator stands, whether or not the values around it are there.
    value = QStringLiteral("%1, %2, %3, %4; %5 / %6")
                .arg(trimmedField(customer, "Address1"), trimmedField(customer, "Address2"),
                     trimmedField(customer, "Address3"), trimmedField(customer, "Postcode"),
                     trimmedField(customer, "Telephone"), trimmedField(customer, "Mobile"));
}

} // namespace rw
