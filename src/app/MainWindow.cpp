/*
 * Drives the application window through two phases. The owner calls runCreateSteps, which checks
 * printers, creates label objects and points every dataset at the data folder. The first showEvent
 * then runs the show steps once: it opens the tables and walks each section through its start-up
 * hooks in the order the sections were added. addSection inserts a tab by pageOrder and a
 * home-page button that enters the section. Hidden widgets hold the working folder, the
 * label-printer flag and the printer list, and closing asks once unless endWithoutQuestion has
 * already confirmed.
 */
#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/Artwork.h"
#include "app/HomePage.h"
#include "app/Log.h"
#include "app/Program.h"
#include "app/WebAddresses.h"
#include "database/DataModule.h"
#include "database/Database.h"
#include "database/Table.h"
#include "database/Shared.h"
#include "dataui/Pages.h"
#include "platform/DesktopService.h"
#include "platform/Faults.h"
#include "platform/LabelAutomation.h"
#include "platform/MessageService.h"
#include "platform/PrinterService.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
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
// Shared by closeEvent and onExitClicked so that both ask the same question.
QString closeQuestion()
{
    return QObject::tr("Close Rotawell Application: Are you sure?");
}
} // namespace

MainWindow::MainWindow(const Parts& parts, QWidget* parent) : QMainWindow(parent), m_parts(parts)
{
    setObjectName(QStringLiteral("FrmControlPanel"));
    setWindowTitle(tr("Rotawell"));
    setWindowIcon(QIcon(artwork::logo(64)));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setTabPosition(QTabWidget::South);
    m_pages->setDocumentMode(true);
    m_homePage = new HomePage;
    m_pages->addTab(m_homePage, tr("Home Page"));
    showPages(m_pages, m_homePage);
    setCentralWidget(m_pages);

    buildMenus();
    buildHiddenState();

    // Client area 689 x 530 below the menu bar, centred on the desktop.
    const QSize client(689, 530);
    const QSize frameSize(client.width(), client.height() + menuBar()->sizeHint().height());
    resize(frameSize);
    // Without a primary screen the window keeps its size but is not centred.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize, screen->availableGeometry()));
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    m_fileMenu = menuBar()->addMenu(tr("&File"));
    m_fileMenu->setObjectName(QStringLiteral("File1"));
    m_printerSetupAction = m_fileMenu->addAction(tr("&Printer Setup"));
    m_printerSetupAction->setObjectName(QStringLiteral("PrinterSetup1"));
    m_exitAction = m_fileMenu->addAction(tr("E&xit"));
    m_exitAction->setObjectName(QStringLiteral("Exit1"));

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
    connect(m_exitAction, &QAction::triggered, this, &MainWindow::onExitClicked);
    connect(m_rotawellWebsiteAction, &QAction::triggered, this, &MainWindow::onRotawellWebsiteClicked);
    connect(m_quillonSoftwareWebsiteAction, &QAction::triggered, this, &MainWindow::onQuillonSoftwareWebsiteClicked);
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::onAboutClicked);
}

void MainWindow::buildHiddenState()
{
    // The hidden parent keeps these widgets out of sight while workingFolder, checkPrinters and
    // createLabelObjects read and write them.
    auto* hidden = new QWidget(this);
    hidden->setObjectName(QStringLiteral("hiddenState"));
    hidden->hide();
    m_workingFolderEdit = new QLineEdit(hidden);
    m_workingFolderEdit->setObjectName(QStringLiteral("defaultdirectory"));
    m_labelPrinterFlag = new QCheckBox(hidden);
    m_labelPrinterFlag->setObjectName(QStringLiteral("dymo"));
    m_printerList = new QListWidget(hidden);
    m_printerList->setObjectName(QStringLiteral("LMDPrinter"));
}

// Trimmed so that blanks around the stored text never reach the folder paths.
QString MainWindow::workingFolder() const { return m_workingFolderEdit->text().trimmed(); }

QString MainWindow::dataFolder() const { return dataFolderOf(workingFolder()); }

// ---- Build steps ------------------------------------------------------------------------

bool MainWindow::runCreateSteps()
{
    // A false return means requestEnd has already been called, and the caller should not go on.
    if (!checkPrinters())
        return false;
    createLabelObjects();
    // assignFolders fills in the working folder text, so it must run before the title below reads
    // dataFolder.
    assignFolders();
    // Which data is open: the data file's path, or the server's service.
    setWindowTitle(tr("Rotawell - %1").arg(Database::describe(dataFolder())));
    return true;
}

