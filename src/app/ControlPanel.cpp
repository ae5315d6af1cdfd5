/*
 * Builds and runs the main window: a page control with tabs along the bottom, a home page with a
 * banner and six section buttons, the File and Help menus, and hidden widgets holding the working
 * folder, the label-printer flag, the printer names and the edit flag. FormCreate comes before the
 * first show: it lists the printers, creates the label objects and points every table and store
 * query at the data folder. The first showEvent opens the tables, prepares the installed sections
 * in phases and emits started, which starts the day's backup on a worker thread. Import and
 * restore wait for that thread first; restore also closes every open dataset, installs the chosen
 * file and opens them again.
 */
#include "app/ControlPanel.h"

#include "app/AboutBox.h"
#include "app/Artwork.h"
#include "app/Program.h"
#include "app/WebAddresses.h"
#include "database/DataBackups.h"
#include "dataui/BusyWork.h"
#include "database/Query.h"
#include "database/RTData.h"
#include "database/Shared.h"
#include "dataui/Pages.h"
#include "dataui/Section.h"
#include "import/TImportParadoxData.h"
#include "platform/DesktopService.h"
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

namespace {
QString closeQuestion()
{
    return QObject::tr("Close Rotawell Application: Are you sure?");
}

// Each page gets a margin-free vertical layout, which installSection relies on when it adds the
// section widget.
QWidget* makePage(QTabWidget* pages, const char* name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(page);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    pages->addTab(page, caption);
    return page;
}

// The style sheet derives hover and pressed colours from the one colour given: lighter(112) and
// darker(115) of it.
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

TFrmControlPanel::TFrmControlPanel(rw::Services& services, QWidget* parent)
    : QMainWindow(parent), m_services(services)
{
    setObjectName(QStringLiteral("FrmControlPanel"));
    setWindowTitle(tr("Rotawell"));
    setWindowIcon(QIcon(rw::artwork::logo(64)));

    m_PageControl1 = new QTabWidget(this);
    m_PageControl1->setObjectName(QStringLiteral("PageControl1"));
    m_PageControl1->setTabPosition(QTabWidget::South);
    m_PageControl1->setDocumentMode(true);
    m_tsMain = makePage(m_PageControl1, "tsMain", tr("Home Page"));
    QWidget* personnel = makePage(m_PageControl1, "tsPersonnel", tr("Personnel"));
    QWidget* schedule = makePage(m_PageControl1, "tsSchedule", tr("Scheduling"));
    QWidget* customers = makePage(m_PageControl1, "tsCustomers", tr("Customers"));
    QWidget* settings = makePage(m_PageControl1, "tsSettings", tr("Settings"));
    QWidget* reports = makePage(m_PageControl1, "tsReports", tr("Reports"));
    QWidget* invoices = makePage(m_PageControl1, "tsInvoices", tr("Invoices"));
    rw::showPages(m_PageControl1, m_tsMain);
    setCentralWidget(m_PageControl1);

    buildHomePage();
    buildMenus();
    buildHiddenState();
    // Maps each section page to its home button for installSection; buildHomePage must already
    // have created the buttons.
    m_buttonOfPage = {{schedule, m_btnSchedule},   {customers, m_btnCustomers}, {personnel, m_btnPersonnel},
                      {settings, m_btnSettings},   {reports, m_btnReports},     {invoices, m_LMDShapeButton1}};
    // The folder lambda reads the hidden field on each call, so other code always sees its current
    // text.
    m_services.cbEdit = m_cbEdit;
    m_services.workingFolder = [this] { return workingFolder(); };
    // The day's copy of the data is taken once the window is up.
    connect(this, &TFrmControlPanel::started, this, &TFrmControlPanel::makeDailyBackup);

    // Client area 689 x 530 below the menu bar, centred on the desktop.
    const QSize client(689, 530);
    // The height adds the menu bar's size hint, so the full 530 pixels remain below the bar.
    const QSize frameSize(client.width(), client.height() + menuBar()->sizeHint().height());
    resize(frameSize);
    // With no primary screen, the window keeps its size but is not centred.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize, screen->availableGeometry()));
}

// The backup thread must finish before its QThread is destroyed along with the window.
TFrmControlPanel::~TFrmControlPanel() { waitForDailyBackup(); }

void TFrmControlPanel::buildHomePage()
{
    auto* frame = new QFrame(m_tsMain);
    frame->setObjectName(QStringLiteral("homeFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setStyleSheet(QStringLiteral("QFrame#homeFrame { background: #f4f6f9; border: 1px solid #d5dbe3;"
                                        " border-radius: 12px; }"));
    m_tsMain->layout()->setContentsMargins(10, 10, 10, 10);
    m_tsMain->layout()->addWidget(frame);

    auto* picture = new rw::BannerPicture(frame);
    picture->setObjectName(QStringLiteral("Image1"));

    const QColor green(0x2e, 0x9e, 0x5b), purple(0x7b, 0x4f, 0xb5), blue(0x2f, 0x78, 0xc4), red(0xc9, 0x43, 0x43);
    m_btnSchedule = makeHomeButton(frame, "btnSchedule", tr("Scheduler"), tr("click to see scheduler"), green);
    m_btnCustomers = makeHomeButton(frame, "btnCustomers", tr("Customers"), tr("click to see clients/customers"), green);
    m_btnPersonnel = makeHomeButton(frame, "btnPersonnel", tr("Personnel"), tr("click to see employees"), green);
    m_btnSettings = makeHomeButton(frame, "btnSettings", tr("Settings"), tr("click to see program settings"), purple);
    m_btnReports = makeHomeButton(frame, "btnReports", tr("Reports"), tr("click to print reports"), blue);
    m_LMDShapeButton1 = makeHomeButton(frame, "LMDShapeButton1", tr("Invoices"), tr("click for invoices"), red);

    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    grid->addWidget(m_btnSchedule, 0, 0);
    grid->addWidget(m_btnCustomers, 0, 1);
    grid->addWidget(m_btnPersonnel, 0, 2);
    grid->addWidget(m_btnSettings, 1, 0);
    grid->addWidget(m_btnReports, 1, 1);
    grid->addWidget(m_LMDShapeButton1, 1, 2);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(picture, 5);
    layout->addLayout(grid, 4);

    // A page without its section has nothing to show and no way back: its button
    // stays disabled until a section that can be entered is installed.
    for (QPushButton* b : {m_btnSchedule, m_btnCustomers, m_btnPersonnel, m_btnSettings, m_btnReports, m_LMDShapeButton1})
        b->setEnabled(false);

    // Tab moves focus along the grid row by row, in the buttons' visual order.
    setTabOrder(m_btnSchedule, m_btnCustomers);
    setTabOrder(m_btnCustomers, m_btnPersonnel);
    setTabOrder(m_btnPersonnel, m_btnSettings);
    setTabOrder(m_btnSettings, m_btnReports);
    setTabOrder(m_btnReports, m_LMDShapeButton1);
}

void TFrmControlPanel::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    m_PrinterSetup1 = file->addAction(tr("&Printer Setup"));
    m_PrinterSetup1->setObjectName(QStringLiteral("PrinterSetup1"));
    m_ImportParadoxData1 = file->addAction(tr("Import Paradox Data…"));
    m_ImportParadoxData1->setObjectName(QStringLiteral("ImportParadoxData1"));
    m_Exit1 = file->addAction(tr("E&xit"));
    m_Exit1->setObjectName(QStringLiteral("Exit1"));
    // The backup items are inserted before Exit, so Exit must already be in the menu.
    buildBackupMenu(file);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    m_RotawellWebsite1 = help->addAction(tr("&Rotawell Website"));
    m_RotawellWebsite1->setObjectName(QStringLiteral("RotawellWebsite1"));
    m_QuillonSoftwareWebsite1 = help->addAction(tr("Quillon Software &Website"));
    m_QuillonSoftwareWebsite1->setObjectName(QStringLiteral("QuillonSoftwareWebsite1"));
    help->addSeparator();
    m_About1 = help->addAction(tr("&About"));
    m_About1->setObjectName(QStringLiteral("About1"));

