#pragma once
// The main window: the home page and the page control whose pages carry the sections,
// the menus, the hidden state the sections share, the start-up steps that run when it
// is first shown, and the close question. Each section builds and owns its own widgets;
// the main window only puts it on its page, enters it, takes it back, and calls its
// start-up hooks.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QThread;

namespace rw {
class LabelObject;
class Section;
struct ScheduleName;
struct Services;

class AboutBox;

// Form name: TFrmControlPanel.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The services must hold the data module and the appointment store's statements.
    explicit MainWindow(rw::Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The printers, the label objects and the folders. False when the program was asked
    // to end.
    bool runCreateSteps(); // FormCreate
    // Brings the window to the front (restored when minimised): a second copy asked.
    void comeToFront();

    // Puts a section on the page of that object name (tsPersonnel, ...): the page's home
    // button enters it, and its homeRequested() goes back to the home page. Sections
    // take part in start-up in the order they are installed.
    void installSection(const QString& pageName, rw::Section* section);

    // The splash window, closed by the last start-up step.
    void setSplash(QWidget* splash) { m_splash = splash; }
    void setAboutBox(AboutBox* about) { m_aboutBox = about; }
    // The working folder (the trimmed text of defaultdirectory) and the data folder below it.
    QString workingFolder() const;
    QString dataFolder() const;

    bool hasLabelObjects() const { return m_dymoAddIn && m_dymoLabels; }
    bool showStepsDone() const { return m_showStepsDone; }

    // Handlers.
    void onExitClicked(); // Exit1Click
    void onPrinterSetupClicked(); // PrinterSetup1Click
    void onImportParadoxDataClicked(); // ImportParadoxData1Click: the agency's Paradox tables brought in
    void onRotawellWebsiteClicked(); // RotawellWebsite1Click
    void onQuillonSoftwareWebsiteClicked(); // QuillonSoftwareWebsite1Click
    void onAboutClicked(); // About1Click
    // Backups of the data file (File menu).
    void onBackUpDataClicked(); // BackUpData1Click
    void onRestoreDataClicked(); // RestoreData1Click

signals:
    // The start-up steps have run (the splash is gone).
    void started();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void buildHomePage();
    void buildMenus();
    void buildBackupMenu(QMenu* file);
    QString backupFolder() const;
    void makeDailyBackup();
    void waitForDailyBackup();
    QStringList withTablesClosed(const std::function<void()>& change, QString* failure);
    void buildHiddenState();
    void enterSection(QWidget* page, rw::Section* section);
    void showSectionPage(QWidget* page);
    void showHomePage();

    bool checkPrinters();
    void createLabelObjects();
    void assignFolders();

    void runShowSteps(); // FormShow
    bool openTables();
    QList<rw::ScheduleName> readScheduleNames(bool walkTable = true);

    rw::Services& m_services;
    std::unique_ptr<QThread> m_dailyBackup;
    QList<rw::Section*> m_sections;
    std::unique_ptr<rw::LabelObject> m_dymoAddIn;
    std::unique_ptr<rw::LabelObject> m_dymoLabels;
    QHash<QWidget*, QPushButton*> m_buttonOfPage;
    QPointer<QWidget> m_splash;
    AboutBox* m_aboutBox = nullptr; // a child of this window
    bool m_shown = false;
    bool m_showStepsDone = false;
    bool m_exitConfirmed = false;

    // Pages.
    QTabWidget* m_pages;
    QWidget* m_homePage;
    // Home page buttons.
    QPushButton* m_scheduleButton;
    QPushButton* m_customersButton;
    QPushButton* m_personnelButton;
    QPushButton* m_settingsButton;
    QPushButton* m_reportsButton;
    QPushButton* m_invoicesButton;
    // Menus.
    QAction* m_printerSetupAction;
    QAction* m_importParadoxDataAction;
    QAction* m_exitAction;
    QAction* m_backUpDataAction;
    QAction* m_restoreDataAction;
    QAction* m_rotawellWebsiteAction;
    QAction* m_quillonSoftwareWebsiteAction;
    QAction* m_aboutAction;
    // Hidden state the sections share.
    QLineEdit* m_workingFolderEdit;
    QCheckBox* m_labelPrinterFlag;
    QListWidget* m_printerList;
    QCheckBox* m_editingFlag;
};

} // namespace rw