bool MainWindow::checkPrinters()
{
    QStringList names = Printers::installedPrinters();
    // Case-insensitive order, so a printer named in lower case is not pushed after every
    // capitalised one.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_printerList->clear();
    m_printerList->addItems(names);
    // With no printers, exit code 1 is recorded. requestEnd keeps the first code it gets, so a
    // later requestEnd(0) does not replace it.
    if (names.isEmpty()) {
        Messages::error(tr("Unable to continue because there are no printers installed [RWL:L00462]"));
        Program::requestEnd(1);
        return false;
    }
    // Case-sensitive on purpose: label printers name themselves in capitals.
    const bool found = std::any_of(names.cbegin(), names.cend(),
                                   [](const QString& n) { return n.contains(QLatin1String("DYMO")); });
    // This flag alone decides whether createLabelObjects tries to create anything.
    m_labelPrinterFlag->setChecked(found);
    return true;
}

void MainWindow::createLabelObjects()
{
    if (!m_labelPrinterFlag->isChecked())
        return;
    LabelAutomationService& labels = LabelAutomation::service();
    m_dymoAddIn = labels.create(QStringLiteral("Dymo.DymoAddIn"), QStringLiteral("{09DAFAE1-8EB0-11D2-8E5D-00A02415E90F}"));
    // The second object is tried only when the first exists, and one error message covers either
    // failure.
    if (m_dymoAddIn)
        m_dymoLabels = labels.create(QStringLiteral("Dymo.DymoLabels"),
                                     QStringLiteral("{3AAD7660-8F83-11D2-8E5D-00A02415E90F}"));
    if (!m_dymoAddIn || !m_dymoLabels)
        Messages::error(tr("Unable to create Dymo Label ActiveX objects. [RWL:L00474]"));
}

void MainWindow::assignFolders()
{
    m_workingFolderEdit->setText(currentWorkingFolder());
    try {
        // A DbError stops the loop at the failing dataset, so the datasets after it keep their
        // previous folder.
        for (Dataset* ds : std::as_const(m_parts.datasets))
            ds->setDatabaseName(dataFolder());
    } catch (const DbError&) {
        Messages::error(tr("Error while setting database folder. [RWL:L00490]"));
    }
}

// ---- Show steps ---------------------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // m_shown limits the show steps to the first show, not each restore or later show.
    if (!m_shown) {
        m_shown = true;
        runShowSteps();
    }
}

void MainWindow::runShowSteps()
{
    // A table that will not open ends start-up here: the splash stays, started is never emitted
    // and showStepsDone stays false.
    if (!openTables())
        return;
    m_pages->setCurrentWidget(m_homePage);
    // Each hook runs across every section before the next hook begins, so every section is past
    // chooseInitial before any receives names.
    for (Section* s : std::as_const(m_sections))
        s->chooseInitial();
    // Without a reader, the sections receive an empty list.
    const QList<ScheduleName> names = m_parts.readScheduleNames ? m_parts.readScheduleNames() : QList<ScheduleName>();
    for (Section* s : std::as_const(m_sections))
        s->receiveScheduleNames(names);
    for (Section* s : std::as_const(m_sections))
        s->selectFirstNames();
    // A view that cannot load what it shows says so; start-up still completes.
    for (Section* s : std::as_const(m_sections)) {
        // Caught per section, so one failure does not stop the later sections from setting up
        // their views.
        try {
            s->setUpViews();
        } catch (const std::exception& e) {
            showFailure(lcApp(), e);
        }
    }
    // The splash goes last.
    if (m_splash) {
        m_splash->hide();
        // m_splash is a QPointer, so it is already null if the splash was deleted elsewhere, and
        // the check skips it.
        delete m_splash.data();
    }
    // From now on the employee lists follow the personnel table.
    if (m_parts.notices && m_parts.readScheduleNamesAgain)
        connect(m_parts.notices, &ChangeNotices::employeesChanged, this, [this] {
            const QList<ScheduleName> names = m_parts.readScheduleNamesAgain();
            for (Section* s : std::as_const(m_sections))
                s->updateScheduleNames(names);
        });
    m_showStepsDone = true;
    emit started();
}