    connect(m_PrinterSetup1, &QAction::triggered, this, &TFrmControlPanel::PrinterSetup1Click);
    connect(m_ImportParadoxData1, &QAction::triggered, this, &TFrmControlPanel::ImportParadoxData1Click);
    connect(m_Exit1, &QAction::triggered, this, &TFrmControlPanel::Exit1Click);
    connect(m_RotawellWebsite1, &QAction::triggered, this, &TFrmControlPanel::RotawellWebsite1Click);
    connect(m_QuillonSoftwareWebsite1, &QAction::triggered, this, &TFrmControlPanel::QuillonSoftwareWebsite1Click);
    connect(m_About1, &QAction::triggered, this, &TFrmControlPanel::About1Click);
}

void TFrmControlPanel::buildHiddenState()
{
    // Never shown: these widgets only hold state, namely the folder text, the label-printer flag,
    // the printer names and the edit flag.
    auto* hidden = new QWidget(this);
    hidden->setObjectName(QStringLiteral("hiddenState"));
    hidden->hide();
    m_defaultdirectory = new QLineEdit(hidden);
    m_defaultdirectory->setObjectName(QStringLiteral("defaultdirectory"));
    m_dymo = new QCheckBox(hidden);
    m_dymo->setObjectName(QStringLiteral("dymo"));
    m_LMDPrinter = new QListWidget(hidden);
    m_LMDPrinter->setObjectName(QStringLiteral("LMDPrinter"));
    m_cbEdit = new QCheckBox(hidden);
    m_cbEdit->setObjectName(QStringLiteral("cbEdit"));
}

