#include "app/ControlPanel.h"

#include "app/AboutBox.h"
#include "app/Artwork.h"
#include "app/Program.h"
#include "app/WebAddresses.h"
#include "database/Query.h"
#include "database/RTData.h"
#include "database/Shared.h"
#include "dataui/Pages.h"
#include "dataui/Section.h"
#include "import/TImportParadoxData.h"
#include "platform/DesktopService.h"
#include "platform/LabelAutomation.h"
#include "platform/MessageService.h"
#include "platform/PrinterService.h"
#include "scheduling/core/StoreQueries.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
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
    m_buttonOfPage = {{schedule, m_btnSchedule},   {customers, m_btnCustomers}, {personnel, m_btnPersonnel},
                      {settings, m_btnSettings},   {reports, m_btnReports},     {invoices, m_LMDShapeButton1}};
    m_services.cbEdit = m_cbEdit;
    m_services.workingFolder = [this] { return workingFolder(); };

    // Client area 689 x 530 below the menu bar, centred on the desktop.
    const QSize client(689, 530);
    const QSize frameSize(client.width(), client.height() + menuBar()->sizeHint().height());
    resize(frameSize);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize, screen->availableGeometry()));
}

TFrmControlPanel::~TFrmControlPanel() = default;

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
    return m_defaultdirectory->text().trimmed();
}

QString TFrmControlPanel::dataFolder() const
{
    return rw::dataFolderOf(workingFolder());
}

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
    QStringList names = rw::Printers::installedPrinters();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_LMDPrinter->clear();
    m_LMDPrinter->addItems(names);
    if (names.isEmpty()) {
        rw::Messages::error(tr("Unable to continue because there are no printers installed [RWL:L00462]"));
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
    if (!m_dymo->isChecked())
        return;
    rw::LabelAutomationService& labels = rw::LabelAutomation::service();
    m_dymoAddIn = labels.create(QStringLiteral("Dymo.DymoAddIn"), QStringLiteral("{09DAFAE1-8EB0-11D2-8E5D-00A02415E90F}"));
    if (m_dymoAddIn)
        m_dymoLabels = labels.create(QStringLiteral("Dymo.DymoLabels"),
                                     QStringLiteral("{3AAD7660-8F83-11D2-8E5D-00A02415E90F}"));
    if (!m_dymoAddIn || !m_dymoLabels)
        rw::Messages::error(tr("Unable to create Dymo Label ActiveX objects. [RWL:L00474]"));
}

void TFrmControlPanel::assignFolders()
{
    m_defaultdirectory->setText(rw::currentWorkingFolder());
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

void TFrmControlPanel::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmControlPanel::FormShow()
{
    if (!openTables())
        return;
    m_PageControl1->setCurrentWidget(m_tsMain);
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
        hide();
        return false;
    }
    return true;
}

// The employee lists: every employee in name order, or, when there are none, every
// schedule name that has an appointment. An engine error keeps the names read so far.
QList<rw::ScheduleName> TFrmControlPanel::readScheduleNames()
{
    QList<rw::ScheduleName> names;
    rw::Table* personal = m_services.data->TablePersonal();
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
        // Not an engine error: shown with its own text, and start-up still completes.
        rw::Messages::error(QString::fromUtf8(e.what()));
        return names;
    }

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
    schedules->close();
    return names;
}

// ---- Sections and pages -----------------------------------------------------------

void TFrmControlPanel::installSection(const QString& pageName, rw::Section* section)
{
    QWidget* page = m_PageControl1->findChild<QWidget*>(pageName, Qt::FindDirectChildrenOnly);
    if (!page)
        page = m_PageControl1->findChild<QWidget*>(pageName);
    Q_ASSERT(page);
    section->setParent(page);
    page->layout()->addWidget(section);
    m_sections.append(section);
    connect(section, &rw::Section::homeRequested, this, &TFrmControlPanel::showHomePage);
    QPushButton* button = m_buttonOfPage.value(page);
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
    m_ImportParadoxData1->setEnabled(false);
}

void TFrmControlPanel::showHomePage()
{
    rw::showPages(m_PageControl1, m_tsMain);
    m_ImportParadoxData1->setEnabled(true);
}

void TFrmControlPanel::comeToFront()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// ---- Menus and closing ------------------------------------------------------------

void TFrmControlPanel::closeEvent(QCloseEvent* event)
{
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
    m_exitConfirmed = true;
    close();
    rw::Program::requestEnd(0);
}

void TFrmControlPanel::ImportParadoxData1Click()
{
    if (!m_ImportParadoxData1->isEnabled())
        return;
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
    if (m_aboutBox)
        m_aboutBox->exec();
}
