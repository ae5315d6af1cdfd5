// The Reports section in the running program: its switches and covers, the daily
// appointment list rendered to PDF through the preview, and the printed day schedule
// from both ways in, with its progress and Cancel. Printed pages are read back with
// pdftotext.
#include "app/AppFixture.h"
#include "app/Application.h"
#include "app/Program.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "platform/PrintPreview.h"
#include "reports/BandedReport.h"
#include "reports/DayPrinter.h"
#include "reports/ReportForms.h"
#include "reports/ReportsSection.h"
#include "scheduling/DayView.h"
#include "scheduling/GlanceView.h"
#include "settings/SettingsFormat.h"
#include "support/GuiChecks.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using rw::AppointmentListReport;
using rw::MainWindow;
using rw::PrintProgressDialog;
using rw::ReportsSection;
using rw::SchedulingSection;
using rw::MsgButton;
using rwtest::ui;

using rwtest::pdfPages;
using rwtest::whenShown;

namespace {

// The exact text shown when the chosen day has no appointments to list; tests compare the whole
// string, bracketed tag included, so any change to the program's message must be made here too.
const QString kNoAppointments = QStringLiteral("There are no appointments for the selected day [RWL:L02829]");
// The text shown when the graphical report is asked for while the employee box has no selection.
const QString kNoPerson = QStringLiteral("Select a person from the listbox [RWL:L02726]");
// The question the Print button on the scheduling page asks first; a queued No stops the job
// before anything reaches a printer.
const QString kPrintQuestion = QStringLiteral("Print out the current schedule: Are you sure?");
// The notice every page of the daily list must carry, checked page by page in
// dailyListPagesAndTexts.
const QString kNotice = QStringLiteral("THIS INFORMATION IS PRIVATE AND CONFIDENTIAL: IF FOUND PLEASE RETURN TO");
// The fixed day most tests place visits on; neighbouring days come from addDays so visits over
// midnight cross into the next date.
const QDate kDay(2025, 5, 12);

// Uses the locale's short format, the same form the reports print, so expected text matches in
// whatever locale the tests run.
QString shortDate(const QDate& d) { return QLocale().toString(d, QLocale::ShortFormat); }
// Goes through the program's own time formatter so expected times follow the same format as
// printed ones; seconds default to zero.
QString longTime(int h, int m, int s = 0) { return rw::longTimeText(QTime(h, m, s)); }


// The program started on an agency with three employees (Ann Lee 1, Bob Moss 2, Cy
// Nash 3: in name order), printing into PDF files.
struct Agency : rwtest::RunningAgency
{
    // Receives the PDF files the scripted printers write; the folder and its files go when the
    // fixture is destroyed.
    QTemporaryDir out;
    // Null until run() succeeds; every helper below that looks up a widget needs run() to have
    // been called first.
    MainWindow* w = nullptr;

    // Inserts the three employees in the constructor, so each test can add its clients, visits and
    // settings before calling run().
    Agency()
    {
        printers.outputFolder = out.path();
        addEmployee(1, QStringLiteral("Ann"), QStringLiteral("Lee"));
        // The first name is stored with spaces around it; later tests expect the name printed and
        // offered without them.
        addEmployee(2, QStringLiteral(" Bob "), QStringLiteral("Moss"));
        addEmployee(3, QStringLiteral("Cy"), QStringLiteral("Nash"));
    }
    void addEmployee(int id, const QString& first, const QString& surname)
    {
        // The first arg fills %1 and the two-string arg fills %2 and %3 in one pass.
        exec(QStringLiteral("INSERT INTO personaldetails (PersonalUnique, Firstname, Surname) VALUES (%1, '%2', '%3')")
                 .arg(id)
                 .arg(first, surname));
    }
    // A client: its number, address lines, post code, telephone and mobile.
    void addClient(int id, const QStringList& f)
    {
        // QStringList::value returns an empty string past the end, so a short or empty list fills
        // the remaining columns with empty strings; the name columns are always 'C' and 'C'
        // followed by the id.
        exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Firstname, Surname, Address1, Address2, Address3, "
                            "Postcode, Telephone, Mobile) VALUES (%1, 'C', 'C%1', '%2', '%3', '%4', '%5', '%6', '%7')")
                 .arg(id)
                 .arg(f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5)));
    }
    // A visit for an employee and a client, on the employee's schedule and any others
    // it is shared with.
    void addVisit(const QString& id, int employee, int client, const QString& clientName, const QDate& day,
                  const QString& from, const QString& to, const QDate& endDay = {}, const QStringList& sharedWith = {})
    {
        // Columns by position: id, client number, client name, employee number.
        exec(QStringLiteral("INSERT INTO appointment VALUES ('%1', %2, '%3', %4)")
                 .arg(id)
                 .arg(client)
                 .arg(clientName)
                 .arg(employee));
        // The end date falls back to the start day when no valid endDay is given; the description
        // is "visit " plus the id, which the printed-schedule tests search the PDF text for.
        exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('%1', '%2', '%3', '%4', '%5', 'visit %1', 0, 15)")
                 .arg(id, day.toString(Qt::ISODate), from, (endDay.isValid() ? endDay : day).toString(Qt::ISODate), to));
        // A comment (no employee) stands on Ann's schedule.
        const QStringList names{QStringLiteral("Ann Lee"), QStringLiteral("Ann Lee"), QStringLiteral("Bob Moss"),
                                QStringLiteral("Cy Nash")};
        // Index 0 maps to the first employee as well, so a comment (employee 0) is linked to that
        // schedule; any number past 3, such as 9, links to "Gone", which matches no employee.
        exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1', '%2')").arg(names.value(employee, QStringLiteral("Gone")), id));
        // Each extra name links the same visit to another schedule, so it appears on that sheet
        // too.
        for (const QString& other : sharedWith)
            exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1', '%2')").arg(other, id));
    }
    // The company name is always filled; missing address or phone entries become empty strings, so
    // addSettings({}) gives a row with only the name.
    void addSettings(const QStringList& f)
    {
        exec(QStringLiteral("INSERT INTO settings (CompanyName, Address1, Address2, Address3, PostCode, PhoneNumber) "
                            "VALUES ('Acme Care', '%1', '%2', '%3', '%4', '%5')")
                 .arg(f.value(0), f.value(1), f.value(2), f.value(3), f.value(4)));
    }
    // Returns false when the program does not start, so callers wrap it in QVERIFY and stop the
    // test there.
    bool run()
    {
        w = start();
        return w != nullptr;
    }
    ReportsSection* reports() const { return ui<ReportsSection>(w, "ReportsSection"); }
    SchedulingSection* scheduling() const { return rwtest::schedule(w); }
    template <class T>
    T* get(const char* name) const
    {
        return ui<T>(w, name);
    }
    void enterReports() const { QTest::mouseClick(get<QPushButton>("btnReports"), Qt::LeftButton); }
    void enterScheduling() const { QTest::mouseClick(get<QPushButton>("btnSchedule"), Qt::LeftButton); }
    void click(const char* name) const { QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton); }
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // it is emitted here to run the handlers the program connects to it.
    void choose(const char* combo, int index) const
    {
        auto* c = get<QComboBox>(combo);
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    // The daily list of a day, as the user asks for it.
    void printList(const QDate& day) const
    {
        // Entering the reports page first, then turning on the second switch, picking the day and
        // pressing the list button, in that order, as a user would.
        enterReports();
        get<QCheckBox>("JvSwitch2")->setChecked(true);
        get<QCalendarWidget>("reportcalendar1")->setSelectedDate(day);
        click("LMDButton3");
    }
    // The list of a day laid out as the report prints it, on A4 within its margins.
    rw::report::ReportDocument laidOut(const QDate& day) const
    {
        // Opens the report's list query over a single day (both bounds the same), lays it out, and
        // closes the query again, without going through any printer.
        AppointmentListReport* form = startup->parts().appointmentReport;
        rw::Query* q = form->listQuery();
        q->setParam(QStringLiteral("d1"), day);
        q->setParam(QStringLiteral("d2"), day);
        q->open();
        // 184.6 by 271.6 mm is A4 (210 by 297 mm) less 12.7 mm margins on each side: 210 - 25.4 =
        // 184.6 and 297 - 25.4 = 271.6.
        const std::optional<rw::report::ReportDocument> d = form->report().layout(QSizeF(184.6, 271.6));
        // Closed again so the query is inactive afterwards, as the program leaves it after
        // printing.
        q->close();
        // A failed layout gives an empty document, so printedAs returns empty lists and the
        // comparisons fail rather than the test crashing.
        return d.value_or(rw::report::ReportDocument{});
    }
};