bool MainWindow::openTables()
{
    DataModule* data = m_parts.data;
    try {
        data->customerTable()->open();
        data->personnelTable()->open();
        data->needsTable()->open();
        data->settingsTable()->open();
    } catch (const DbError&) {
        Messages::error(tr("There was a problem while opening the data tables [RWL:L00538]"));
        Program::requestEnd(1);
        // Hidden so the window is not left usable while the end request takes effect.
        hide();
        return false;
    }
    return true;
}

// ---- Sections and pages -------------------------------------------------------------------

void MainWindow::addSection(Section* section)
{
    const SectionPlace place = section->place();
    auto* page = new QWidget;
    page->setObjectName(place.pageName);
    page->setProperty("pageOrder", place.pageOrder);
    // Example: with pages of order 2 and 5 and a new order of 3, at becomes 2, between them. An
    // equal order goes after the existing page.
    int at = 1; // after the home page, and after every page that comes before it
    while (at < m_pages->count() && m_pages->widget(at)->property("pageOrder").toInt() < place.pageOrder)
        ++at;
    m_pages->insertTab(at, page, place.pageCaption);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);
    showPages(m_pages, m_pages->currentWidget());
    m_sections.append(section);
    connect(section, &Section::homeRequested, this, &MainWindow::showHomePage);

    QPushButton* button = m_homePage->addButton(place);
    // The lambda captures page and section, so each button enters its own section's page.
    connect(button, &QPushButton::clicked, this, [this, page, section] { enterSection(page, section); });
}

void MainWindow::enterSection(QWidget* page, Section* section)
{
    // enter() can refuse, which leaves the home page shown and sends no homeShown.
    if (!section->enter())
        return; // the section refused: stay home
    showPages(m_pages, page);
    emit homeShown(false);
}

void MainWindow::showHomePage()
{
    showPages(m_pages, m_homePage);
    emit homeShown(true);
}

bool MainWindow::leaveSection()
{
    QList<Table*> changing;
    // Tables in the middle of an edit or insert are gathered first, so one question covers them
    // all.
    if (m_parts.data)
        for (Table* t : m_parts.data->tables())
            if (t->state() == Dataset::State::Edit || t->state() == Dataset::State::Insert)
                changing << t;
    Section* shown = nullptr;
    // If several sections match, the last one found inside the current page wins; on the home page
    // none is found.
    for (Section* s : std::as_const(m_sections))
        if (m_pages->currentWidget() && m_pages->currentWidget()->isAncestorOf(s))
            shown = s;
    if (!changing.isEmpty()) {
        // A record's change may be held while its section is left (Settings keeps it).
        const QString question =
            shown ? tr("The changes being made in %1 have not been saved. Drop them and go on?")
                        .arg(m_pages->tabText(m_pages->currentIndex()))
                  : tr("The changes being made to a record have not been saved. Drop them and go on?");
        // MsgButton::No is passed as the default answer; declining returns false with every change
        // kept.
        if (!Messages::confirm(question, MsgButton::No))
            return false;
        for (Table* t : std::as_const(changing))
            t->cancel();
    }
    if (shown)
        shown->leave();
    // Reports whether the home page is current after the section's leave call.
    return m_pages->currentWidget() == m_homePage;
}

void MainWindow::comeToFront()
{
    // Clears only the minimised bit and keeps any other window state before showing.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// ---- Menus and closing --------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event)
{
    // m_exitConfirmed skips the question when endWithoutQuestion is the one closing the window.
    if (m_exitConfirmed || Messages::confirm(closeQuestion())) {
        event->accept();
        Program::requestEnd(0);
    } else {
        // Ignoring the event keeps the window open and requests no end.
        event->ignore();
    }
}

void MainWindow::onExitClicked()
{
    if (!Messages::confirm(closeQuestion()))
        return;
    endWithoutQuestion();
}

void MainWindow::endWithoutQuestion()
{
    // Set before close() so that closeEvent accepts without asking again.
    m_exitConfirmed = true;
    close();
    // closeEvent has already requested the end; requestEnd keeps the first exit code, so this call
    // does not change it.
    Program::requestEnd(0);
}

void MainWindow::onPrinterSetupClicked() { Printers::setup(this); }

void MainWindow::onRotawellWebsiteClicked() { Desktop::open(QUrl(web::productAddress())); }

void MainWindow::onQuillonSoftwareWebsiteClicked() { Desktop::open(QUrl(web::makerAddress())); }

void MainWindow::onAboutClicked()
{
    // Does nothing until setAboutBox has supplied a box.
    if (m_aboutBox)
        m_aboutBox->exec();
}

} // namespace rw
