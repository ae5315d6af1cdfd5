#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/Artwork.h"
#include "app/Log.h"
#include "app/Program.h"
#include "app/UserSettings.h"
#include "app/WebAddresses.h"
#include "database/DataBackups.h"
#include "dataui/BusyWork.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "dataui/Pages.h"
#include "dataui/Section.h"
#include "import/ParadoxImportSteps.h"
#include "platform/DesktopService.h"
#include "platform/Faults.h"
#include "platform/FileDialogService.h"
#include "platform/LabelAutomation.h"
#include "platform/MessageService.h"
#include "platform/PrinterService.h"
#include "platform/Registry.h"
#include "scheduling/core/ScheduleManager.h"
#include "scheduling/core/StoreQueries.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QThread>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace rw {

namespace {
QString closeQuestion()
{
    return QObject::tr("Close Rotawell Application: Are you sure?");
}

QWidget* makePage(QTabWidget* pages, const char* name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(page);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    pages->addTab(page, caption);
    return page;
}

QPushButton* makeHomeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                            const QColor& colour)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setAccessibleName(caption);
    b->setAccessibleDescription(hint);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setMinimumHeight(56);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
                         "QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                         " font: bold 15pt 'Liberation Sans'; padding: 8px; }"
                         "QPushButton:hover { background: %2; }"
                         "QPushButton:pressed { background: %3; }"
                         "QPushButton:focus { border: 3px solid #1b2631; }"
                         "QPushButton:disabled { background: #c9ced6; color: #f4f6f9; }")
                         .arg(colour.name(), colour.lighter(112).name(), colour.darker(115).name()));
    return b;
}
} // namespace

MainWindow::MainWindow(rw::Services& services, QWidget* parent)
    : QMainWindow(parent), m_services(services)
{
    setObjectName(QStringLiteral("FrmControlPanel"));
    setWindowTitle(tr("Rotawell"));
    setWindowIcon(QIcon(rw::artwork::logo(64)));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setTabPosition(QTabWidget::South);
    m_pages->setDocumentMode(true);
    m_homePage = makePage(m_pages, "tsMain", tr("Home Page"));
    QWidget* personnel = makePage(m_pages, "tsPersonnel", tr("Personnel"));
    QWidget* schedule = makePage(m_pages, "tsSchedule", tr("Scheduling"));
    QWidget* customers = makePage(m_pages, "tsCustomers", tr("Customers"));
    QWidget* settings = makePage(m_pages, "tsSettings", tr("Settings"));
    QWidget* reports = makePage(m_pages, "tsReports", tr("Reports"));
    QWidget* invoices = makePage(m_pages, "tsInvoices", tr("Invoices"));
    rw::showPages(m_pages, m_homePage);
    setCentralWidget(m_pages);

    buildHomePage();
    buildMenus();
    buildHiddenState();
    m_buttonOfPage = {{schedule, m_scheduleButton},   {customers, m_customersButton}, {personnel, m_personnelButton},
                      {settings, m_settingsButton},   {reports, m_reportsButton},     {invoices, m_invoicesButton}};
    m_services.editingFlag = m_editingFlag;
    m_services.workingFolder = [this] { return workingFolder(); };
    // The day's copy of the data is taken once the window is up.
    connect(this, &MainWindow::started, this, &MainWindow::makeDailyBackup);

    // Client area 689 x 530 below the menu bar, centred on the desktop.
    const QSize client(689, 530);
    const QSize frameSize(client.width(), client.height() + menuBar()->sizeHint().height());
    resize(frameSize);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize, screen->availableGeometry()));
}

MainWindow::~MainWindow() { waitForDailyBackup(); }