// Every text a laid-out element of that name printed, page after page.
QStringList printedAs(const rw::report::ReportDocument& d, const QString& element)
{
    // Walks pages, then bands, then elements, so the texts come in printed order and an element
    // repeated per row yields one entry per row.
    QStringList out;
    for (const rw::report::LaidOutPage& p : d.pages)
        for (const rw::report::LaidOutBand& b : p.bands)
            for (const rw::report::LaidOutElement& e : b.elements)
                if (e.element->name == element)
                    out << e.text;
    return out;
}


// The program's printer set to write a PDF file, as File, Printer Setup can choose,
// and given back its own choice afterwards.
struct PrinterWritingTo
{
    explicit PrinterWritingTo(const QString& file)
    {
        // Works on the program's shared printer, so the change is seen by every print the program
        // makes until this object is destroyed.
        QPrinter& p = rw::Printers::printer();
        // The format and file name are saved before they are changed, so the destructor can put
        // back the user's set-up.
        format = p.outputFormat();
        previous = p.outputFileName();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
    }
    ~PrinterWritingTo()
    {
        rw::Printers::printer().setOutputFileName(previous);
        rw::Printers::printer().setOutputFormat(format);
    }
    QPrinter::OutputFormat format;
    QString previous;
};

// Lists only the tabs currently visible, by object name, so a test can tell which page the main
// window shows.
QStringList visibleTabs(const QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            out << tabs->widget(i)->objectName();
    return out;
}

} // namespace

class TestReports : public QObject
{
    Q_OBJECT
private slots:
    // Skips the whole test class when no database server is available.
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    // Runs after every test function and data row, so each Agency starts from a program without
    // earlier state.
    void cleanup() { rw::Program::reset(); }
    void switchesCoverAndUncoverTheOptions();
    void dayWithoutAppointmentsShowsNoPreview();
    void dailyListPagesAndTexts();
    void sheetsFollowTheSchedules();
    void longTextsWrap();
    void addressLine_data();
    void addressLine();
    void officeLine_data();
    void officeLine();
    void printingFromThePreviewUsesTheReportsPage();
    void printerGetsItsOwnSetUpBack();
    void previewChoicesServeThatJobOnly();
    void printedHours_data();
    void printedHours();
    void everyVisitShowsItsClient_data();
    void everyVisitShowsItsClient();
    void graphicalReportPutsTheViewsOnTheEmployeeAndDay_data();
    void graphicalReportPutsTheViewsOnTheEmployeeAndDay();
    void graphicalReportNeedsAnEmployee();
    void manyDaysGoOnFurtherPagesAcross();
    void progressNeverShowsAStepAboveItsTotal();
    void cancelStopsAtTheNextPage_data();
    void cancelStopsAtTheNextPage();
};

void TestReports::switchesCoverAndUncoverTheOptions()
{
    Agency a;
    QVERIFY(a.run());
    auto* s1 = a.get<QCheckBox>("JvSwitch1");
    auto* s2 = a.get<QCheckBox>("JvSwitch2");
    auto* cover1 = a.get<QWidget>("panelprinthide1");
    auto* cover2 = a.get<QWidget>("panelprinthide2");
    auto* employees = a.get<QComboBox>("cbreportemployees");
    auto* calendar = a.get<QCalendarWidget>("reportcalendar");
    auto* listCalendar = a.get<QCalendarWidget>("reportcalendar1");
    // Before the reports page is entered, the list calendar stands on today.
    QCOMPARE(listCalendar->selectedDate(), QDate::currentDate());
    // Recorded before the switches change, to show the panel keeps its size when options are
    // covered and uncovered.
    const QSize panelSize = a.get<QWidget>("SpkExpandPanel1")->size();

    a.enterReports();
    // Only the reports tab is visible once its button is pressed.
    QCOMPARE(visibleTabs(a.get<QTabWidget>("PageControl1")), QStringList{"tsReports"});
    QVERIFY(!s1->isChecked() && !s2->isChecked());
    QVERIFY(cover1->isVisible() && cover2->isVisible());
    // With both switches off, the employee box and the list button are covered and so not visible.
    QVERIFY(!employees->isVisible() && !a.get<QPushButton>("LMDButton3")->isVisible());

    s1->click();
    // The first switch uncovers its own options only; the second cover stays.
    QVERIFY(!cover1->isVisible() && employees->isVisible() && calendar->isVisible());
    QVERIFY(cover2->isVisible());
    QCOMPARE(a.get<QWidget>("SpkExpandPanel1")->size(), panelSize); // panels do not fold
    // Turning the second on turns the first off and covers its options.
    s2->click();
    QVERIFY(!s1->isChecked() && s2->isChecked());
    QVERIFY(cover1->isVisible() && !employees->isVisible());
    QVERIFY(!cover2->isVisible() && listCalendar->isVisible());
    // Turning the first back on turns the second off again: the switches exclude each other both
    // ways.
    s1->click();
    QVERIFY(s1->isChecked() && !s2->isChecked() && cover2->isVisible());

    // Choices that entering resets, and one it keeps.
    employees->setCurrentIndex(2);
    calendar->setCurrentPage(2020, 1);
    listCalendar->setSelectedDate(kDay);
    a.click("btnReportsBack");
    // The back button returns the main window to its main tab.
    QCOMPARE(visibleTabs(a.get<QTabWidget>("PageControl1")), QStringList{"tsMain"});
    QVERIFY(!s1->isChecked() && !s2->isChecked());
    // isHidden, not isVisible: the reports page itself is now hidden, so isVisible would be false
    // for every child whatever the covers' own state.
    QVERIFY(!cover1->isHidden() && !cover2->isHidden());

    a.enterReports();
    // Re-entering puts the employee box back on the first name and the graphical calendar on this
    // month, while the list's chosen day stays.
    QCOMPARE(employees->currentIndex(), 0);
    QCOMPARE(employees->currentText(), QStringLiteral("Ann Lee"));
    QCOMPARE(calendar->yearShown(), QDate::currentDate().year());
    QCOMPARE(calendar->monthShown(), QDate::currentDate().month());
    QCOMPARE(listCalendar->selectedDate(), kDay);
    // Nothing along the way raised a message.
    QVERIFY(a.shown().isEmpty());
}

void TestReports::dayWithoutAppointmentsShowsNoPreview()
{
    Agency a;
    // A comment has no employee; a night visit belongs to the day it starts; another
    // visit is a day later.
    a.addVisit(QStringLiteral("N1"), 0, 0, QString(), kDay.addDays(-1), QStringLiteral("10:00:00"),
               QStringLiteral("11:00:00"));
    // A visit from late on the test day into the next, used to show it is listed only on its start
    // day.
    a.addVisit(QStringLiteral("N2"), 1, 4, QStringLiteral("Night Client"), kDay, QStringLiteral("23:00:00"),
               QStringLiteral("01:00:00"), kDay.addDays(1));
    a.addVisit(QStringLiteral("N3"), 1, 4, QStringLiteral("Later Client"), kDay.addDays(1), QStringLiteral("09:00:00"),
               QStringLiteral("10:00:00"));
    QVERIFY(a.run());
    // The day before holds only the comment and the day two after holds nothing, so both give the
    // error instead of a preview.
    for (const QDate& day : {kDay.addDays(-1), kDay.addDays(2)}) {
        a.services.messages.clear();
        a.printList(day);
        QCOMPARE(a.shown(), QStringList{kNoAppointments});
        // The message is an error, not a question or information.
        QCOMPARE(a.services.messages.shown.first().type, rw::MsgType::Error);
    }
    // No job was started, and the list query was closed again after finding no rows.
    QVERIFY(a.printers.jobs.isEmpty());
    QVERIFY(!a.startup->parts().appointmentReport->listQuery()->isActive());
    // The day after has its one visit: the night visit ends that day but is listed on
    // the day it began.
    a.services.messages.clear();
    a.printList(kDay.addDays(1));
    QVERIFY(a.shown().isEmpty());
    QCOMPARE(a.printers.previewed().size(), 1);
    // Pages are joined with '|' so one string can be searched and printed on failure.
    const QString page = pdfPages(a.printers.previewed().first().file).join(QLatin1Char('|'));
    // The next day lists its own visit but not the night visit that ends on it.
    QVERIFY2(page.contains(QStringLiteral("Later Client")) && !page.contains(QStringLiteral("Night Client")),
             qPrintable(page));
}