QString TFrmControlPanel::workingFolder() const
{
    // Trimmed, so spaces around the folder text never reach a file path.
    return m_defaultdirectory->text().trimmed();
}

QString TFrmControlPanel::dataFolder() const
{
    return rw::dataFolderOf(workingFolder());
}

// Stops at the first failure. Without printers the program is asked to end, false is returned, and
// the folders are never assigned.
bool TFrmControlPanel::FormCreate()
{
    if (!checkPrinters())
        return false;
    createLabelObjects();
    assignFolders();
    return true;
}

bool TFrmControlPanel::checkPrinters()
{
    // Sorted ignoring case, so a lower-case printer name is not placed after every capitalised
    // one.
    QStringList names = rw::Printers::installedPrinters();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_LMDPrinter->clear();
    m_LMDPrinter->addItems(names);
    if (names.isEmpty()) {
        rw::Messages::error(tr("Unable to continue because there are no printers installed [RWL:L00462]"));
        // The end is only requested here; the caller finds out through the false return.
        rw::Program::requestEnd(1);
        return false;
    }
    // Case-sensitive on purpose: label printers name themselves in capitals.
    const bool found = std::any_of(names.cbegin(), names.cend(),
                                   [](const QString& n) { return n.contains(QLatin1String("DYMO")); });
    m_dymo->setChecked(found);
    return true;
}

void TFrmControlPanel::createLabelObjects()
{
    // Label objects are created only when an installed printer's name marked it as a label
    // printer.
    if (!m_dymo->isChecked())
        return;
    rw::LabelAutomationService& labels = rw::LabelAutomation::service();
    m_dymoAddIn = labels.create(QStringLiteral("Dymo.DymoAddIn"), QStringLiteral("{09DAFAE1-8EB0-11D2-8E5D-00A02415E90F}"));
    // The second object is made only if the first was; one message covers either failure.
    if (m_dymoAddIn)
        m_dymoLabels = labels.create(QStringLiteral("Dymo.DymoLabels"),
                                     QStringLiteral("{3AAD7660-8F83-11D2-8E5D-00A02415E90F}"));
    if (!m_dymoAddIn || !m_dymoLabels)
        rw::Messages::error(tr("Unable to create Dymo Label ActiveX objects. [RWL:L00474]"));
}