void MainWindow::buildHomePage()
{
    auto* frame = new QFrame(m_homePage);
    frame->setObjectName(QStringLiteral("homeFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setStyleSheet(QStringLiteral("QFrame#homeFrame { background: #f4f6f9; border: 1px solid #d5dbe3;"
                                        " border-radius: 12px; }"));
    m_homePage->layout()->setContentsMargins(10, 10, 10, 10);
    m_homePage->layout()->addWidget(frame);

    auto* picture = new rw::BannerPicture(frame);
    picture->setObjectName(QStringLiteral("Image1"));

    const QColor green(0x2e, 0x9e, 0x5b), purple(0x7b, 0x4f, 0xb5), blue(0x2f, 0x78, 0xc4), red(0xc9, 0x43, 0x43);
    m_scheduleButton = makeHomeButton(frame, "btnSchedule", tr("Scheduler"), tr("click to see scheduler"), green);
    m_customersButton = makeHomeButton(frame, "btnCustomers", tr("Customers"), tr("click to see clients/customers"), green);
    m_personnelButton = makeHomeButton(frame, "btnPersonnel", tr("Personnel"), tr("click to see employees"), green);
    m_settingsButton = makeHomeButton(frame, "btnSettings", tr("Settings"), tr("click to see program settings"), purple);
    m_reportsButton = makeHomeButton(frame, "btnReports", tr("Reports"), tr("click to print reports"), blue);
    m_invoicesButton = makeHomeButton(frame, "LMDShapeButton1", tr("Invoices"), tr("click for invoices"), red);

    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    grid->addWidget(m_scheduleButton, 0, 0);
    grid->addWidget(m_customersButton, 0, 1);
    grid->addWidget(m_personnelButton, 0, 2);
    grid->addWidget(m_settingsButton, 1, 0);
    grid->addWidget(m_reportsButton, 1, 1);
    grid->addWidget(m_invoicesButton, 1, 2);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(picture, 5);
    layout->addLayout(grid, 4);

    // A page without its section has nothing to show and no way back: its button
    // stays disabled until a section that can be entered is installed.
    for (QPushButton* b : {m_scheduleButton, m_customersButton, m_personnelButton, m_settingsButton, m_reportsButton, m_invoicesButton})
        b->setEnabled(false);

    setTabOrder(m_scheduleButton, m_customersButton);
    setTabOrder(m_customersButton, m_personnelButton);
    setTabOrder(m_personnelButton, m_settingsButton);
    setTabOrder(m_settingsButton, m_reportsButton);
    setTabOrder(m_reportsButton, m_invoicesButton);
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    m_printerSetupAction = file->addAction(tr("&Printer Setup"));
    m_printerSetupAction->setObjectName(QStringLiteral("PrinterSetup1"));
    m_importParadoxDataAction = file->addAction(tr("Import Paradox Data…"));
    m_importParadoxDataAction->setObjectName(QStringLiteral("ImportParadoxData1"));
    m_exitAction = file->addAction(tr("E&xit"));
    m_exitAction->setObjectName(QStringLiteral("Exit1"));
    buildBackupMenu(file);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    m_rotawellWebsiteAction = help->addAction(tr("&Rotawell Website"));
    m_rotawellWebsiteAction->setObjectName(QStringLiteral("RotawellWebsite1"));
    m_quillonSoftwareWebsiteAction = help->addAction(tr("Quillon Software &Website"));
    m_quillonSoftwareWebsiteAction->setObjectName(QStringLiteral("QuillonSoftwareWebsite1"));
    help->addSeparator();
    m_aboutAction = help->addAction(tr("&About"));
    m_aboutAction->setObjectName(QStringLiteral("About1"));

    connect(m_printerSetupAction, &QAction::triggered, this, &MainWindow::onPrinterSetupClicked);
    connect(m_importParadoxDataAction, &QAction::triggered, this, &MainWindow::onImportParadoxDataClicked);
    connect(m_exitAction, &QAction::triggered, this, &MainWindow::onExitClicked);
    connect(m_rotawellWebsiteAction, &QAction::triggered, this, &MainWindow::onRotawellWebsiteClicked);
    connect(m_quillonSoftwareWebsiteAction, &QAction::triggered, this, &MainWindow::onQuillonSoftwareWebsiteClicked);
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::onAboutClicked);
}

void MainWindow::buildHiddenState()
{
    auto* hidden = new QWidget(this);
    hidden->setObjectName(QStringLiteral("hiddenState"));
    hidden->hide();
    m_workingFolderEdit = new QLineEdit(hidden);
    m_workingFolderEdit->setObjectName(QStringLiteral("defaultdirectory"));
    m_labelPrinterFlag = new QCheckBox(hidden);
    m_labelPrinterFlag->setObjectName(QStringLiteral("dymo"));
    m_printerList = new QListWidget(hidden);
    m_printerList->setObjectName(QStringLiteral("LMDPrinter"));
    m_editingFlag = new QCheckBox(hidden);
    m_editingFlag->setObjectName(QStringLiteral("cbEdit"));
}