// Each carer's sheet lists what stands on that carer's schedule that day: a shared
// visit on every sheet it is shared to, a visit over midnight on the day it starts with
// the day it ends, in order of start under the columns' headings.
void TestReports::sheetsFollowTheSchedules()
{
    Agency a;
    // Visits are added out of time order so the sheet's ordering is tested, not the insertion
    // order.
    a.addVisit(QStringLiteral("S1"), 1, 10, QStringLiteral("Late Client"), kDay, QStringLiteral("16:00:00"),
               QStringLiteral("17:00:00"));
    a.addVisit(QStringLiteral("S2"), 1, 10, QStringLiteral("Shared Client"), kDay, QStringLiteral("11:00:00"),
               QStringLiteral("12:00:00"), {}, {QStringLiteral("Cy Nash")});
    a.addVisit(QStringLiteral("S3"), 1, 10, QStringLiteral("Early Client"), kDay, QStringLiteral("07:30:00"),
               QStringLiteral("08:00:00"));
    a.addVisit(QStringLiteral("S4"), 3, 10, QStringLiteral("Night Client"), kDay, QStringLiteral("23:00:00"),
               QStringLiteral("01:00:00"), kDay.addDays(1));
    QVERIFY(a.run());
    a.printList(kDay);
    const QStringList pages = pdfPages(a.printers.previewed().value(0).file);
    // Two pages: the first employee's sheet and the third's; the second employee has no visits
    // that day and gets no sheet.
    QCOMPARE(pages.size(), 2);
    // The column headings as they come out of the extracted text, one space apart.
    const QString heading = QStringLiteral("Client Start End");
    QVERIFY2(pages[0].contains(QStringLiteral("Employee: Ann Lee ") + heading + QStringLiteral(" Early Client")),
             qPrintable(pages[0]));
    const qsizetype early = pages[0].indexOf(QStringLiteral("Early Client"));
    const qsizetype shared = pages[0].indexOf(QStringLiteral("Shared Client"));
    // Early, shared and late visits appear in order of start on the first sheet.
    QVERIFY2(early < shared && shared < pages[0].indexOf(QStringLiteral("Late Client")), qPrintable(pages[0]));
    QVERIFY2(pages[1].contains(QStringLiteral("Employee: Cy Nash ") + heading), qPrintable(pages[1]));
    QVERIFY2(pages[1].contains(QStringLiteral("Shared Client %1 %2").arg(longTime(11, 0), longTime(12, 0))),
             qPrintable(pages[1]));
    QVERIFY2(pages[1].indexOf(QStringLiteral("Shared Client")) < pages[1].indexOf(QStringLiteral("Night Client")),
             qPrintable(pages[1]));
    // The visit over midnight shows its start, its end and then the short date of the day it ends.
    QVERIFY2(pages[1].contains(QStringLiteral("Night Client %1 %2 %3")
                                   .arg(longTime(23, 0), longTime(1, 0), shortDate(kDay.addDays(1)))),
             qPrintable(pages[1]));
    QVERIFY(!pages[0].contains(QStringLiteral("Night Client")));
    // Page numbers count over the whole document, not per sheet.
    QVERIFY(pages[0].contains(QStringLiteral("Page 1 of 2")) && pages[1].contains(QStringLiteral("Page 2 of 2")));

    // A visit listed on the day it starts is not listed again on the day it ends.
    a.printList(kDay.addDays(1));
    // The next day finds nothing, since the only visit ending then is listed on its start day.
    QCOMPARE(a.shown(), QStringList{kNoAppointments});
}

// A long client name and a long address take a second line: nothing is cut, and the
// next visit starts below them.
void TestReports::longTextsWrap()
{
    Agency a;
    // Long enough, with the other fields, to force the address line onto a second line.
    const QString address = QStringLiteral("Flat 12, Wellington Court, 140 Queen Victoria Embankment");
    a.addClient(10, {address, QStringLiteral("Upper Marlborough Heights"), QStringLiteral("Kingston upon Thames"),
                     QStringLiteral("KT1 2AB"), QStringLiteral("020 7946 0000"), QStringLiteral("07700 900999")});
    const QString name = QStringLiteral("Bartholomew Fitzwilliam-Montgomery-Worthington of the Lower Chapel "
                                        "Estate and the Riverside Almshouses");
    a.addVisit(QStringLiteral("L1"), 1, 10, name, kDay, QStringLiteral("09:00:00"), QStringLiteral("10:00:00"));
    a.addVisit(QStringLiteral("L2"), 1, 10, QStringLiteral("Next Client"), kDay, QStringLiteral("11:00:00"),
               QStringLiteral("12:00:00"));
    QVERIFY(a.run());
    // The layout is inspected directly so element rectangles can be checked before anything is
    // printed.
    const rw::report::ReportDocument d = a.laidOut(kDay);
    QList<QRectF> first, second;
    // Only detail bands on the first page are taken: row 0 is the first visit, every later row
    // goes into second.
    for (const rw::report::LaidOutBand& b : d.pages.value(0).bands) {
        if (b.band->type != rw::report::BandType::Detail)
            continue;
        for (const rw::report::LaidOutElement& e : b.elements)
            (b.row == 0 ? first : second) << e.rect;
    }
    // The client name element and the address element each wrap to exactly two lines, one newline
    // each.
    QCOMPARE(printedAs(d, QStringLiteral("QRDBText2")).value(0).count(QLatin1Char('\n')), 1);
    QCOMPARE(printedAs(d, QStringLiteral("QRLabel2")).value(0).count(QLatin1Char('\n')), 1);
    // No element of a later row overlaps any element of the first row, so the next visit starts
    // below the wrapped texts.
    for (const QRectF& later : std::as_const(second))
        for (const QRectF& earlier : std::as_const(first))
            QVERIFY(!later.intersects(earlier));
    // Within the first row no two elements overlap either, so wrapped text does not run into its
    // neighbours.
    for (qsizetype i = 0; i < first.size(); ++i)
        for (qsizetype j = i + 1; j < first.size(); ++j)
            QVERIFY2(!first[i].intersects(first[j]), qPrintable(QStringLiteral("elements %1 and %2").arg(i).arg(j)));

    a.printList(kDay);
    const QString page = pdfPages(a.printers.previewed().value(0).file).value(0);
    // Words are checked one by one, since wrapping splits the texts across lines of the extracted
    // page.
    for (const QString& whole : {name, address, QStringLiteral("07700 900999")})
        for (const QString& word : whole.split(QLatin1Char(' ')))
            QVERIFY2(page.contains(word), qPrintable(word + QStringLiteral(" in ") + page));
    // The two phone numbers are joined by " / ".
    QVERIFY2(page.contains(QStringLiteral("020 7946 0000 / 07700 900999")), qPrintable(page));
}

