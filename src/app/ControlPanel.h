#pragma once
// The main window: the home page and the page control carrying the sections, the
// menus, the shared hidden state, and the appointment queries.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TRTData;
class TScheduleView;

namespace rw {
class LabelObject;
class Query;
class Section;
class SingleInstance;
} // namespace rw

class TFrmControlPanel : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmControlPanel(TRTData* data, QWidget* parent = nullptr);
    ~TFrmControlPanel() override;

    // Build steps: the single-instance test, then printers, label objects and folders.
    // False when the program was asked to end.
    bool FormCreate();

    // Puts a section on its page: the page's home button enters it, and its
    // homeRequested() goes back to the home page.
    void installSection(QWidget* page, rw::Section* section);
    // Page switching: entering hides the home tab and shows the section's tab;
    // leaving does the reverse.
    void showTab(int index, bool shown);
    void showSectionPage(QWidget* page);
    void showHomePage(QWidget* page);

    // The splash window, closed by the last show step.
    void setSplash(QWidget* splash) { m_splash = splash; }
    // The data folder: the trimmed working folder followed by "data".
    QString dataFolder() const;
    QString workingFolder() const;

    // Pages.
    QTabWidget* PageControl1;
    QWidget* tsMain;
    QWidget* tsPersonnel;
    QWidget* tsSchedule;
    QWidget* tsCustomers;
    QWidget* tsSettings;
    QWidget* tsReports;
    QWidget* tsInvoices;

    // Home page buttons.
    QPushButton* btnSchedule;
    QPushButton* btnCustomers;
    QPushButton* btnPersonnel;
    QPushButton* btnSettings;
    QPushButton* btnReports;
    QPushButton* LMDShapeButton1;

    // Menus.
    QAction* PrinterSetup1;
    QAction* Exit1;
    QAction* RotawellWebsite1;
    QAction* QuillonSoftwareWebsite1;
    QAction* About1;

    // Shared hidden state.
    QLineEdit* defaultdirectory;
    QCheckBox* dymo;
    QListWidget* LMDPrinter;
    QCheckBox* cbEdit;

    // The Scheduling section's view controls and the Reports page's employee list.
    TScheduleView* ScheduleView;
    QComboBox* cbreportemployees;

    // Appointment queries on the data folder.
    rw::Query* NeedApptsQuery;
    rw::Query* ApptSchedulesQuery;
    rw::Query* GetApptQuery;
    rw::Query* DeleteApptLinkQuery;
    rw::Query* DeleteApptQuery;
    rw::Query* SchedulesQuery;

    // Handlers.
    void Exit1Click();
    void PrinterSetup1Click();
    void RotawellWebsite1Click();
    void QuillonSoftwareWebsite1Click();
    void About1Click();

    bool hasLabelObjects() const { return m_dymoAddIn && m_dymoLabels; }
    bool showStepsDone() const { return m_showStepsDone; }

signals:
    // The show steps have run (the splash is gone).
    void started();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void buildHomePage();
    void buildMenus();
    void buildHiddenState();
    void buildQueries();
    void comeToFront();
    void enterSection(QWidget* page, rw::Section* section);

    bool checkPrinters();      // B1
    void createLabelObjects(); // B2
    void assignFolders();      // B3

    void FormShow();
    bool openTables();     // S1
    void chooseInitial();  // S2
    void fillNameLists();  // S3
    void selectFirst();    // S4
    void setUpViews();     // S5, S6

    TRTData* m_data;
    TRTData* data() const { return m_data; }
    std::unique_ptr<rw::SingleInstance> m_instance;
    std::unique_ptr<rw::LabelObject> m_dymoAddIn;
    std::unique_ptr<rw::LabelObject> m_dymoLabels;
    QHash<QWidget*, QPushButton*> m_buttonOfPage;
    QPointer<QWidget> m_splash;
    bool m_shown = false;
    bool m_showStepsDone = false;
    bool m_exitConfirmed = false;
};

extern TFrmControlPanel* FrmControlPanel;
