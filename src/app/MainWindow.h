#pragma once
// The main window: the page control with the home page and a page per section, the
// menus, the hidden state start-up fills, the start-up steps that run when it is first
// shown, and the close question. Each section says where it stands and builds its own
// widgets; the main window makes its page and its home-page button, enters it, takes it
// back, and calls its start-up hooks. It names no section.
#include "dataui/Section.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;

namespace rw {
class AboutBox;
class DataModule;
class HomePage;
class Dataset;
class LabelObject;

// Form name: TFrmControlPanel.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // What the main window works with.
    struct Parts
    {
        DataModule* data = nullptr; // its four main tables are opened by the show steps
        // Every table and statement whose folder the build steps set, in that order.
        QList<Dataset*> datasets;
        // The employee lists, read by the show steps.
        std::function<QList<ScheduleName>()> readScheduleNames;
        // Once started, the lists follow the employees these notices say changed.
        ChangeNotices* notices = nullptr;
        std::function<QList<ScheduleName>()> readScheduleNamesAgain;
    };

    explicit MainWindow(const Parts& parts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The printers, the label objects and the folders. False when the program was asked
    // to end.
    bool runCreateSteps(); // FormCreate
    // Brings the window to the front (restored when minimised): a second copy asked.
    void comeToFront();

    // Makes the section's page and home-page button: the button enters it, and its
    // homeRequested() goes back to the home page. Sections take part in start-up in
    // the order they are added.
    void addSection(Section* section);

    // The splash window, closed by the last start-up step.
    void setSplash(QWidget* splash) { m_splash = splash; }
    void setAboutBox(AboutBox* about) { m_aboutBox = about; }
    // The working folder (the trimmed text of defaultdirectory) and the data folder below it.
    QString workingFolder() const;
    QString dataFolder() const;
    // The File menu and its last item, before which other parts put theirs.
    QMenu* fileMenu() const { return m_fileMenu; }
    QAction* exitAction() const { return m_exitAction; }

    bool hasLabelObjects() const { return m_dymoAddIn && m_dymoLabels; }
    bool showStepsDone() const { return m_showStepsDone; }
    // Ends the program without the close question (the data it read is gone).
    void endWithoutQuestion();
    // Before work that replaces the data under every section (a restore): a change being
    // made in a record is dropped only when the user says so, and the section shown goes
    // back to the home page as its HOME button does. False when the user keeps the change.
    bool leaveSection();

    // Handlers.
    void onExitClicked(); // Exit1Click
    void onPrinterSetupClicked(); // PrinterSetup1Click
    void onRotawellWebsiteClicked(); // RotawellWebsite1Click
    void onQuillonSoftwareWebsiteClicked(); // QuillonSoftwareWebsite1Click
    void onAboutClicked(); // About1Click

signals:
    // The start-up steps have run (the splash is gone).
    void started();
    // The home page, or a section's page, is now the one shown.
    void homeShown(bool home);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void buildMenus();
    void buildHiddenState();
    void enterSection(QWidget* page, Section* section);
    void showHomePage();

    bool checkPrinters();
    void createLabelObjects();
    void assignFolders();

    void runShowSteps(); // FormShow
    bool openTables();

    Parts m_parts;
    QList<Section*> m_sections;
    std::unique_ptr<LabelObject> m_dymoAddIn;
    std::unique_ptr<LabelObject> m_dymoLabels;
    QPointer<QWidget> m_splash;
    AboutBox* m_aboutBox = nullptr; // a child of this window
    bool m_shown = false;
    bool m_showStepsDone = false;
    bool m_exitConfirmed = false;

    QTabWidget* m_pages;
    HomePage* m_homePage;
    QMenu* m_fileMenu;
    QAction* m_printerSetupAction;
    QAction* m_exitAction;
    QAction* m_rotawellWebsiteAction;
    QAction* m_quillonSoftwareWebsiteAction;
    QAction* m_aboutAction;
    // Hidden state.
    QLineEdit* m_workingFolderEdit;
    QCheckBox* m_labelPrinterFlag;
    QListWidget* m_printerList;
};

} // namespace rw