void TestReports::dailyListPagesAndTexts()
{
    Agency a;
    a.addSettings({QStringLiteral("1 High St"), QString(), QStringLiteral("Leeds"), QStringLiteral("LS1 4AB"),
                   QStringLiteral("0113 496 0000")});
    a.addClient(10, {QStringLiteral("2 Mill Lane"), QStringLiteral("Hove"), QStringLiteral("Sussex"),
                     QStringLiteral("BN3 1AA"), QStringLiteral("01273 000000"), QStringLiteral("07700 900001")});
    // The second client has only its first address line and a mobile number.
    a.addClient(11, {QStringLiteral("5 Oak Road"), {}, {}, {}, {}, QStringLiteral("07700 900123")});
    // Ann: more visits than one page holds; Bob one; an employee no longer on the books
    // one, for a client no longer either.
    for (int i = 0; i < 24; ++i)
        a.addVisit(QStringLiteral("A%1").arg(i), 1, 10, QStringLiteral("Mill Client"), kDay,
                   QStringLiteral("%1:00:00").arg(6 + i % 12, 2, 10, QLatin1Char('0')),
                   QStringLiteral("%1:30:00").arg(6 + i % 12, 2, 10, QLatin1Char('0')));
    a.addVisit(QStringLiteral("B1"), 2, 11, QStringLiteral("Oak Client"), kDay, QStringLiteral("14:15:00"),
               QStringLiteral("15:45:30"));
    // Employee 9 has no employee row and client 77 no client row, so both look-ups fail for this
    // visit.
    a.addVisit(QStringLiteral("G1"), 9, 77, QStringLiteral("Gone Client"), kDay, QStringLiteral("08:00:00"),
               QStringLiteral("09:00:00"));
    a.addVisit(QStringLiteral("B2"), 2, 11, QStringLiteral("Night Client"), kDay, QStringLiteral("23:00:00"),
               QStringLiteral("01:00:00"), kDay.addDays(1));
    // A comment has no employee and must not appear on any sheet.
    a.addVisit(QStringLiteral("C1"), 0, 0, QStringLiteral("Comment"), kDay, QStringLiteral("10:00:00"),
               QStringLiteral("11:00:00"));
    QVERIFY(a.run());
    a.printList(kDay);
    // Printing the list with visits raises no message and opens exactly one preview.
    QVERIFY(a.shown().isEmpty());
    QCOMPARE(a.printers.previewed().size(), 1);
    QVERIFY(a.printers.printed().isEmpty()); // the user prints from the preview, or not
    // The list query is closed again once the preview has been produced.
    QVERIFY(!a.startup->parts().appointmentReport->listQuery()->isActive());

    const QStringList pages = pdfPages(a.printers.previewed().first().file);
    QCOMPARE(pages.size(), 4); // Ann over two pages, Bob, and the one no longer employed
    // Each page carries the title, the company name, the notice and the office line, and exactly
    // one employee heading.
    const QString title = QStringLiteral("APPOINTMENT LIST FOR ") + shortDate(kDay);
    for (const QString& page : pages) {
        QVERIFY2(page.contains(title) && page.contains(QStringLiteral("Acme Care")) && page.contains(kNotice) &&
                     page.contains(QStringLiteral("Registered Office: 1 High St Leeds LS1 4AB 0113 496 0000")),
                 qPrintable(page));
        QVERIFY2(page.count(QStringLiteral("Employee:")) == 1, qPrintable(page));
    }
    QVERIFY(pages[0].contains(QStringLiteral("Employee: Ann Lee")));
    QVERIFY(pages[1].contains(QStringLiteral("Employee: Ann Lee"))); // the header again
    // Page 0 and page 1 together hold all 24 visits, split wherever the first page fills.
    QCOMPARE(pages[0].count(QStringLiteral("Mill Client")) + pages[1].count(QStringLiteral("Mill Client")), 24);
    // Address parts are joined by ", ", then "; " before the phones, which are joined by " / ".
    QVERIFY(pages[0].contains(QStringLiteral("2 Mill Lane, Hove, Sussex, BN3 1AA; 01273 000000 / 07700 900001")));
    QVERIFY(pages[2].contains(QStringLiteral("Employee: Bob Moss")));
    QVERIFY2(pages[2].contains(QStringLiteral("Oak Client %1 %2").arg(longTime(14, 15), longTime(15, 45, 30))),
             qPrintable(pages[2]));
    // A visit whose employee and client are both missing prints "not available" in place of each.
    QVERIFY(pages[3].contains(QStringLiteral("Employee: not available")));
    QVERIFY(pages[3].contains(
        QStringLiteral("Gone Client %1 %2 not available").arg(longTime(8, 0), longTime(9, 0))));
    QVERIFY(pages[2].contains(QStringLiteral("Night Client")));
    QVERIFY(!pages.join(QLatin1Char(' ')).contains(QStringLiteral("Comment")));
    // In order of start within a sheet, over its pages.
    QStringList starts;
    // Both pages are joined so positions can be compared across the page break.
    const QString both = pages[0] + QLatin1Char(' ') + pages[1];
    // Takes the first position of each hour's visit; -1 would mean a start time never printed.
    for (int h = 6; h < 18; ++h)
        starts << QString::number(both.indexOf(QStringLiteral("Mill Client ") + longTime(h, 0)));
    QStringList sorted = starts;
    std::sort(sorted.begin(), sorted.end(), [](const QString& x, const QString& y) { return x.toInt() < y.toInt(); });
    QVERIFY(!starts.contains(QStringLiteral("-1")));
    QCOMPARE(starts, sorted);
    // Four pages numbered over the whole list, whatever sheet they belong to.
    for (int p = 0; p < 4; ++p)
        QVERIFY2(pages[p].contains(QStringLiteral("Page %1 of 4").arg(p + 1)), qPrintable(pages[p]));
    // The look-ups leave the tables on the last employee and client they found.
    QCOMPARE(a.startup->parts().data->personnelTable()->field(QStringLiteral("Surname")).asString(),
             QStringLiteral("Moss"));
}

void TestReports::addressLine_data()
{
    // Fields in order: three address lines, post code, telephone, mobile; line is the expected
    // printed text.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("line");
    QTest::newRow("every field") << QStringList{"2 Mill Lane", "Hove", "Sussex", "BN3 1AA", "01273 000000", "07700 1"}
                                 << "2 Mill Lane, Hove, Sussex, BN3 1AA; 01273 000000 / 07700 1";
    // Parts left empty leave no stray separators.
    QTest::newRow("only Address1 and Mobile") << QStringList{"5 Oak Road", "", "", "", "", "07700 900123"}
                                              << "5 Oak Road; 07700 900123";
    // Each field is trimmed and one holding only spaces counts as empty, so no separator is
    // written for it.
    QTest::newRow("blanks trimmed") << QStringList{" 5 Oak Road ", "  ", "", " BN1 ", " 0123 ", ""}
                                    << "5 Oak Road, BN1; 0123";
    QTest::newRow("phones only") << QStringList{"", "", "", "", "0123", "07700"} << "0123 / 07700";
    QTest::newRow("no phones") << QStringList{"5 Oak Road", "Hove", "", "", "", ""} << "5 Oak Road, Hove";
    // An empty list adds no client row, and the missing client prints as "not available".
    QTest::newRow("client no longer there") << QStringList{} << "not available";
}

void TestReports::addressLine()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    Agency a;
    // Only adds the client when there are fields, so the last row's visit refers to a client that
    // does not exist.
    if (!fields.isEmpty())
        a.addClient(10, fields);
    a.addVisit(QStringLiteral("V1"), 1, 10, QStringLiteral("The Client"), kDay, QStringLiteral("09:00:00"),
               QStringLiteral("10:00:00"));
    QVERIFY(a.run());
    const rw::report::ReportDocument d = a.laidOut(kDay);
    // The address element prints once per visit, and here there is one visit.
    QCOMPARE(printedAs(d, QStringLiteral("QRLabel2")), QStringList{line});
    // The client name comes from the visit's own name, not from the client row's name columns.
    QCOMPARE(printedAs(d, QStringLiteral("QRDBText2")), QStringList{"The Client"});
}

void TestReports::officeLine_data()
{
    // row decides whether a settings row exists at all.
    QTest::addColumn<bool>("row");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("line");
    // Unlike the address line, the parts are joined by single spaces with nothing skipped.
    QTest::newRow("every field") << true << QStringList{"1 High St", "Kirkstall", "Leeds", "LS1 4AB", "0113"}
                                 << "Registered Office: 1 High St Kirkstall Leeds LS1 4AB 0113";
    // Trimmed parts joined by spaces: "1 High St", "", "", "LS1", "" gives "1 High St   LS1 ",
    // three spaces in the middle and one at the end.
    QTest::newRow("some empty") << true << QStringList{" 1 High St ", "", "", "LS1", ""}
                                << "Registered Office: 1 High St   LS1 ";
    // Five empty parts after the prefix leave five spaces: the one after the colon and the four
    // between parts.
    QTest::newRow("no address or phone") << true << QStringList{} << "Registered Office:     ";
    // A missing settings row prints the same as a row with empty fields.
    QTest::newRow("no settings row") << false << QStringList{} << "Registered Office:     ";
}

void TestReports::officeLine()
{
    QFETCH(bool, row);
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    Agency a;
    if (row)
        a.addSettings(fields);
    a.addVisit(QStringLiteral("V1"), 1, 10, QStringLiteral("The Client"), kDay, QStringLiteral("09:00:00"),
               QStringLiteral("10:00:00"));
    QVERIFY(a.run());
    const rw::report::ReportDocument d = a.laidOut(kDay);
    QCOMPARE(printedAs(d, QStringLiteral("report2message")), QStringList{line});
    // Without a settings row the company name element prints an empty string.
    QCOMPARE(printedAs(d, QStringLiteral("QRDBText1")), QStringList{row ? "Acme Care" : ""});
}

