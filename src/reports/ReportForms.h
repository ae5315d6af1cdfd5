#pragma once
// The report forms made once at start-up and kept for the whole run: the print
// progress dialog shown while schedules print, and the daily appointment list's
// report form, which is never shown itself and owns the list's query and its report.
#include "platform/PagedOutput.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
namespace rw {
class Query;
namespace report {
class BandedReport;
class DatasetSource;
struct ReportDocument;
} // namespace report
namespace reports {
class DayPrinter;
}

class DataModule;

// Form name: TPrintProgress.
class PrintProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrintProgressDialog(QWidget* parent = nullptr);
    QLabel* statusLabel() const { return m_statusLabel; } // status line
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // The printer whose printing Cancel stops.
    void setDaysPrinter(rw::reports::DayPrinter* printer) { m_printer = printer; }
    // The status line and the bar: the current step of the total.
    void showProgress(const QString& status, int current, int total);

    // Handlers.
    void runShowSteps(); // FormShow
    void onCancelClicked(); // CancelButtonClick

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_messageLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    rw::reports::DayPrinter* m_printer = nullptr;
};

// Form name: TfrmQRAppointmentReport1.
class AppointmentListReport : public QWidget
{
    Q_OBJECT
public:
    // workingFolder: the main window's defaultdirectory; data: the tables the list
    // looks its employees, clients and agency up in.
    AppointmentListReport(const QString& workingFolder, DataModule* data, QWidget* parent = nullptr);
    ~AppointmentListReport() override;
    rw::Query* listQuery() const { return m_listQuery; }
    rw::report::BandedReport& report() const { return *m_report; }

    // The title above the list on every page (QRLbl1), and the day it names.
    QString title() const;
    void setTitleDay(const QDate& day);
    // The job's name in the print queue, and the proposed file name of its PDF.
    QString jobName() const;
    // A4 portrait, 12.7 mm margins all round.
    rw::PageSetup pageSetup() const;
    // The report over the open query in the modal preview window, from which the user
    // prints it; returns when the window is closed.
    void preview(QWidget* parent);
    // Lays the report out for the output and draws it there.
    void print(rw::PagedOutput& output);
    // The pages laid out over the open query, for a printable area in millimetres.
    std::optional<rw::report::ReportDocument> layOut(const QSizeF& printable);

    // Handlers of the report.
    void onBeforePrint(); // QRAppointmentReportBeforePrint
    void onEmployeeNamePrint(QString& value); // QRExpr1Print
    void onClientAddressPrint(QString& value); // QRLabel2Print
    void onEndPrint(QString& value);

private:
    void runCreateSteps(const QString& workingFolder); // FormCreate
    void buildReport();
    void readEmployeeNumbers();

    DataModule* m_data;
    rw::Query* m_listQuery = nullptr;
    rw::Query* m_employees = nullptr; // every employee's number and name
    QHash<QString, QVariant> m_employeeBySchedule;
    QDate m_day;
    std::unique_ptr<rw::report::DatasetSource> m_rows;
    std::unique_ptr<rw::report::DatasetSource> m_settingsRow;
    std::unique_ptr<rw::report::BandedReport> m_report;
};

} // namespace rw
