#include "app/ControlPanel.h"

#include "app/AboutBox.h"
#include "app/Artwork.h"
#include "app/Program.h"
#include "app/WebAddresses.h"
#include "database/Query.h"
#include "database/RTData.h"
#include "database/Shared.h"
#include "dataui/Section.h"
#include "platform/DesktopService.h"
#include "platform/LabelAutomation.h"
#include "platform/MessageService.h"
#include "platform/PrinterService.h"
#include "platform/SingleInstance.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/ScheduleView.h"
#include "scheduling/StoreQueries.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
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

TFrmControlPanel* FrmControlPanel = nullptr;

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

TFrmControlPanel::TFrmControlPanel(TRTData* data, QWidget* parent) : QMainWindow(parent), m_data(data)
{
    setObjectName(QStringLiteral("FrmControlPanel"));
    setWindowTitle(tr("Rotawell"));
    setWindowIcon(QIcon(rw::artwork::logo(64)));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setDocumentMode(true);
    tsMain = makePage(PageControl1, "tsMain", tr("Home Page"));
    tsPersonnel = makePage(PageControl1, "tsPersonnel", tr("Personnel"));
    tsSchedule = makePage(PageControl1, "tsSchedule", tr("Scheduling"));
    tsCustomers = makePage(PageControl1, "tsCustomers", tr("Customers"));
    tsSettings = makePage(PageControl1, "tsSettings", tr("Settings"));
    tsReports = makePage(PageControl1, "tsReports", tr("Reports"));
    tsInvoices = makePage(PageControl1, "tsInvoices", tr("Invoices"));
    for (int i = 1; i < PageControl1->count(); ++i)
        showTab(i, false);
    setCentralWidget(PageControl1);

    buildHomePage();
    buildMenus();
    buildHiddenState();
    buildQueries();

    ScheduleView = new TScheduleView(tsSchedule);
    tsSchedule->layout()->addWidget(ScheduleView);

    // The Reports page's employee list for the graphical day schedule.
    cbreportemployees = new QComboBox(tsReports);
    cbreportemployees->setObjectName(QStringLiteral("cbreportemployees"));
    cbreportemployees->setToolTip(tr("select employee"));
    cbreportemployees->setAccessibleName(tr("select employee"));
    tsReports->layout()->addWidget(cbreportemployees);
    static_cast<QVBoxLayout*>(tsReports->layout())->addStretch(1);

    // Client area 689 x 530 below the menu bar, centred on the desktop.
    const QSize client(689, 530);
    const QSize frameSize(client.width(), client.height() + menuBar()->sizeHint().height());
    resize(frameSize);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize, screen->availableGeometry()));
}

TFrmControlPanel::~TFrmControlPanel()
{
    if (FrmControlPanel == this)
        FrmControlPanel = nullptr;
}