void TFrmControlPanel::assignFolders()
{
    // The field is filled first because dataFolder derives from it.
    m_defaultdirectory->setText(rw::currentWorkingFolder());
    // The tables first, then the appointment store's statements.
    QList<rw::Dataset*> datasets;
    for (rw::Table* t : m_services.data->tables())
        datasets << t;
    for (rw::Query* q : m_services.store->all())
        datasets << q;
    // A single catch covers the whole loop, so datasets after one that fails keep their old
    // folder.
    try {
        for (rw::Dataset* ds : datasets)
            ds->setDatabaseName(dataFolder());
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("Error while setting database folder. [RWL:L00490]"));
    }
}

void TFrmControlPanel::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show runs FormShow; showing the window again later does nothing more.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmControlPanel::FormShow()
{
    // If the tables fail to open, the section set-up, the splash removal and the started signal
    // are all skipped.
    if (!openTables())
        return;
    m_PageControl1->setCurrentWidget(m_tsMain);
    // Each phase runs over every section before the next begins: initial choice, schedule names,
    // first selection, then views.
    for (rw::Section* s : std::as_const(m_sections))
        s->chooseInitial();
    // Read once here and handed to every section alike.
    const QList<rw::ScheduleName> names = readScheduleNames();
    for (rw::Section* s : std::as_const(m_sections))
        s->receiveScheduleNames(names);
    for (rw::Section* s : std::as_const(m_sections))
        s->selectFirstNames();
    // A view that cannot load what it shows says so; start-up still completes.
    for (rw::Section* s : std::as_const(m_sections)) {
        try {
            s->setUpViews();
        } catch (const rw::DbError& e) {
            rw::Messages::error(e.text());
        } catch (const std::exception& e) {
            rw::Messages::error(QString::fromLocal8Bit(e.what()));
        }
    }
    // The splash goes last.
    if (m_splash) {
        m_splash->hide();
        delete m_splash.data();
    }
    // From now on the employee lists follow the personnel table.
    if (m_services.notices)
        connect(m_services.notices, &rw::ChangeNotices::employeesChanged, this, [this] {
            // Later refreshes read through their own query, so the personnel table's current row
            // does not move.
            const QList<rw::ScheduleName> names = readScheduleNames(false);
            for (rw::Section* s : std::as_const(m_sections))
                s->updateScheduleNames(names);
        });
    // Set before started is emitted, so handlers of started already see it set.
    m_showStepsDone = true;
    emit started();
}

bool TFrmControlPanel::openTables()
{
    TRTData* data = m_services.data;
    try {
        data->TableCustomer()->open();
        data->TablePersonal()->open();
        data->TableNeeds()->open();
        data->TableSettings()->open();
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("There was a problem while opening the data tables [RWL:L00538]"));
        rw::Program::requestEnd(1);
        // Hidden as the end is requested, so no window is left showing tables that failed to open.
        hide();
        return false;
    }
    return true;
}

// The employee lists: every employee in name order, or, when there are none, every
// schedule name that has an appointment. An engine error keeps the names read so far.
// At start-up the personnel table is walked; later the names are read beside it, so
// that the Personnel section stays on the employee it shows.
QList<rw::ScheduleName> TFrmControlPanel::readScheduleNames(bool walkTable)
{
    QList<rw::ScheduleName> names;
    rw::Table* personal = m_services.data->TablePersonal();
    if (!walkTable) {
        rw::Query employees;
        employees.setObjectName(QStringLiteral("EmployeeNamesQuery"));
        // Ordered by the personnel table's own clause, so the lists follow the same order as the
        // Personnel page.
        employees.setSql(QStringLiteral("Select PersonalUnique, Firstname, Surname From personaldetails Order By ") +
                         personal->orderByClause());
        try {
            employees.setDatabaseName(dataFolder());
            employees.open();
            for (employees.first(); !employees.eof(); employees.next())
                names.append({rw::schedName(employees.fieldAt(1).asString(), employees.fieldAt(2).asString()),
                              employees.fieldAt(0).asInteger()});
        } catch (const rw::DbError& e) {
            rw::Messages::error(e.text());
            // An engine error returns the rows read before it, without falling back to the
            // schedule names.
            return names;
        }
        // An empty result falls through; with walkTable false the walk below is skipped and the
        // schedule names are read.
        if (!names.isEmpty())
            return names;
    }
    try {
        // An empty table would give no names, so the schedule names below are used instead.
        if (walkTable && !personal->isEmpty()) {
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
        // Not an engine error: shown with its own text, and start-up still completes.
        rw::Messages::error(QString::fromUtf8(e.what()));
        return names;
    }

    // Reached only when there is no employee: each schedule name found, with no employee id.
    rw::Query* schedules = m_services.store->SchedulesQuery;
    try {
        schedules->open();
        for (schedules->first(); !schedules->eof(); schedules->next())
            names.append({schedules->field(QStringLiteral("SchedName")).asString(), std::nullopt});
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("Error while loading resource combo. [RWL:L0630]"));
    } catch (const std::exception& e) {
        rw::Messages::error(QString::fromUtf8(e.what()));
    }
    // Closed whether or not the reading failed.
    schedules->close();
    return names;
}