void TestReports::printingFromThePreviewUsesTheReportsPage()
{
    Agency a;
    // The scripted preview then prints what it shows, as if the user pressed print in it.
    a.printers.printFromPreview = true;
    a.addVisit(QStringLiteral("V1"), 3, 10, QStringLiteral("The Client"), kDay, QStringLiteral("09:00:00"),
               QStringLiteral("10:00:00"));
    QVERIFY(a.run());
    a.printList(kDay);
    QCOMPARE(a.printers.printed().size(), 1);
    const rwtest::ScriptedPrintJob job = a.printers.printed().first();
    // The job title is "Appointment list" followed by the day in ISO form.
    QCOMPARE(job.title, QStringLiteral("Appointment list 2025-05-12"));
    QCOMPARE(job.layout.pageSize().id(), QPageSize::A4);
    QCOMPARE(job.layout.orientation(), QPageLayout::Portrait);
    // 12.7 mm is half an inch on every side, the margins laidOut assumes.
    QCOMPARE(job.layout.margins(QPageLayout::Millimeter), QMarginsF(12.7, 12.7, 12.7, 12.7));
    // What was printed is, page for page, the text of what was previewed.
    QCOMPARE(pdfPages(job.file), pdfPages(a.printers.previewed().first().file));
    QVERIFY(pdfPages(job.file).first().contains(QStringLiteral("Employee: Cy Nash")));
}

// The real printer path, on a printer that writes a PDF: the job's paper, margins and
// title hold for the job, and the printer then has the user's set-up again.
void TestReports::printerGetsItsOwnSetUpBack()
{
    QTemporaryDir dir;
    // A real printer writing a PDF, set to the user's own choices of Letter, landscape and a
    // document name, which the job must not keep.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("job.pdf")));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("the user's"));
    // Saved for comparison after the job.
    const QPageLayout before = printer.pageLayout();
    rw::PageSetup setup;
    setup.title = QStringLiteral("A job");
    setup.pageSize = QPageSize(QPageSize::A4);
    setup.orientation = QPageLayout::Portrait;
    setup.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    QSizeF printable;
    QString title;
    // The callback runs during the job, so the printable size and document name it records are
    // those in force while printing.
    rw::SystemPrinterService().print(printer, setup, [&](rw::PagedOutput& out) {
        printable = out.printableSizeMm();
        title = printer.docName();
        QPainter& p = out.begin();
        p.drawText(QPointF(100, 100), QStringLiteral("one"));
        // newPage must give a second page in the same file, read back as "two".
        out.newPage();
        p.drawText(QPointF(100, 100), QStringLiteral("two"));
    });
    QCOMPARE(title, QStringLiteral("A job"));
    // A4 less half-inch margins, 184.6 by 271.6 mm, within 0.1 mm.
    QVERIFY(qAbs(printable.width() - 184.6) < 0.1 && qAbs(printable.height() - 271.6) < 0.1);
    // After the job the printer has the user's paper, orientation and margins again, and its
    // document name.
    QVERIFY(printer.pageLayout().isEquivalentTo(before));
    QCOMPARE(printer.docName(), QStringLiteral("the user's"));
    QCOMPARE(pdfPages(dir.filePath(QStringLiteral("job.pdf"))), (QStringList{"one", "two"}));
}

// The real preview and the system's print dialog: printing the list to a file from the
// preview is a choice for that job, and the schedule printed next still goes to the
// program's printer. Files are proposed by a usable name in the folder last used, and
// a file that cannot be written is named.
void TestReports::previewChoicesServeThatJobOnly()
{
    Agency a;
    a.addVisit(QStringLiteral("V1"), 1, 10, QStringLiteral("Listed Client"), kDay, QStringLiteral("09:00:00"),
               QStringLiteral("10:00:00"));
    QVERIFY(a.run());
    rw::Printers::setService(nullptr); // the system's preview and print dialog
    // With no folder remembered, the first proposed file lies in the working folder, as checked
    // below.
    rw::Printers::setLastFolder({});
    const QString chosen = QDir(a.out.path()).filePath(QStringLiteral("chosen printer.pdf"));
    // The program's printer writes to a chosen file until this object goes out of scope at the end
    // of the test.
    PrinterWritingTo program(chosen);
    QTemporaryDir elsewhere;
    const QString once = elsewhere.filePath(QStringLiteral("list once.pdf"));
    const QString proposed = QStringLiteral("Appointment list 2025-05-12.pdf");

    QString offered;
    bool saveOffered = false;
    // The print dialog handler is registered inside the preview's, before its print button is
    // clicked, because the dialog opens inside that click.
    whenShown<rw::PrintPreviewDialog>([&](rw::PrintPreviewDialog* preview) {
        // Records whether the preview offers its save-as-PDF button.
        saveOffered = preview->findChild<QPushButton*>(QStringLiteral("btnSaveAsPdf")) != nullptr;
        whenShown<QPrintDialog>([&](QPrintDialog* dialog) {
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            // If the dialog's widgets are not found it is rejected; the file then stays empty and
            // the check on it below fails.
            if (!printers || !file)
                return dialog->reject();
            offered = file->text();
            printers->setCurrentIndex(printers->count() - 1); // Print to File (PDF)
            // The file typed here is for this job only; the program's printer must keep writing to
            // the chosen file.
            file->setText(once);
            dialog->accept();
        });
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnPreviewPrint")), Qt::LeftButton);
    });
    a.printList(kDay);
    QVERIFY(saveOffered);
    // The name offered by the dialog is the proposed name in the working folder.
    QCOMPARE(offered, QDir(a.folder.working()).filePath(proposed));
    QVERIFY2(pdfPages(once).value(0).contains(QStringLiteral("Listed Client")), qPrintable(pdfPages(once).join('|')));
    // After the job the program's printer still writes to its own chosen file.
    QCOMPARE(rw::Printers::printer().outputFileName(), chosen);

    a.enterReports();
    a.get<QCheckBox>("JvSwitch1")->setChecked(true);
    a.get<QCalendarWidget>("reportcalendar")->setSelectedDate(kDay);
    // The graphical schedule printed next goes to the program's printer, not to the file chosen in
    // the dialog.
    a.click("LMDButton2");
    QVERIFY2(pdfPages(chosen).value(0).contains(QStringLiteral("Ann Lee")), qPrintable(pdfPages(chosen).join('|')));
    // The file written from the preview is still the list, not overwritten by the schedule.
    QVERIFY(pdfPages(once).value(0).contains(QStringLiteral("APPOINTMENT LIST FOR"))); // not written over

    // Saved from the preview: proposed in the folder last used; a file that cannot be
    // written is named, and the preview stays open for another try.
    const QString blocked = QStringLiteral("/no/such/folder/list.pdf");
    const QString saved = elsewhere.filePath(QStringLiteral("saved.pdf"));
    // Two file names answer two save requests, in order: the unwritable one first.
    a.services.files.queueFile(blocked);
    a.services.files.queueFile(saved);
    a.services.messages.clear();
    whenShown<rw::PrintPreviewDialog>([&](rw::PrintPreviewDialog* preview) {
        auto* save = preview->findChild<QPushButton*>(QStringLiteral("btnSaveAsPdf"));
        // Pressed twice: the first save fails and is reported, the preview stays open, and the
        // second writes the other file.
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        // Rejecting closes the preview, ending the printList call.
        preview->reject();
    });
    a.printList(kDay);
    QCOMPARE(a.services.files.requests.size(), 2);
    // The first request proposes the name in the folder last used by the dialog earlier; the
    // second proposes it in the folder of the failed attempt, so the last folder follows each
    // choice even when writing fails.
    QCOMPARE(a.services.files.requests.first().directory, elsewhere.filePath(proposed));
    QCOMPARE(a.services.files.requests.last().directory, QDir(QStringLiteral("/no/such/folder")).filePath(proposed));
    QCOMPARE(a.shown(), QStringList{QStringLiteral("The file \"%1\" could not be written.").arg(blocked)});
    QVERIFY(pdfPages(saved).value(0).contains(QStringLiteral("Listed Client")));

    // A print that fails names the file the printer was to write.
    const QString unwritable = QStringLiteral("/no/such/folder/schedule.pdf");
    // Declared after the first writer, so its destructor runs first and puts the chosen file back
    // before the other restores the original set-up.
    PrinterWritingTo broken(unwritable);
    a.services.messages.clear();
    a.click("LMDButton2");
    // With no answer queued the question goes ahead, and the failure names the file the printer
    // was set to write.
    QCOMPARE(a.shown(), (QStringList{QStringLiteral("Print out the schedule for Ann Lee: Are you sure?"),
                                     QStringLiteral("The file \"%1\" could not be written.").arg(unwritable)}));
    // The progress dialog is hidden after a failed print too.
    QVERIFY(!a.startup->parts().printProgress->isVisible());
}