void TFrmControlPanel::buildHomePage()
{
    auto* frame = new QFrame(tsMain);
    frame->setObjectName(QStringLiteral("homeFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setStyleSheet(QStringLiteral("QFrame#homeFrame { background: #f4f6f9; border: 1px solid #d5dbe3;"
                                        " border-radius: 12px; }"));
    tsMain->layout()->setContentsMargins(10, 10, 10, 10);
    tsMain->layout()->addWidget(frame);

    auto* picture = new rw::BannerPicture(frame);
    picture->setObjectName(QStringLiteral("Image1"));

    const QColor green(0x2e, 0x9e, 0x5b), purple(0x7b, 0x4f, 0xb5), blue(0x2f, 0x78, 0xc4), red(0xc9, 0x43, 0x43);
    btnSchedule = makeHomeButton(frame, "btnSchedule", tr("Scheduler"), tr("click to see scheduler"), green);
    btnCustomers = makeHomeButton(frame, "btnCustomers", tr("Customers"), tr("click to see clients/customers"), green);
    btnPersonnel = makeHomeButton(frame, "btnPersonnel", tr("Personnel"), tr("click to see employees"), green);
    btnSettings = makeHomeButton(frame, "btnSettings", tr("Settings"), tr("click to see program settings"), purple);
    btnReports = makeHomeButton(frame, "btnReports", tr("Reports"), tr("click to print reports"), blue);
    LMDShapeButton1 = makeHomeButton(frame, "LMDShapeButton1", tr("Invoices"), tr("click for invoices"), red);

    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    grid->addWidget(btnSchedule, 0, 0);
    grid->addWidget(btnCustomers, 0, 1);
    grid->addWidget(btnPersonnel, 0, 2);
    grid->addWidget(btnSettings, 1, 0);
    grid->addWidget(btnReports, 1, 1);
    grid->addWidget(LMDShapeButton1, 1, 2);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(picture, 5);
    layout->addLayout(grid, 4);

    m_buttonOfPage = {{tsSchedule, btnSchedule},   {tsCustomers, btnCustomers}, {tsPersonnel, btnPersonnel},
                      {tsSettings, btnSettings},   {tsReports, btnReports},     {tsInvoices, LMDShapeButton1}};
    // A page without its section has nothing to show and no way back: its button
    // stays disabled until the section is installed.
    for (QPushButton* b : m_buttonOfPage)
        b->setEnabled(false);

    setTabOrder(btnSchedule, btnCustomers);
    setTabOrder(btnCustomers, btnPersonnel);
    setTabOrder(btnPersonnel, btnSettings);
    setTabOrder(btnSettings, btnReports);
    setTabOrder(btnReports, LMDShapeButton1);
}

void TFrmControlPanel::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    PrinterSetup1 = file->addAction(tr("&Printer Setup"));
    PrinterSetup1->setObjectName(QStringLiteral("PrinterSetup1"));
    Exit1 = file->addAction(tr("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    RotawellWebsite1 = help->addAction(tr("&Rotawell Website"));
    RotawellWebsite1->setObjectName(QStringLiteral("RotawellWebsite1"));
    QuillonSoftwareWebsite1 = help->addAction(tr("Quillon Software &Website"));
    QuillonSoftwareWebsite1->setObjectName(QStringLiteral("QuillonSoftwareWebsite1"));
    help->addSeparator();
    About1 = help->addAction(tr("&About"));
    About1->setObjectName(QStringLiteral("About1"));

    connect(PrinterSetup1, &QAction::triggered, this, &TFrmControlPanel::PrinterSetup1Click);
    connect(Exit1, &QAction::triggered, this, &TFrmControlPanel::Exit1Click);
    connect(RotawellWebsite1, &QAction::triggered, this, &TFrmControlPanel::RotawellWebsite1Click);
    connect(QuillonSoftwareWebsite1, &QAction::triggered, this, &TFrmControlPanel::QuillonSoftwareWebsite1Click);
    connect(About1, &QAction::triggered, this, &TFrmControlPanel::About1Click);
}

void TFrmControlPanel::buildHiddenState()
{
    auto* hidden = new QWidget(this);
    hidden->setObjectName(QStringLiteral("hiddenState"));
    hidden->hide();
    defaultdirectory = new QLineEdit(hidden);
    defaultdirectory->setObjectName(QStringLiteral("defaultdirectory"));
    dymo = new QCheckBox(hidden);
    dymo->setObjectName(QStringLiteral("dymo"));
    LMDPrinter = new QListWidget(hidden);
    LMDPrinter->setObjectName(QStringLiteral("LMDPrinter"));
    cbEdit = new QCheckBox(hidden);
    cbEdit->setObjectName(QStringLiteral("cbEdit"));
}

void TFrmControlPanel::buildQueries()
{
    const rw::sched::StoreQueries queries(this);
    NeedApptsQuery = queries.NeedApptsQuery;
    ApptSchedulesQuery = queries.ApptSchedulesQuery;
    GetApptQuery = queries.GetApptQuery;
    DeleteApptLinkQuery = queries.DeleteApptLinkQuery;
    DeleteApptQuery = queries.DeleteApptQuery;
    SchedulesQuery = queries.SchedulesQuery;
}

QString TFrmControlPanel::workingFolder() const
{
    return defaultdirectory->text().trimmed();
}

QString TFrmControlPanel::dataFolder() const
{
    return rw::dataFolderOf(workingFolder());
}

// ---- Build steps ----------------------------------------------------------------

bool TFrmControlPanel::FormCreate()
{
    m_instance = std::make_unique<rw::SingleInstance>(rw::SingleInstance::programLockName());
    if (!m_instance->acquire()) {
        // Another copy runs: it comes to the front, and this one ends quietly.
        m_instance->requestActivation();
        m_instance.reset();
        rw::Program::requestEnd(0);
        return false;
    }
    connect(m_instance.get(), &rw::SingleInstance::activationRequested, this, &TFrmControlPanel::comeToFront);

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
    LMDPrinter->clear();
    LMDPrinter->addItems(names);
    if (names.isEmpty()) {
        rw::Messages::error(tr("Unable to continue because there are no printers installed [RWL:L00462]"));
        rw::Program::requestEnd(1);
        return false;
    }
    // Case-sensitive on purpose: label printers name themselves in capitals.
    const bool found = std::any_of(names.cbegin(), names.cend(),
                                   [](const QString& n) { return n.contains(QLatin1String("DYMO")); });
    dymo->setChecked(found);
    return true;
}

void TFrmControlPanel::createLabelObjects()
{
    if (!dymo->isChecked())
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
    defaultdirectory->setText(rw::currentWorkingFolder());
    QList<rw::Dataset*> datasets;
    for (rw::Table* t : data()->tables())
        datasets << t;
    datasets << NeedApptsQuery << ApptSchedulesQuery << GetApptQuery << DeleteApptLinkQuery << DeleteApptQuery
             << SchedulesQuery;
    try {
        for (rw::Dataset* ds : datasets)
            ds->setDatabaseName(dataFolder());
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("Error while setting database folder. [RWL:L00490]"));
    }
}

