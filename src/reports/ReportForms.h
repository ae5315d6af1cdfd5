#pragma once
// The report forms made once at start-up and kept for the whole run: the print
// progress dialog shown while schedules print, and the daily appointment list's
// report form, which is never shown itself and owns the list's query.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
namespace rw {
class Query;
}

class TPrintProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintProgress(QWidget* parent = nullptr);
    QLabel* Label1() const { return m_Label1; }
    QLabel* Label2() const { return m_Label2; } // status line
    QProgressBar* ProgressBar1() const { return m_ProgressBar1; }
    QPushButton* CancelButton() const { return m_CancelButton; }

private:
    QLabel* m_Label1 = nullptr;
    QLabel* m_Label2 = nullptr;
    QProgressBar* m_ProgressBar1 = nullptr;
    QPushButton* m_CancelButton = nullptr;
};

class TfrmQRAppointmentReport1 : public QWidget
{
    Q_OBJECT
public:
    // workingFolder: the main window's defaultdirectory.
    explicit TfrmQRAppointmentReport1(const QString& workingFolder, QWidget* parent = nullptr);
    rw::Query* QueryReport2() const { return m_QueryReport2; }

private:
    void FormCreate(const QString& workingFolder);
    rw::Query* m_QueryReport2 = nullptr;
};