// ---- Sections and pages -----------------------------------------------------------

void TFrmControlPanel::installSection(const QString& pageName, rw::Section* section)
{
    // Direct children are tried first, then any descendant, since QTabWidget reparents its pages
    // into an internal stacked widget.
    QWidget* page = m_PageControl1->findChild<QWidget*>(pageName, Qt::FindDirectChildrenOnly);
    if (!page)
        page = m_PageControl1->findChild<QWidget*>(pageName);
    Q_ASSERT(page);
    section->setParent(page);
    page->layout()->addWidget(section);
    m_sections.append(section);
    connect(section, &rw::Section::homeRequested, this, &TFrmControlPanel::showHomePage);
    // A page with no home button gets no button wiring; value returns null for it.
    QPushButton* button = m_buttonOfPage.value(page);
    // A section that cannot be entered leaves its button disabled, as buildHomePage set it.
    if (button && section->offersEntry()) {
        button->setEnabled(true);
        connect(button, &QPushButton::clicked, this, [this, page, section] { enterSection(page, section); });
    }
}

void TFrmControlPanel::enterSection(QWidget* page, rw::Section* section)
{
    if (!section->enter())
        return; // the section refused: stay home
    showSectionPage(page);
}

// The import replaces every table: it is offered only from the home page, where no
// section holds changes of its own that it would write over.
void TFrmControlPanel::showSectionPage(QWidget* page)
{
    rw::showPages(m_PageControl1, page);
    // The import stays off while a section page is shown; showHomePage turns it back on.
    m_ImportParadoxData1->setEnabled(false);
}

void TFrmControlPanel::showHomePage()
{
    rw::showPages(m_PageControl1, m_tsMain);
    m_ImportParadoxData1->setEnabled(true);
}

