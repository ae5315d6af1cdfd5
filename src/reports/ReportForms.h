#pragma once
// The report forms made once at start-up and kept for the whole run: the print
// progress dialog shown while schedules print, and the daily appointment list's
// report form, which is never shown itself and owns the list's query and its report.
#include "platform/PagedOutput.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class TRTData;
namespace rw {
class Query;
namespace report {
class BandedReport;
class DatasetSource;
struct ReportDocument;
} // namespace report
namespace reports {
class TJvTFDaysPrinter;
}
} // namespace rw

class TPrintProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintProgress(QWidget* parent = nullptr);
    QLabel* Label1() const { return m_Label1; }
    QLabel* Label2() const { return m_Label2; } // status line
    QProgressBar* ProgressBar1() const { return m_ProgressBar1; }
    QPushButton* CancelButton() const { return m_CancelButton; }

    // The printer whose printing Cancel stops.
    void setDaysPrinter(rw::reports::TJvTFDaysPrinter* printer) { m_printer = printer; }
    // The status line and the bar: the current step of the total.
    void showProgress(const QString& status, int current, int total);

    // Handlers.
    void FormShow();
    void CancelButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_Label1 = nullptr;
    QLabel* m_Label2 = nullptr;
    QProgressBar* m_ProgressBar1 = nullptr;
    QPushButton* m_CancelButton = nullptr;
    rw::reports::TJvTFDaysPrinter* m_printer = nullptr;
};

class TfrmQRAppointmentReport1 : public QWidget
{
    Q_OBJECT
public:
    // workingFolder: the main window's defaultdirectory; data: the tables the list
    // looks its employees, clients and agency up in.
    TfrmQRAppointmentReport1(const QString& workingFolder, TRTData* data, QWidget* parent = nullptr);
    ~TfrmQRAppointmentReport1() override;
    rw::Query* QueryReport2() const { return m_QueryReport2; }
    rw::report::BandedReport& QRAppointmentReport() const { return *m_QRAppointmentReport; }

    // The title above the list on every page (QRLbl1), and the day it names.
    QString title() const;
    void setTitleDay(const QDate& day);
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
    void QRAppointmentReportBeforePrint();
    void QRExpr1Print(QString& value);
    void QRLabel2Print(QString& value);

private:
    void FormCreate(const QString& workingFolder);
    void buildReport();

    TRTData* m_data;
    rw::Query* m_QueryReport2 = nullptr;
    std::unique_ptr<rw::report::DatasetSource> m_rows;
    std::unique_ptr<rw::report::DatasetSource> m_settingsRow;
    std::unique_ptr<rw::report::BandedReport> m_QRAppointmentReport;
};