QString MainWindow::workingFolder() const
{
    return m_workingFolderEdit->text().trimmed();
}

QString MainWindow::dataFolder() const
{
    return rw::dataFolderOf(workingFolder());
}

bool MainWindow::runCreateSteps()
{
    if (!checkPrinters())
        return false;
    createLabelObjects();
    assignFolders();
    return true;
}

bool MainWindow::checkPrinters()
{
    QStringList names = rw::Printers::installedPrinters();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_printerList->clear();
    m_printerList->addItems(names);
    if (names.isEmpty()) {
        rw::Messages::error(tr("Unable to continue because there are no printers installed [RWL:L00462]"));
        rw::Program::requestEnd(1);
        return false;
    }
    // Case-sensitive on purpose: label printers name themselves in capitals.
    const bool found = std::any_of(names.cbegin(), names.cend(),
                                   [](const QString& n) { return n.contains(QLatin1String("DYMO")); });
    m_labelPrinterFlag->setChecked(found);
    return true;
}

void MainWindow::createLabelObjects()
{
    if (!m_labelPrinterFlag->isChecked())
        return;
    rw::LabelAutomationService& labels = rw::LabelAutomation::service();
    m_dymoAddIn = labels.create(QStringLiteral("Dymo.DymoAddIn"), QStringLiteral("{09DAFAE1-8EB0-11D2-8E5D-00A02415E90F}"));
    if (m_dymoAddIn)
        m_dymoLabels = labels.create(QStringLiteral("Dymo.DymoLabels"),
                                     QStringLiteral("{3AAD7660-8F83-11D2-8E5D-00A02415E90F}"));
    if (!m_dymoAddIn || !m_dymoLabels)
        rw::Messages::error(tr("Unable to create Dymo Label ActiveX objects. [RWL:L00474]"));
}

void MainWindow::assignFolders()
{
    m_workingFolderEdit->setText(rw::currentWorkingFolder());
    // The tables first, then the appointment store's statements.
    QList<rw::Dataset*> datasets;
    for (rw::Table* t : m_services.data->tables())
        datasets << t;
    for (rw::Query* q : m_services.store->all())
        datasets << q;
    try {
        for (rw::Dataset* ds : datasets)
            ds->setDatabaseName(dataFolder());
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("Error while setting database folder. [RWL:L00490]"));
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        runShowSteps();
    }
}

void MainWindow::runShowSteps()
{
    if (!openTables())
        return;
    m_pages->setCurrentWidget(m_homePage);
    for (rw::Section* s : std::as_const(m_sections))
        s->chooseInitial();
    const QList<rw::ScheduleName> names = readScheduleNames();
    for (rw::Section* s : std::as_const(m_sections))
        s->receiveScheduleNames(names);
    for (rw::Section* s : std::as_const(m_sections))
        s->selectFirstNames();
    // A view that cannot load what it shows says so; start-up still completes.
    for (rw::Section* s : std::as_const(m_sections)) {
        try {
            s->setUpViews();
        } catch (const std::exception& e) {
            rw::showFailure(lcApp(), e);
        }
    }
    // The splash goes last.
    if (m_splash) {
        m_splash->hide();
        delete m_splash.data();
    }
    m_showStepsDone = true;
    emit started();
}

bool MainWindow::openTables()
{
    DataModule* data = m_services.data;
    try {
        data->customerTable()->open();
        data->personnelTable()->open();
        data->needsTable()->open();
        data->settingsTable()->open();
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("There was a problem while opening the data tables [RWL:L00538]"));
        rw::Program::requestEnd(1);
        hide();
        return false;
    }
    return true;
}