// ---- Show steps -----------------------------------------------------------------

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
    chooseInitial();
    fillNameLists();
    selectFirst();
    setUpViews();
    // S7: the splash goes last.
    if (m_splash) {
        m_splash->hide();
        delete m_splash.data();
    }
    m_showStepsDone = true;
    emit started();
}

bool TFrmControlPanel::openTables()
{
    try {
        data()->TableCustomer->open();
        data()->TablePersonal->open();
        data()->TableNeeds->open();
        data()->TableSettings->open();
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("There was a problem while opening the data tables [RWL:L00538]"));
        rw::Program::requestEnd(1);
        hide();
        return false;
    }
    return true;
}

void TFrmControlPanel::chooseInitial()
{
    PageControl1->setCurrentWidget(tsMain);
    ScheduleView->PageControl5->setCurrentWidget(ScheduleView->tsDayView);
    ScheduleView->TimeIncCombo->setCurrentIndex(ScheduleView->TimeIncCombo->findText(tr("30 mins")));
    ScheduleView->ModeCombo->setCurrentIndex(ScheduleView->ModeCombo->findText(tr("Single Employee")));
    ScheduleView->DaysCombo->setCurrentIndex(ScheduleView->DaysCombo->findText(tr("1 day")));
}

void TFrmControlPanel::fillNameLists()
{
    auto addName = [this](const QString& name) {
        ScheduleView->ResourceCombo->addItem(name);
        cbreportemployees->addItem(name);
    };
    auto addToDialogs = [](const QString& name) {
        if (VisibleResources)
            VisibleResources->addSchedule(name);
        if (Share)
            Share->addSchedule(name);
    };
    rw::Table* personal = data()->TablePersonal;
    bool fromPersonnel = true;
    try {
        fromPersonnel = !personal->isEmpty();
        if (fromPersonnel) {
            // The personnel page shows only where the walk ends, not every row it passes.
            rw::ControlsDisabled quiet(personal);
            for (personal->first(); !personal->eof(); personal->next()) {
                const QString name = rw::schedName(personal->field(QStringLiteral("Firstname")).asString(),
                                                   personal->field(QStringLiteral("Surname")).asString());
                const int number = personal->field(QStringLiteral("PersonalUnique")).asInteger();
                addName(name);
                ScheduleView->ResourceComboNum->addItem(QString::number(number));
                addToDialogs(name);
            }
            return;
        }
    } catch (const rw::DbError&) {
        rw::Messages::error(tr("Error while loading resource combo. [RWL:L0608]"));
        return;
    } catch (const std::exception& e) {
        // Not an engine error: shown with its own text, and start-up still completes.
        rw::Messages::error(QString::fromUtf8(e.what()));
        return;
    }

    try {
        SchedulesQuery->open();
        for (SchedulesQuery->first(); !SchedulesQuery->eof(); SchedulesQuery->next()) {
            const QString name = SchedulesQuery->field(QStringLiteral("SchedName")).asString();
            addName(name);
            addToDialogs(name);
        }
        SchedulesQuery->close();
    } catch (const rw::DbError&) {
        SchedulesQuery->close();
        rw::Messages::error(tr("Error while loading resource combo. [RWL:L0630]"));
    } catch (const std::exception& e) {
        SchedulesQuery->close();
        rw::Messages::error(QString::fromUtf8(e.what()));
    }
}