void TFrmControlPanel::comeToFront()
{
    // Only the minimised flag is cleared, so a maximised or full-screen state is kept.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// ---- Menus and closing ------------------------------------------------------------

void TFrmControlPanel::closeEvent(QCloseEvent* event)
{
    // A close already confirmed by Exit or by the import skips the question, so the user is not
    // asked twice.
    if (m_exitConfirmed || rw::Messages::confirm(closeQuestion())) {
        event->accept();
        rw::Program::requestEnd(0);
    } else {
        event->ignore();
    }
}

void TFrmControlPanel::Exit1Click()
{
    if (!rw::Messages::confirm(closeQuestion()))
        return;
    // Set before close, so closeEvent accepts without asking again.
    m_exitConfirmed = true;
    close();
    rw::Program::requestEnd(0);
}

void TFrmControlPanel::ImportParadoxData1Click()
{
    if (!m_ImportParadoxData1->isEnabled())
        return;
    // The day's backup reads the data file; the import's own backup and writes come after it.
    waitForDailyBackup();
    // If the import is cancelled or fails, the function returns and the program goes on with the
    // data it has.
    if (!rw::paradox::TImportParadoxData(this, dataFolder(), workingFolder()).run())
        return;
    // Everything this run has read is of the data as it was: the program ends, and its
    // next start reads the imported tables.
    m_exitConfirmed = true;
    close();
    rw::Program::requestEnd(0);
}

void TFrmControlPanel::PrinterSetup1Click()
{
    rw::Printers::setup(this);
}

void TFrmControlPanel::RotawellWebsite1Click()
{
    rw::Desktop::open(QUrl(rw::web::productAddress()));
}

void TFrmControlPanel::QuillonSoftwareWebsite1Click()
{
    rw::Desktop::open(QUrl(rw::web::makerAddress()));
}

void TFrmControlPanel::About1Click()
{
    // Does nothing until an about box has been given to the window; exec shows it modally.
    if (m_aboutBox)
        m_aboutBox->exec();
}

// ---- Backups of the data file ---------------------------------------------------------

namespace {
// Registry key and value name under which BackUpData1Click remembers the folder last written to.
const QString kSettingsKey = QStringLiteral("Software\\Rotawell");
const QString kBackupFolderValue = QStringLiteral("BackupFolder");

QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

// A copy or check of a large data file takes seconds: the pointer says so meanwhile.
class Busy
{
public:
    // Shows the wait cursor for exactly the lifetime of the object, including when an exception
    // leaves the scope.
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
    // The owners' child datasets follow in findChildren order; the data module's tables already
    // listed are skipped.
    for (QObject* owner : owners)
        for (rw::Dataset* ds : owner->findChildren<rw::Dataset*>())
            if (!all.contains(ds))
                all << ds;
    // Only the open ones are returned, so withTablesClosed reopens exactly what it closed.
    QList<rw::Dataset*> open;
    for (rw::Dataset* ds : std::as_const(all))
        if (ds->isActive())
            open << ds;
    return open;
}
} // namespace

void TFrmControlPanel::buildBackupMenu(QMenu* file)
{
    m_BackUpData1 = new QAction(tr("Back Up Data…"), file);
    m_BackUpData1->setObjectName(QStringLiteral("BackUpData1"));
    m_RestoreData1 = new QAction(tr("Restore Data…"), file);
    m_RestoreData1->setObjectName(QStringLiteral("RestoreData1"));
    // Builds separator, Back Up, Restore, separator, all placed just above Exit.
    file->insertSeparator(m_Exit1);
    file->insertAction(m_Exit1, m_BackUpData1);
    file->insertAction(m_Exit1, m_RestoreData1);
    file->insertSeparator(m_Exit1);
    connect(m_BackUpData1, &QAction::triggered, this, &TFrmControlPanel::BackUpData1Click);
    connect(m_RestoreData1, &QAction::triggered, this, &TFrmControlPanel::RestoreData1Click);
}

// The folder last written to, while it exists; else the automatic backups' folder, or
// the working folder before there is one.
QString TFrmControlPanel::backupFolder() const
{
    const std::optional<QString> chosen =
        rw::Registry::readString(rw::RegistryRoot::CurrentUser, kSettingsKey, kBackupFolderValue, -1);
    // A remembered folder that has since been removed is ignored.
    if (chosen && !chosen->isEmpty() && QFileInfo(*chosen).isDir())
        return *chosen;
    const QString automatic = rw::backupsFolderOf(workingFolder());
    return QFileInfo(automatic).isDir() ? automatic : workingFolder();
}

void TFrmControlPanel::BackUpData1Click()
{
    const QString folder =
        rw::FileDialogs::getExistingDirectory(this, {tr("Back Up Data"), backupFolder(), QString(), QString()});
    // An empty result means the dialog was cancelled.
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
    // Remembered only after a successful write, so backupFolder offers this folder next time.
    rw::Registry::writeString(rw::RegistryRoot::CurrentUser, kSettingsKey, kBackupFolderValue, folder);
    rw::Messages::information(tr("Rotawell's data was backed up to %1.").arg(shownPath(written)));
}

// A backup replaces the data only from the home page: no section is then in the middle
// of a change that closing its tables would leave half done.
void TFrmControlPanel::RestoreData1Click()
{
    if (m_PageControl1->currentWidget() != m_tsMain) {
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
        // Constructing DataRestore checks the chosen file; its problems are read below, before
        // anything is replaced.
        rw::runWhileWaiting(this, tr("Checking the backup…"),
                            [&] { restore = std::make_unique<rw::DataRestore>(data, file); });
    } catch (const rw::DbError& e) {
        rw::Messages::error(tr("The data could not be restored: %1").arg(e.text()), unchanged);
        return;
    }
    if (!restore->problems().isEmpty()) {
        // At most the first five problems are shown.
        rw::Messages::error(tr("%1 is not a whole Rotawell data file, so it was not restored.").arg(shownPath(file)),
                            restore->problems().mid(0, 5).join(QLatin1Char('\n')));
        return;
    }
    const QString question =
        tr("Replace all of Rotawell's data with the backup %1?").arg(shownPath(file)) + QLatin1Char('\n') +
        tr("The data as it is now will be kept as %1, and changes not yet saved will be lost.")
            .arg(shownPath(restore->keptPath()));
    // No is the default button, so pressing Enter keeps the current data.
    if (!rw::Messages::confirm(question, rw::MsgButton::No))
        return;

    // Changed appointments are saved into the file being replaced, which is kept.
    try {
        // A failed save stops the restore before any table is closed.
        if (m_services.manager)
            m_services.manager->PostAllAppts();
    } catch (const rw::DbError& e) {
        rw::Messages::error(tr("The data could not be restored: %1").arg(e.text()), unchanged);
        return;
    }
    QString failure;
    const QStringList reopenErrors = withTablesClosed([&] { restore->install(); }, &failure);
    // An install failure is reported on its own, even if some tables also failed to reopen.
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
QStringList TFrmControlPanel::withTablesClosed(const std::function<void()>& change, QString* failure)
{
    // Besides the data module's tables, the datasets owned by this window and by the appointment
    // store are closed too.
    QList<QObject*> owners{this};
    if (m_services.store)
        owners << m_services.store;
    const QList<rw::Dataset*> reopen = openDatasets(m_services, owners);
    for (rw::Dataset* ds : reopen)
        ds->close();
    // The wait cursor comes up after the closing and stays until the function returns, reopening
    // included.
    const Busy busy;
    try {
        change();
    } catch (const rw::DbError& e) {
        *failure = e.text();
    }
    QStringList errors;
    // Each dataset is reopened even after an earlier one fails, so one bad table does not leave
    // the rest closed.
    for (rw::Dataset* ds : reopen) {
        try {
            ds->open();
        } catch (const rw::DbError& e) {
            errors << e.text();
        }
    }
    try {
        // The schedules are read again from whatever file is now in place.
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
void TFrmControlPanel::makeDailyBackup()
{
    // At most one daily backup per window: the thread object is kept, so later calls return here.
    if (m_dailyBackup)
        return;
    // Paths and time are taken here and copied into the thread's lambda, so the worker reads no
    // widget.
    const QString data = dataFolder();
    const QString folder = rw::backupsFolderOf(workingFolder());
    const QDateTime now = QDateTime::currentDateTime();
    // Shared by the worker, which writes it, and the finished handler, which reads it only after
    // the thread has ended.
    auto failure = std::make_shared<QString>();
    m_dailyBackup.reset(QThread::create([data, folder, now, failure] {
        try {
            rw::dailyBackup(data, folder, now);
        } catch (const rw::DbError& e) {
            *failure = e.text();
        }
    }));
    // The window is the receiving context, so the warning is shown on the window's thread, not the
    // worker's.
    connect(m_dailyBackup.get(), &QThread::finished, this, [failure] {
        if (!failure->isEmpty())
            rw::Messages::warning(tr("Today's automatic backup of Rotawell's data could not be written: %1").arg(*failure));
    });
    // Low priority keeps the copy from slowing the user's work.
    m_dailyBackup->start(QThread::LowPriority);
}

void TFrmControlPanel::waitForDailyBackup()
{
    // Blocks until the copy ends; returns at once if it never started or has already finished.
    if (m_dailyBackup)
        m_dailyBackup->wait();
}