// The employee lists: every employee in name order, or, when there are none, every
// schedule name that has an appointment. An engine error keeps the names read so far.
QList<rw::ScheduleName> MainWindow::readScheduleNames()
{
    QList<rw::ScheduleName> names;
    rw::Table* personal = m_services.data->personnelTable();
    try {
        if (!personal->isEmpty()) {
            // The personnel page shows only where the walk ends, not every row it passes.
            rw::ControlsDisabled quiet(personal);
            for (personal->first(); !personal->eof(); personal->next())
                names.append({rw::schedName(personal->field(QStringLiteral("Firstname")).asString(),
                                            personal->field(QStringLiteral("Surname")).asString()),
                              personal->field(QStringLiteral("PersonalUnique")).asInteger()});
            return names;
        }
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("Error while loading resource combo. [RWL:L0608]"));
        return names;
    } catch (const std::exception& e) {
        // Not an engine error: start-up still completes.
        rw::showFailure(lcApp(), e);
        return names;
    }

    rw::Query* schedules = m_services.store->schedulesQuery;
    try {
        schedules->open();
        for (schedules->first(); !schedules->eof(); schedules->next())
            names.append({schedules->field(QStringLiteral("SchedName")).asString(), std::nullopt});
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("Error while loading resource combo. [RWL:L0630]"));
    } catch (const std::exception& e) {
        rw::showFailure(lcApp(), e);
    }
    schedules->close();
    return names;
}

// ---- Sections and pages -----------------------------------------------------------

void MainWindow::installSection(const QString& pageName, rw::Section* section)
{
    QWidget* page = m_pages->findChild<QWidget*>(pageName, Qt::FindDirectChildrenOnly);
    if (!page)
        page = m_pages->findChild<QWidget*>(pageName);
    Q_ASSERT(page);
    section->setParent(page);
    page->layout()->addWidget(section);
    m_sections.append(section);
    connect(section, &rw::Section::homeRequested, this, &MainWindow::showHomePage);
    QPushButton* button = m_buttonOfPage.value(page);
    if (button && section->offersEntry()) {
        button->setEnabled(true);
        connect(button, &QPushButton::clicked, this, [this, page, section] { enterSection(page, section); });
    }
}

void MainWindow::enterSection(QWidget* page, rw::Section* section)
{
    if (!section->enter())
        return; // the section refused: stay home
    showSectionPage(page);
}

// The import replaces every table: it is offered only from the home page, where no
// section holds changes of its own that it would write over.
void MainWindow::showSectionPage(QWidget* page)
{
    rw::showPages(m_pages, page);
    m_importParadoxDataAction->setEnabled(false);
}

void MainWindow::showHomePage()
{
    rw::showPages(m_pages, m_homePage);
    m_importParadoxDataAction->setEnabled(true);
}

void MainWindow::comeToFront()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// ---- Menus and closing ------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_exitConfirmed || rw::Messages::confirm(closeQuestion())) {
        event->accept();
        rw::Program::requestEnd(0);
    } else {
        event->ignore();
    }
}

void MainWindow::onExitClicked()
{
    if (!rw::Messages::confirm(closeQuestion()))
        return;
    m_exitConfirmed = true;
    close();
    rw::Program::requestEnd(0);
}

void MainWindow::onImportParadoxDataClicked()
{
    if (!m_importParadoxDataAction->isEnabled())
        return;
    // The day's backup reads the data file; the import's own backup and writes come after it.
    waitForDailyBackup();
    if (!rw::paradox::ParadoxImportSteps(this, dataFolder(), workingFolder()).run())
        return;
    // Everything this run has read is of the data as it was: the program ends, and its
    // next start reads the imported tables.
    m_exitConfirmed = true;
    close();
    rw::Program::requestEnd(0);
}

void MainWindow::onPrinterSetupClicked()
{
    rw::Printers::setup(this);
}

void MainWindow::onRotawellWebsiteClicked()
{
    rw::Desktop::open(QUrl(rw::web::productAddress()));
}

void MainWindow::onQuillonSoftwareWebsiteClicked()
{
    rw::Desktop::open(QUrl(rw::web::makerAddress()));
}

void MainWindow::onAboutClicked()
{
    if (m_aboutBox)
        m_aboutBox->exec();
}

// ---- Backups of the data file ---------------------------------------------------------