void TFrmControlPanel::selectFirst()
{
    if (ScheduleView->ResourceCombo->count() > 0)
        ScheduleView->ResourceCombo->setCurrentIndex(0);
    if (cbreportemployees->count() > 0)
        cbreportemployees->setCurrentIndex(0);
    if (VisibleResources && VisibleResources->ResourcesCheckList->count() > 0) {
        VisibleResources->setTicked(0, true);
        ScheduleView->JvTFDays1.CompNames.append(VisibleResources->schedules().first());
    }
}

void TFrmControlPanel::setUpViews()
{
    TScheduleView* v = ScheduleView;
    v->ResourceComboChange();
    v->DaysComboChange();
    v->ModeComboChange();
    {
        // The handler runs once, below, not also from the picker's own signal.
        const QSignalBlocker quiet(v->GotoDatePicker);
        v->GotoDatePicker->setDate(QDate::currentDate());
    }
    v->GotoDatePickerChange();
    v->TimeIncComboChange();
    v->JvTFDays1.GridStartTime = v->JvTFDays1.TimeBlockProps.DayStart;
}

// ---- Sections and pages -----------------------------------------------------------

void TFrmControlPanel::installSection(QWidget* page, rw::Section* section)
{
    section->setParent(page);
    page->layout()->addWidget(section);
    connect(section, &rw::Section::homeRequested, this, [this, page] { showHomePage(page); });
    if (QPushButton* button = m_buttonOfPage.value(page)) {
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

// A hidden tab is disabled too, so that Ctrl+Tab cannot open a page that only its own
// button may enter.
void TFrmControlPanel::showTab(int index, bool shown)
{
    PageControl1->setTabVisible(index, shown);
    PageControl1->setTabEnabled(index, shown);
}

void TFrmControlPanel::showSectionPage(QWidget* page)
{
    const int i = PageControl1->indexOf(page);
    showTab(i, true);
    PageControl1->setCurrentIndex(i);
    showTab(PageControl1->indexOf(tsMain), false);
}

void TFrmControlPanel::showHomePage(QWidget* page)
{
    const int home = PageControl1->indexOf(tsMain);
    showTab(home, true);
    PageControl1->setCurrentIndex(home);
    showTab(PageControl1->indexOf(page), false);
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
    if (frmAboutBox)
        frmAboutBox->exec();
}