// The printed hours are the working hours, widened to whole hours that hold the day's
// visits; at most 48 rows go on a page, shared evenly over as few pages as that allows.
void TestReports::printedHours_data()
{
    QTest::addColumn<QString>("hours"); // working hours, "from-to"; empty for none
    QTest::addColumn<int>("increment"); // TimeIncCombo index
    QTest::addColumn<QStringList>("visits"); // "from-to" on the day; "-to" from the night before
    QTest::addColumn<int>("firstHour");
    QTest::addColumn<int>("endHour");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // Two visits inside any of the working hours below, one early and one late in the day.
    const QStringList dayVisits{QStringLiteral("08:00-09:00"), QStringLiteral("21:00-22:00")};
    // 18 hours from 06:00 at four rows an hour gives 72 rows; over the 48-row limit, so two pages
    // of 36.
    QTest::newRow("15 minutes from 06:00 to midnight: 72 rows on two pages")
        << "06:00-00:00" << 3 << dayVisits << 6 << 24 << 72 << 2;
    // 18 hours at two rows an hour gives 36 rows, within one page.
    QTest::newRow("30 minutes from 06:00 to midnight: 36 rows on one page")
        << "06:00-00:00" << 1 << dayVisits << 6 << 24 << 36 << 1;
    // The 05:30 visit pulls the start back to 5 and the one ending 22:15 pushes the end to 23; 18
    // hours at two rows make 36.
    QTest::newRow("working hours widened to an early and a late visit")
        << "08:00-18:00" << 1 << QStringList{"05:30-06:00", "21:00-22:15"} << 5 << 23 << 36 << 1;
    // 10 working hours at two rows an hour make 20 rows.
    QTest::newRow("a quiet day: the working hours") << "08:00-18:00" << 1 << QStringList{} << 8 << 18 << 20 << 1;
    // A visit ending at 01:00 from the night before moves the start to midnight: 18 hours, 36
    // rows.
    QTest::newRow("a visit from the night before starts the day at midnight")
        << "08:00-18:00" << 1 << QStringList{"-01:00"} << 0 << 18 << 36 << 1;
    // Without working hours, 08:00 to 22:00 from the visits alone: 14 hours, 28 rows.
    QTest::newRow("no working hours: the visits' hours") << "" << 1 << dayVisits << 8 << 22 << 28 << 1;
    // Nothing to go on: the whole day at four rows an hour, 96 rows on two pages of 48.
    QTest::newRow("neither: the whole day") << "" << 3 << QStringList{} << 0 << 24 << 96 << 2;
}

void TestReports::printedHours()
{
    QFETCH(QString, hours);
    QFETCH(int, increment);
    QFETCH(QStringList, visits);
    QFETCH(int, firstHour);
    QFETCH(int, endHour);
    QFETCH(int, rows);
    QFETCH(int, pages);
    Agency a;
    // The scheduling page opens on today, so visits are placed on today's date rather than the
    // fixed day.
    const QDate today = QDate::currentDate();
    // Start and end get ":00" seconds; an end of "00:00" stands for the end of the day, expected
    // as endHour 24.
    if (!hours.isEmpty())
        a.exec(QStringLiteral("INSERT INTO settings (CompanyName, StartTime, EndTime) VALUES ('Acme Care', '%1:00', "
                              "'%2:00')")
                   .arg(hours.section(QLatin1Char('-'), 0, 0), hours.section(QLatin1Char('-'), 1)));
    for (int v = 0; v < visits.size(); ++v) {
        const QString from = visits[v].section(QLatin1Char('-'), 0, 0), to = visits[v].section(QLatin1Char('-'), 1);
        // An empty start marks a visit from 23:00 the day before that ends at the given time
        // today.
        if (from.isEmpty())
            a.addVisit(QStringLiteral("V%1").arg(v), 1, 10, QStringLiteral("Client"), today.addDays(-1),
                       QStringLiteral("23:00:00"), to + QStringLiteral(":00"), today);
        else
            a.addVisit(QStringLiteral("V%1").arg(v), 1, 10, QStringLiteral("Client"), today, from + QStringLiteral(":00"),
                       to + QStringLiteral(":00"));
    }
    QVERIFY(a.run());
    a.enterScheduling();
    a.choose("TimeIncCombo", increment);
    // The first Print click is answered No, so no job is made.
    a.services.messages.queueAnswer(MsgButton::No);
    a.click("PrintButton");
    QCOMPARE(a.shown(), QStringList{kPrintQuestion});
    QVERIFY(a.printers.jobs.isEmpty());

    // The second click has no queued answer and prints.
    a.click("PrintButton");
    QCOMPARE(a.printers.printed().size(), 1);
    const rwtest::ScriptedPrintJob job = a.printers.printed().first();
    QCOMPARE(job.title, QStringLiteral("Rotawell"));
    // Margins in inches: left, top, right, bottom.
    QCOMPARE(job.layout.margins(QPageLayout::Inch), QMarginsF(0.25, 0.17, 0.25, 0.63));
    const auto* printer = a.w->findChild<rw::reports::DayPrinter*>(QStringLiteral("JvTFDaysPrinter1"));
    QVERIFY(printer);
    QCOMPARE(printer->firstRowTime(), QTime(firstHour, 0));
    // QTime cannot hold 24:00, so a day ending at midnight ends at the last millisecond before it.
    QCOMPARE(printer->lastRowEnd(), endHour == 24 ? QTime(23, 59, 59, 999) : QTime(endHour, 0));
    QCOMPARE(printer->rowCount(), rows);
    // Rows per page is the rounded-up share: 72 rows over 2 pages gives (72 + 1) / 2 = 36.
    QCOMPARE(printer->rowsOnPage(), (rows + pages - 1) / pages);
    // The rows fill the page below the headings, however few they are.
    const double printable = job.layout.paintRect(QPageLayout::Millimeter).height();
    // However few the rows, their total height covers more than 80% of the page's printable
    // height.
    QVERIFY2(printer->rowsOnPage() * printer->rowHeightMm() > 0.8 * printable,
             qPrintable(QString::number(printer->rowHeightMm())));
    const QStringList text = pdfPages(job.file);
    QCOMPARE(text.size(), pages);
    for (int p = 0; p < pages; ++p) { // the page's head and the column headers on every page
        QVERIFY2(text[p].contains(QStringLiteral("Ann Lee")) && text[p].contains(shortDate(today)), qPrintable(text[p]));
        QVERIFY2(text[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)), qPrintable(text[p]));
    }
    // The rows' times: the hour large, the minutes beside it.
    auto hourRow = [](int hour) {
        // An hour row prints the hour number, then "00" for its minutes, with whitespace or an
        // edge on each side; the hour has no leading zero.
        return QRegularExpression(QStringLiteral("(^|\\s)%1 00(\\s|$)").arg(hour));
    };
    const QString all = text.join(QLatin1Char(' '));
    QVERIFY2(text.first().contains(hourRow(firstHour)), qPrintable(text.first()));
    // The last row printed belongs to the hour before endHour.
    QVERIFY2(text.last().contains(hourRow(endHour - 1)), qPrintable(text.last()));
    // No row for the hour before the first or for endHour itself, unless that would fall outside
    // the day.
    QVERIFY2(firstHour == 0 || !all.contains(hourRow(firstHour - 1)), qPrintable(all));
    QVERIFY2(endHour == 24 || !all.contains(hourRow(endHour)), qPrintable(all));
    for (int v = 0; v < visits.size(); ++v)
        QVERIFY2(all.contains(QStringLiteral("visit V%1").arg(v)), qPrintable(all));
    // Only the 72-row case: 36 quarter-hour rows fill 06:00 to 15:00 on page one, so the 08:00
    // visit is there and the 21:00 one on page two.
    if (pages == 2 && visits.size() == 2) {
        QVERIFY(text.first().contains(QStringLiteral("visit V0")) && !text.first().contains(QStringLiteral("visit V1")));
        QVERIFY(text.last().contains(QStringLiteral("visit V1")));
    }
    // The progress dialog is hidden once the job is done.
    QVERIFY(!a.startup->parts().printProgress->isVisible());
}

// Every visit's box shows its client whole, with its times where there is room: a
// quarter-hour and a half-hour visit, four visits at once in a week's narrow columns,
// and a visit over midnight on both its days. The page is headed by the agency's name
// and a title.
void TestReports::everyVisitShowsItsClient_data()
{
    QTest::addColumn<int>("days"); // DaysCombo index
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("title");
    // DaysCombo index 6 shows one day, 5 two days and 2 seven days.
    QTest::newRow("one day") << 6 << 1 << QStringLiteral("SCHEDULE FOR Ann Lee, %1").arg(shortDate(kDay));
    QTest::newRow("two days: the night visit on both")
        << 5 << 2 << QStringLiteral("SCHEDULE FOR Ann Lee, %1 TO %2").arg(shortDate(kDay), shortDate(kDay.addDays(1)));
    QTest::newRow("a week's narrow columns")
        << 2 << 7 << QStringLiteral("SCHEDULE FOR Ann Lee, %1 TO %2").arg(shortDate(kDay), shortDate(kDay.addDays(6)));
}