namespace {

QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

// A copy or check of a large data file takes seconds: the pointer says so meanwhile.
class Busy
{
public:
    Busy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QGuiApplication::restoreOverrideCursor(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

// Every table and query of the program that is open, masters before their details: the
// data module's tables in their order, then every other dataset of the given owners.
QList<rw::Dataset*> openDatasets(const rw::Services& services, const QList<QObject*>& owners)
{
    QList<rw::Dataset*> all;
    for (rw::Table* t : services.data->tables())
        all << t;
    for (QObject* owner : owners)
        for (rw::Dataset* ds : owner->findChildren<rw::Dataset*>())
            if (!all.contains(ds))
                all << ds;
    QList<rw::Dataset*> open;
    for (rw::Dataset* ds : std::as_const(all))
        if (ds->isActive())
            open << ds;
    return open;
}
} // namespace

void MainWindow::buildBackupMenu(QMenu* file)
{
    m_backUpDataAction = new QAction(tr("Back Up Data…"), file);
    m_backUpDataAction->setObjectName(QStringLiteral("BackUpData1"));
    m_restoreDataAction = new QAction(tr("Restore Data…"), file);
    m_restoreDataAction->setObjectName(QStringLiteral("RestoreData1"));
    file->insertSeparator(m_exitAction);
    file->insertAction(m_exitAction, m_backUpDataAction);
    file->insertAction(m_exitAction, m_restoreDataAction);
    file->insertSeparator(m_exitAction);
    connect(m_backUpDataAction, &QAction::triggered, this, &MainWindow::onBackUpDataClicked);
    connect(m_restoreDataAction, &QAction::triggered, this, &MainWindow::onRestoreDataClicked);
}

// The folder last written to, while it exists; else the automatic backups' folder, or
// the working folder before there is one.
QString MainWindow::backupFolder() const
{
    const std::optional<QString> chosen =
        rw::Registry::readString(rw::RegistryRoot::CurrentUser, rw::userSettings::key(),
                                 rw::userSettings::backupFolderValue(), -1);
    if (chosen && !chosen->isEmpty() && QFileInfo(*chosen).isDir())
        return *chosen;
    const QString automatic = rw::backupsFolderOf(workingFolder());
    return QFileInfo(automatic).isDir() ? automatic : workingFolder();
}

void MainWindow::onBackUpDataClicked()
{
    const QString folder =
        rw::FileDialogs::getExistingDirectory(this, {tr("Back Up Data"), backupFolder(), QString(), QString()});
    if (folder.isEmpty())
        return;
    QString written;
    try {
        const QString data = dataFolder();
        const QDateTime now = QDateTime::currentDateTime();
        rw::runWhileWaiting(this, tr("Backing up Rotawell's data…"),
                            [&] { written = rw::backUpData(data, folder, now); });
    } catch (const rw::DbError& e) {
        rw::Messages::error(tr("The backup could not be written: %1").arg(e.text()),
                            tr("Rotawell's data is as it was."));
        return;
    }
    QString said = tr("Rotawell's data was backed up to %1.").arg(shownPath(written));
    // The backup stands; only the folder offered next time is not kept.
    if (!rw::Registry::writeString(rw::RegistryRoot::CurrentUser, rw::userSettings::key(),
                                   rw::userSettings::backupFolderValue(), folder)) {
        qCWarning(lcApp) << "the backup folder could not be remembered";
        said += QLatin1Char('\n') + tr("Rotawell could not remember this folder for the next backup.");
    }
    rw::Messages::information(said);
}

// A backup replaces the data only from the home page: no section is then in the middle
// of a change that closing its tables would leave half done.
void MainWindow::onRestoreDataClicked()
{
    if (m_pages->currentWidget() != m_homePage) {
        rw::Messages::information(tr("Go back to the home page to restore data."));
        return;
    }
    const QString file = rw::FileDialogs::getOpenFileName(
        this, {tr("Restore Data"), backupFolder(), tr("Rotawell backups (*.sqlite);;All files (*)"), QString()});
    if (file.isEmpty())
        return;
    const QString unchanged = tr("Rotawell's data is as it was.");
    std::unique_ptr<rw::DataRestore> restore;
    try {
        const QString data = dataFolder();
        // The day's backup reads the data file; it ends before the file can be replaced.
        waitForDailyBackup();
        rw::runWhileWaiting(this, tr("Checking the backup…"),
                            [&] { restore = std::make_unique<rw::DataRestore>(data, file); });
    } catch (const rw::DbError& e) {
        rw::Messages::error(tr("The data could not be restored: %1").arg(e.text()), unchanged);
        return;
    }
    if (!restore->problems().isEmpty()) {
        rw::Messages::error(tr("%1 is not a whole Rotawell data file, so it was not restored.").arg(shownPath(file)),
                            restore->problems().mid(0, 5).join(QLatin1Char('\n')));
        return;
    }
    const QString question =
        tr("Replace all of Rotawell's data with the backup %1?").arg(shownPath(file)) + QLatin1Char('\n') +
        tr("The data as it is now will be kept as %1, and changes not yet saved will be lost.")
            .arg(shownPath(restore->keptPath()));
    if (!rw::Messages::confirm(question, rw::MsgButton::No))
        return;

    // Changed appointments are saved into the file being replaced, which is kept.
    try {
        if (m_services.manager)
            m_services.manager->postAllAppointments();
    } catch (const rw::DbError& e) {
        rw::Messages::error(tr("The data could not be restored: %1").arg(e.text()), unchanged);
        return;
    }
    QString failure;
    const QStringList reopenErrors = withTablesClosed([&] { restore->install(); }, &failure);
    if (!failure.isEmpty()) {
        rw::Messages::error(tr("The data could not be restored: %1").arg(failure), unchanged);
        return;
    }
    if (!reopenErrors.isEmpty()) {
        rw::Messages::error(tr("The backup was restored, but some tables could not be opened again: %1")
                                .arg(reopenErrors.first()),
                            tr("Start Rotawell again."));
        return;
    }
    // The employee lists are read once, at start-up, and stay as they are.
    rw::Messages::information(tr("Rotawell's data was restored from %1. The data it replaced is kept as %2.")
                                  .arg(shownPath(file), shownPath(restore->keptPath())) +
                              QLatin1Char('\n') +
                              tr("The lists of employees show the restored employees when Rotawell is started again."));
}

// Runs `change` on the data file with every table and query of the program closed, then
// opens them again on what is there, whatever happened, and has the schedules read
// again. A DbError of `change` goes to *failure; the errors of opening again are
// returned.
QStringList MainWindow::withTablesClosed(const std::function<void()>& change, QString* failure)
{
    QList<QObject*> owners{this};
    if (m_services.store)
        owners << m_services.store;
    const QList<rw::Dataset*> reopen = openDatasets(m_services, owners);
    for (rw::Dataset* ds : reopen)
        ds->close();
    const Busy busy;
    try {
        change();
    } catch (const rw::DbError& e) {
        *failure = e.text();
    }
    QStringList errors;
    for (rw::Dataset* ds : reopen) {
        try {
            ds->open();
        } catch (const rw::DbError& e) {
            errors << e.text();
        }
    }
    try {
        if (m_services.manager)
            m_services.manager->reloadAll();
    } catch (const rw::DbError& e) {
        errors << e.text();
    } catch (const std::exception& e) {
        errors << QString::fromUtf8(e.what());
    }
    return errors;
}

// The day's backup copies the whole data file, which takes a second or more for an
// agency with years of visits: it runs beside the user's work, and only a failure is
// told.
void MainWindow::makeDailyBackup()
{
    if (m_dailyBackup)
        return;
    const QString data = dataFolder();
    const QString folder = rw::backupsFolderOf(workingFolder());
    const QDateTime now = QDateTime::currentDateTime();
    auto failure = std::make_shared<QString>();
    m_dailyBackup.reset(QThread::create([data, folder, now, failure] {
        try {
            rw::dailyBackup(data, folder, now);
        } catch (const rw::DbError& e) {
            *failure = e.text();
        }
    }));
    connect(m_dailyBackup.get(), &QThread::finished, this, [failure] {
        if (!failure->isEmpty())
            rw::Messages::warning(tr("Today's automatic backup of Rotawell's data could not be written: %1").arg(*failure));
    });
    m_dailyBackup->start(QThread::LowPriority);
}

void MainWindow::waitForDailyBackup()
{
    if (m_dailyBackup)
        m_dailyBackup->wait();
}

} // namespace rw