void TestReports::everyVisitShowsItsClient()
{
    QFETCH(int, days);
    QFETCH(int, columns);
    QFETCH(QString, title);
    Agency a;
    // A settings row with only the company name, which heads every printed page.
    a.addSettings({});
    const QString quarter = QStringLiteral("Harriet Quarterhour-Smythe");
    // A quarter-hour and a half-hour visit leave little room for times beside the name.
    a.addVisit(QStringLiteral("Q"), 1, 10, quarter, kDay, QStringLiteral("09:00:00"), QStringLiteral("09:15:00"));
    a.addVisit(QStringLiteral("H"), 1, 10, quarter, kDay, QStringLiteral("09:30:00"), QStringLiteral("10:00:00"));
    a.addVisit(QStringLiteral("L"), 1, 10, quarter, kDay, QStringLiteral("11:00:00"), QStringLiteral("12:00:00"));
    for (int c = 1; c <= 4; ++c) // at once, side by side
        a.addVisit(QStringLiteral("C%1").arg(c), 1, 10, quarter, kDay, QStringLiteral("14:00:00"),
                   QStringLiteral("14:15:00"));
    // Over midnight into the next day, so with two or more columns it is drawn in both.
    a.addVisit(QStringLiteral("N"), 1, 10, quarter, kDay, QStringLiteral("23:00:00"), QStringLiteral("01:00:00"),
               kDay.addDays(1));
    // The box's text is the visit's description: the client's name.
    a.exec(QStringLiteral("UPDATE GroupAppt SET Description = '%1 ' || ApptID").arg(quarter));
    QVERIFY(a.run());
    a.enterScheduling();
    a.choose("DaysCombo", days);
    // Starts the view on the fixed day, so columns run from it.
    a.scheduling()->setGotoDate(kDay);
    a.click("PrintButton");
    QCOMPARE(a.printers.printed().size(), 1);
    const QStringList pages = pdfPages(a.printers.printed().first().file);
    QVERIFY(!pages.isEmpty());
    for (const QString& page : pages) {
        // Each page starts with the company name and the title, and ends with its page number.
        QVERIFY2(page.startsWith(QStringLiteral("Acme Care ") + title + QLatin1Char(' ')), qPrintable(page));
        QVERIFY2(page.endsWith(QStringLiteral("Page %1 of %2").arg(pages.indexOf(page) + 1).arg(pages.size())),
                 qPrintable(page));
    }

    const auto* printer = a.w->findChild<rw::reports::DayPrinter*>(QStringLiteral("JvTFDaysPrinter1"));
    QVERIFY(printer);
    QCOMPARE(printer->colCount(), columns);
    QCOMPARE(printer->pageTitle(), title);
    const QMap<QString, QString> times{{"Q", "09:00-09:15"}, {"H", "09:30-10:00"}, {"L", "11:00-12:00"},
                                       {"C1", "14:00-14:15"}, {"C2", "14:00-14:15"}, {"C3", "14:00-14:15"},
                                       {"C4", "14:00-14:15"}, {"N", "23:00-01:00"}};
    QMultiMap<QString, int> drawn;
    for (const rw::reports::DayPrinter::BoxText& b : printer->boxTexts()) {
        // The id is the description's last word, as set by the update above.
        const QString id = b.description.section(QLatin1Char(' '), -1);
        drawn.insert(id, b.col);
        // The client whole, after its times whole or alone; never a part of either (a
        // word too long for a line may go on over the next).
        const auto flat = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
        QVERIFY2(flat(b.text) == flat(b.description) || flat(b.text) == flat(times.value(id) + b.description),
                 qPrintable(id + QStringLiteral(": ") + b.text));
        // Text is never shrunk below 6 points.
        QVERIFY(b.points >= 6);
        // What is printed fits where it goes: inside the box, or beside a narrowed one.
        QFont font = printer->font();
        font.setPointSizeF(b.points);
        const QStringList lines = b.text.split(QLatin1Char('\n'));
        // All lines together fit the text rectangle's height, within 1e-3 mm.
        QVERIFY2(lines.size() * rw::report::BandedReport::lineHeightMm(font) <= b.textRect.height() + 1e-3,
                 qPrintable(id));
        for (const QString& line : lines)
            QVERIFY2(rw::report::BandedReport::textWidthMm(line, font) <= b.textRect.width() + 1e-3,
                     qPrintable(id + QStringLiteral(": ") + line));
        // A text set beside a narrowed box starts at or right of the box's right edge; otherwise
        // it lies inside the box.
        if (b.beside)
            QVERIFY2(b.textRect.left() >= b.box.right(), qPrintable(id));
        else
            QVERIFY2(b.box.adjusted(-1e-3, -1e-3, 1e-3, 1e-3).contains(b.textRect), qPrintable(id));
    }
    // Every visit is drawn exactly once, except the night visit, drawn twice when there is more
    // than one column.
    for (const QString& id : times.keys())
        QCOMPARE(drawn.values(id).size(), id == u"N" && columns > 1 ? 2 : 1);
    if (columns > 1)
        QCOMPARE(drawn.values(QStringLiteral("N")), (QList<int>{1, 0}));
    // The long visit has room for its times.
    for (const rw::reports::DayPrinter::BoxText& b : printer->boxTexts())
        if (b.description == quarter + QStringLiteral(" L"))
            QVERIFY2(b.text.startsWith(QStringLiteral("11:00-12:00")), qPrintable(b.text));
}

void TestReports::graphicalReportPutsTheViewsOnTheEmployeeAndDay_data()
{
    // ModeCombo index 0 shows one employee, 1 the group.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("days"); // DaysCombo index
    QTest::addColumn<QStringList>("columns");
    // Each expected column is the schedule name and the day as day/month.
    QTest::newRow("one employee, one day") << 0 << 6 << QStringList{"Bob Moss 12/5"};
    QTest::newRow("one employee, seven days")
        << 0 << 2
        << QStringList{"Bob Moss 12/5", "Bob Moss 13/5", "Bob Moss 14/5", "Bob Moss 15/5",
                       "Bob Moss 16/5", "Bob Moss 17/5", "Bob Moss 18/5"};
    QTest::newRow("group: the group's schedules on the day") << 1 << 6 << QStringList{"Ann Lee 12/5", "Cy Nash 12/5"};
}

void TestReports::graphicalReportPutsTheViewsOnTheEmployeeAndDay()
{
    QFETCH(int, mode);
    QFETCH(int, days);
    QFETCH(QStringList, columns);
    Agency a;
    a.addVisit(QStringLiteral("B1"), 2, 10, QStringLiteral("Client"), kDay, QStringLiteral("10:00:00"),
               QStringLiteral("11:00:00"));
    a.addVisit(QStringLiteral("B2"), 2, 10, QStringLiteral("Client"), kDay.addDays(3), QStringLiteral("12:00:00"),
               QStringLiteral("13:00:00"));
    QVERIFY(a.run());
    rw::sched::DayView* day = a.scheduling()->dayView();
    // The group's names, which group mode shows instead of the chosen employee.
    day->setCompNames({QStringLiteral("Ann Lee"), QStringLiteral("Cy Nash")});
    a.choose("DaysCombo", days);
    a.choose("ModeCombo", mode);
    a.enterReports();
    a.get<QCheckBox>("JvSwitch1")->setChecked(true);
    // Index 1 is the second employee, in name order.
    a.get<QComboBox>("cbreportemployees")->setCurrentIndex(1);
    a.get<QCalendarWidget>("reportcalendar")->setSelectedDate(kDay);

    // No: the views stay on the employee and day, nothing is printed.
    a.services.messages.queueAnswer(MsgButton::No);
    a.click("LMDButton2");
    // Even when the answer is No, the views have already moved to the chosen employee and day.
    QCOMPARE(a.shown(), QStringList{"Print out the schedule for Bob Moss: Are you sure?"});
    QVERIFY(a.printers.jobs.isEmpty());
    QCOMPARE(day->linearName(), QStringLiteral("Bob Moss"));
    QCOMPARE(a.scheduling()->weekView()->scheduleNames(), QStringList{"Bob Moss"});
    QCOMPARE(a.scheduling()->monthView()->scheduleNames(), QStringList{"Bob Moss"});
    QCOMPARE(a.scheduling()->weekView()->displayDate(), kDay);
    QCOMPARE(a.get<QDateEdit>("GotoDatePicker")->date(), kDay);
    QCOMPARE(day->currentDate(), kDay);
    QCOMPARE(a.get<QComboBox>("ResourceCombo")->currentText(), QStringLiteral("Ann Lee")); // not changed
    QStringList shown;
    // Builds each column's name and day in the same form as the expected list.
    for (int c = 0; c < day->colCount(); ++c)
        shown << day->colSchedName(c) + QLatin1Char(' ') + day->colSchedDate(c).toString(QStringLiteral("d/M"));
    QCOMPARE(shown, columns);

    // With no answer queued the second press prints.
    a.click("LMDButton2");
    QCOMPARE(a.printers.printed().size(), 1);
    const QString page = pdfPages(a.printers.printed().first().file).join(QLatin1Char('|'));
    for (const QString& c : std::as_const(columns)) {
        // The first two words are the name; the rest plus the year is parsed back into a date for
        // its short form.
        const QString name = c.section(QLatin1Char(' '), 0, 1);
        const QDate date = QDate::fromString(c.section(QLatin1Char(' '), 2) + QStringLiteral("/2025"),
                                             QStringLiteral("d/M/yyyy"));
        QVERIFY2(page.contains(name) && page.contains(shortDate(date)), qPrintable(page));
    }
    // The chosen employee's visits appear only in single mode; the group columns belong to other
    // schedules.
    QCOMPARE(page.contains(QStringLiteral("visit B1")), mode == 0);
    // The second visit, three days later, only appears when seven days are shown.
    QCOMPARE(page.contains(QStringLiteral("visit B2")), mode == 0 && columns.size() == 7);
}

void TestReports::graphicalReportNeedsAnEmployee()
{
    Agency a;
    QVERIFY(a.run());
    a.enterReports();
    a.get<QCheckBox>("JvSwitch1")->setChecked(true);
    // Index -1 leaves no employee selected.
    a.get<QComboBox>("cbreportemployees")->setCurrentIndex(-1);
    const QString before = a.scheduling()->dayView()->linearName();
    a.click("LMDButton2");
    QCOMPARE(a.shown(), QStringList{kNoPerson});
    QCOMPARE(a.services.messages.shown.first().type, rw::MsgType::Error);
    // The day view is left on whatever it showed before.
    QCOMPARE(a.scheduling()->dayView()->linearName(), before);
    QVERIFY(a.printers.jobs.isEmpty());
}

// Thirty-one columns are too narrow for one page: they go on pages across, each with
// its own headers, and none is left out.
void TestReports::manyDaysGoOnFurtherPagesAcross()
{
    Agency a;
    QVERIFY(a.run());
    a.enterScheduling();
    a.choose("DaysCombo", 0); // 31 days
    // The first day of a 31-day month, so all 31 columns fall in that month.
    a.scheduling()->setGotoDate(QDate(2025, 3, 1));
    a.click("PrintButton");
    QCOMPARE(a.printers.printed().size(), 1);
    const QStringList pages = pdfPages(a.printers.printed().first().file);
    QVERIFY(pages.size() > 1);
    QString all;
    for (const QString& page : pages) {
        QVERIFY(page.contains(QStringLiteral("Ann Lee")));
        all += page + QLatin1Char(' ');
    }
    // Every day of the month appears on some page.
    for (int d = 1; d <= 31; ++d)
        QVERIFY2(all.contains(shortDate(QDate(2025, 3, d))), qPrintable(shortDate(QDate(2025, 3, d))));
    const rw::reports::DayPrinter* printer =
        a.w->findChild<rw::reports::DayPrinter*>(QStringLiteral("JvTFDaysPrinter1"));
    QVERIFY(printer);
    QCOMPARE(printer->colCount(), 31);
    QCOMPARE(printer->gridLineColor(), QColor(Qt::black));
    // 48 rows per page, the most a page takes.
    QCOMPARE(printer->rowsPerPage(), 48);
}

void TestReports::progressNeverShowsAStepAboveItsTotal()
{
    Agency a;
    // Over midnight: one appointment in both columns of a two-day view.
    a.addVisit(QStringLiteral("X1"), 1, 10, QStringLiteral("Night"), kDay, QStringLiteral("22:00:00"),
               QStringLiteral("02:00:00"), kDay.addDays(1));
    QVERIFY(a.run());
    a.enterScheduling();
    a.choose("DaysCombo", 5); // 2 days
    a.choose("TimeIncCombo", 3); // 15 minutes: two pages
    a.scheduling()->setGotoDate(kDay);
    // The second column holds the night visit too.
    QCOMPARE(a.scheduling()->dayView()->colSchedule(1)->appts().size(), 1);
    PrintProgressDialog* progress = a.startup->parts().printProgress;
    QStringList lines;
    bool shownFirst = false;
    // Records the status text at every progress step and checks the bar never goes past its
    // maximum at that moment.
    connect(progress->progressBar(), &QProgressBar::valueChanged, this, [&] {
        lines << progress->statusLabel()->text();
        // Remembers whether the dialog was ever visible during the job.
        shownFirst = shownFirst || progress->isVisible();
        QVERIFY(progress->progressBar()->value() <= progress->progressBar()->maximum());
    });
    a.click("PrintButton");
    // The count rises to two because the one visit appears in both columns; the total is estimated
    // afresh so the step never exceeds it.
    QCOMPARE(lines, (QStringList{"Processing...", "Processing appointment 1 of 1 (estimated)",
                                 "Processing appointment 2 of 2 (estimated)", "Assembling page 1 of 2",
                                 "Assembling page 2 of 2", "Printing page 1 of 2", "Printing page 2 of 2"}));
    QVERIFY(shownFirst);
    // Hidden again once printing ends, with its title left as set.
    QVERIFY(!progress->isVisible());
    QCOMPARE(progress->windowTitle(), QStringLiteral("Print Progress"));
    // Shown again, it starts afresh.
    progress->show();
    QCOMPARE(progress->statusLabel()->text(), QStringLiteral("Processing..."));
    QCOMPARE(progress->progressBar()->value(), 0);
    progress->hide();
}

void TestReports::cancelStopsAtTheNextPage_data()
{
    QTest::addColumn<QString>("cancelAfter");
    QTest::addColumn<int>("pagesPrinted");
    // Cancelled while page 1 of 2 is assembled: nothing reaches the printer.
    QTest::newRow("while assembling: nothing printed") << "Assembling page 1 of 2" << 0;
    // Cancelled after page 1 is sent: that page stays and the job is aborted.
    QTest::newRow("while sending: what was sent stays") << "Printing page 1 of 2" << 1;
}

void TestReports::cancelStopsAtTheNextPage()
{
    QFETCH(QString, cancelAfter);
    QFETCH(int, pagesPrinted);
    Agency a;
    QVERIFY(a.run());
    a.enterScheduling();
    a.choose("TimeIncCombo", 3); // two pages
    PrintProgressDialog* progress = a.startup->parts().printProgress;
    QStringList lines;
    // Cancel is pressed as soon as events are let through after that line.
    const QMetaObject::Connection watch = connect(progress->progressBar(), &QProgressBar::valueChanged, this, [&] {
        lines << progress->statusLabel()->text();
        if (lines.last() == cancelAfter)
            QTimer::singleShot(0, progress->cancelButton(), [progress] {
                QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
            });
    });
    a.click("PrintButton");
    // No further status lines come after the one that triggered Cancel.
    QCOMPARE(lines.last(), cancelAfter);
    QCOMPARE(a.printers.printed().size(), 1);
    QCOMPARE(a.printers.printed().first().pages, pagesPrinted);
    // A job is reported aborted only when some pages had already been sent.
    QCOMPARE(a.printers.printed().first().aborted, pagesPrinted > 0);
    if (pagesPrinted)
        QCOMPARE(pdfPages(a.printers.printed().first().file).size(), pagesPrinted);
    QVERIFY(!progress->isVisible());
    // The next print runs whole.
    disconnect(watch);
    a.click("PrintButton");
    QCOMPARE(a.printers.printed().last().pages, 2);
}

int main(int argc, char** argv)
{
    // The program's own application object: an error no handler catches reaches its
    // general error display, as in the running program.
    rw::RotawellApplication app(argc, argv);
    // Assumes 96 DPI rather than the screen's resolution, so font measurements and layouts do not
    // depend on the display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestReports test;
    // Runs every private slot of the test object in order, passing the command-line options to the
    // Qt test runner.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_reports.moc"
