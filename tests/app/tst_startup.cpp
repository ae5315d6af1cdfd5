// The start-up sequence, the main window and the About box, driven in-process on a
// temporary working folder with the printers, label objects, desktop and message
// boxes scripted.
#include "AppFixture.h"
#include "DamagedFiles.h"
#include "EnvironmentOverride.h"
#include "TestSupport.h"
#include "app/AboutBox.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/DataVerifier.h"
#include "database/WholeFileCheck.h"
#include "app/ProgConf.h"
#include "app/Program.h"
#include "app/ScrollingText.h"
#include "app/Startup.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "dataui/Section.h"
#include "support/ScriptedDesktop.h"
#include "support/ScriptedLabelAutomation.h"
#include "support/ScriptedPrinters.h"
#include "platform/SingleInstance.h"
#include "reports/ReportForms.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/DayView.h"
#include "scheduling/GlanceView.h"
#include "scheduling/SchedulingSection.h"
#include "scheduling/core/StoreQueries.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using rw::AboutBox;
using rw::DataModule;
using rw::MainWindow;
using rw::SchedulingSection;
using rw::MsgButton;
using rwtest::schedule;
using rwtest::ui;

namespace {
const QString kNoPrinter = QStringLiteral("Unable to continue because there are no printers installed [RWL:L00462]");
const QString kNoLabels = QStringLiteral("Unable to create Dymo Label ActiveX objects. [RWL:L00474]");
const QString kCheckFailed = QStringLiteral("There was a problem checking tables [RWL:SPLASH]");
const QString kTablesFailed = QStringLiteral("There was a problem while opening the data tables [RWL:L00538]");
const QString kCloseQuestion = QStringLiteral("Close Rotawell Application: Are you sure?");
const QString kNoConfig = QStringLiteral("Configuration file cannot be found in current directory!");

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

QStringList visibleTabs(const QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            out << tabs->widget(i)->objectName();
    return out;
}

// A place on the main window, as a section names it.
rw::SectionPlace placeOf(const char* page, const char* button, int order, int row, int column)
{
    return {QString::fromLatin1(page), QString::fromLatin1(page), order, QString::fromLatin1(button),
            QString::fromLatin1(button), QString(), rw::SectionPlace::Colour::Green, row, column};
}

// A section whose entry can be refused.
class FakeSection : public rw::Section
{
public:
    explicit FakeSection(rw::SectionPlace place) : m_place(std::move(place)) {}
    rw::SectionPlace place() const override { return m_place; }
    bool enter() override
    {
        ++entered;
        return allow;
    }
    bool allow = true;
    int entered = 0;

private:
    rw::SectionPlace m_place;
};

// A section that writes down every start-up hook it is called for.
class RecordingSection : public rw::Section
{
public:
    RecordingSection(rw::SectionPlace place, QString tag, QStringList* log)
        : m_place(std::move(place)), m_tag(std::move(tag)), m_log(log)
    {
    }
    rw::SectionPlace place() const override { return m_place; }
    void chooseInitial() override { *m_log << m_tag + QStringLiteral(": choose"); }
    void receiveScheduleNames(const QList<rw::ScheduleName>& names) override
    {
        QStringList shown;
        for (const rw::ScheduleName& n : names)
            shown << n.name + (n.personalUnique ? QStringLiteral(" #%1").arg(*n.personalUnique) : QString());
        *m_log << m_tag + QStringLiteral(": names ") + shown.join(QStringLiteral(", "));
    }
    void selectFirstNames() override { *m_log << m_tag + QStringLiteral(": select"); }
    void setUpViews() override { *m_log << m_tag + QStringLiteral(": views"); }

private:
    rw::SectionPlace m_place;
    QString m_tag;
    QStringList* m_log;
};

// An object whose event handler fails as an engine error would.
class Thrower : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw rw::DbError(QStringLiteral("database is locked"));
        return QObject::event(e);
    }
};
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    using Agency = rwtest::RunningAgency;

private slots:
    void cleanup() { rw::Program::reset(); }

    // Starts with the default fixture and expects a clean run: no message boxes, and the data
    // folder under the working folder as the only folder checked. The start-up reports progress in
    // ten equal steps of ten, ending at 100.
    void startsOnTheHomePageWithEveryFormMadeOnce()
    {
        Agency a;
        MainWindow* w = a.start();
        QVERIFY(w);
        QCOMPARE(a.shown(), QStringList());
        QCOMPARE(a.checkedFolders, QStringList{rw::dataFolderOf(a.folder.working())});
        QCOMPARE(a.startup->progress(), (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
        QVERIFY(!rw::Program::endRequested());
        QVERIFY(w->showStepsDone());
        QVERIFY(!a.startup->splash()); // the last start-up step destroyed it
        // Lets queued events run before the window's title, layout and pages are inspected.
        QTest::qWait(0);

        // Which data is open: here the folder's data file.
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Rotawell - ") + QDir::toNativeSeparators(rw::Database::filePath(a.folder.data())));
        // The central area is compared to an exact size, so any change to the home page's layout
        // shows up here.
        QCOMPARE(w->centralWidget()->size(), QSize(689, 530));
        QCOMPARE(visibleTabs(ui<QTabWidget>(w, "PageControl1")), QStringList{"tsMain"});
        QCOMPARE(ui<QTabWidget>(w, "PageControl1")->currentWidget(), ui<QWidget>(w, "tsMain"));
        QCOMPARE(ui<QLineEdit>(w, "defaultdirectory")->text(), QDir::currentPath());
        // These four tables are opened during start-up. The appointment table is only pointed at
        // the data folder and stays closed until something needs it.
        for (rw::Table* t : {a.startup->parts().data->customerTable(), a.startup->parts().data->personnelTable(), a.startup->parts().data->needsTable(), a.startup->parts().data->settingsTable()})
            QVERIFY2(t->isActive(), qPrintable(t->objectName()));
        QVERIFY(!a.startup->parts().data->appointmentTable()->isActive());
        QCOMPARE(a.startup->parts().data->appointmentTable()->databaseName(), rw::dataFolderOf(a.folder.working()));
        QCOMPARE(a.startup->parts().store->schedulesQuery->databaseName(), rw::dataFolderOf(a.folder.working()));
        QCOMPARE(a.startup->parts().appointmentReport->listQuery()->databaseName(), rw::dataFolderOf(a.folder.working()));
        // Each part is built during start-up, and the About box is built exactly once, as a child
        // of the main window.
        QVERIFY(a.startup->parts().appointmentEditor && a.startup->parts().visibleResources && a.startup->parts().share && a.startup->parts().printProgress && a.startup->aboutBox() && a.startup->parts().search);
        QCOMPARE(w->findChildren<AboutBox*>().size(), 1);

        // The scheduling views are set up for one employee, one day, today, 30-minute rows.
        const SchedulingSection* v = schedule(w);
        // The combo captions and the view's own settings are checked together, so a combo showing
        // one value while the view uses another would fail.
        QCOMPARE(ui<QComboBox>(v, "TimeIncCombo")->currentText(), QStringLiteral("30 mins"));
        QCOMPARE(ui<QComboBox>(v, "ModeCombo")->currentText(), QStringLiteral("Single Employee"));
        QCOMPARE(ui<QComboBox>(v, "DaysCombo")->currentText(), QStringLiteral("1 day"));
        QCOMPARE(ui<QTabWidget>(v, "PageControl5")->currentWidget(), ui<QWidget>(v, "tsDayView"));
        QCOMPARE(v->dayView()->granularity(), 30);
        QCOMPARE(v->dayView()->linearDayCount(), 1);
        QCOMPARE(v->dayView()->activeTemplate(), rw::sched::DayView::Template::Linear);
        QCOMPARE(v->dayView()->linearStartDate(), ui<QDateEdit>(v, "GotoDatePicker")->date());
        QCOMPARE(v->weekView()->displayDate(), ui<QDateEdit>(v, "GotoDatePicker")->date());
        // The whole day is in the grid, opened at the working day's start.
        QCOMPARE(v->dayView()->gridStartTime(), QTime(0, 0));
        QCOMPARE(v->dayView()->dayStart(), QTime(6, 0));

        // Every page has its section, so every button is offered.
        QVERIFY(ui<QPushButton>(w, "btnReports")->isEnabled());
        QVERIFY(ui<QPushButton>(w, "LMDShapeButton1")->isEnabled());
        QCOMPARE(ui<QPushButton>(w, "btnSchedule")->toolTip(), QStringLiteral("click to see scheduler"));
        QCOMPARE(ui<QPushButton>(w, "LMDShapeButton1")->text(), QStringLiteral("Invoices"));
    }

    // Collects every top-level menu and item caption in order, with "-" for each separator. It
    // fails if any item has a keyboard shortcut, because only & mnemonics are expected.
    void menusCarryTheirCaptionsWithoutShortcuts()
    {
        Agency a;
        MainWindow* w = a.start();
        QVERIFY(w);
        QStringList captions;
        for (QAction* menu : w->menuBar()->actions()) {
            captions << menu->text();
            for (QAction* item : menu->menu()->actions()) {
                captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
                QVERIFY(item->shortcut().isEmpty());
            }
        }
        QCOMPARE(captions, (QStringList{"&File", "&Printer Setup", "Import Paradox Data…", "-", "Back Up Data…",
                                        "Restore Data…", "-", "Agency Data on a Server…", "-", "E&xit", "&Help",
                                        "&Rotawell Website",
                                        "Quillon Software &Website", "-", "&About"}));

        // Both website actions go through the scripted desktop, which records each address in the
        // order the actions were triggered.
        ui<QAction>(w, "RotawellWebsite1")->trigger();
        ui<QAction>(w, "QuillonSoftwareWebsite1")->trigger();
        QCOMPARE(a.desktop.opened.size(), 2);
        QCOMPARE(a.desktop.opened[0].host(), QStringLiteral("www.rotawell.example.com"));
        QCOMPARE(a.desktop.opened[1].host(), QStringLiteral("www.quillon.example.com"));

        // Printer set-up always works on the program's one printer.
        ui<QAction>(w, "PrinterSetup1")->trigger();
        ui<QAction>(w, "PrinterSetup1")->trigger();
        // Two triggers give two set-up calls, and both use the same printer object that the
        // program holds.
        QCOMPARE(a.printers.setupCalls, 2);
        QCOMPARE(a.printers.lastSetupPrinter, &rw::Printers::printer());
    }

    // With no printers listed, start-up fails at the printer check and requests a non-zero exit.
    // No label objects are asked for, so the printer check comes before the label step.
    void noPrinterEndsTheProgram()
    {
        Agency a;
        a.printers.names.clear();
        QVERIFY(!a.runStartup());
        QCOMPARE(a.shown(), QStringList{kNoPrinter});
        QVERIFY(rw::Program::endRequested());
        QVERIFY(rw::Program::exitCode() != 0);
        QVERIFY(a.labels.requests.isEmpty());
        QVERIFY(!a.startup->parts().appointmentEditor && !a.startup->aboutBox()); // nothing after the main window's build
    }

    void failedTableCheckEndsTheProgram()
    {
        Agency a;
        // Makes the scripted table check fail. Start-up should stop before any data module exists
        // and before printers are listed.
        a.failCheck = true;
        QVERIFY(!a.runStartup());
        QCOMPARE(a.shown(), QStringList{kCheckFailed});
        // The check's own reason stands below the message.
        QCOMPARE(a.services.messages.shown.first().detail, QStringLiteral("Could not find TBLSCN.DLL"));
        QVERIFY(rw::Program::endRequested());
        QVERIFY(!a.startup->parts().data);
        QCOMPARE(a.printers.listCalls, 0);
    }

    void dymoPrinters_data()
    {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<bool>("dymo");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("DYMO") << QStringList{"DYMO LabelWriter 450"} << true << QStringList{"DYMO LabelWriter 450"};
        // The same word in mixed case does not count as a label printer.
        QTest::newRow("Dymo is not DYMO") << QStringList{"Dymo LabelWriter"} << false << QStringList{"Dymo LabelWriter"};
        QTest::newRow("several, DYMO last") << QStringList{"zebra", "Office Laser", "LabelDYMO"} << true
                                            << QStringList{"LabelDYMO", "Office Laser", "zebra"};
        QTest::newRow("several, DYMO first") << QStringList{"Office Laser", "A DYMO 400", "PDF"} << true
                                             << QStringList{"A DYMO 400", "Office Laser", "PDF"};
        QTest::newRow("several, none") << QStringList{"PDF", "Office Laser", "dymo"} << false
                                       << QStringList{"dymo", "Office Laser", "PDF"};
    }
    void dymoPrinters()
    {
        QFETCH(QStringList, printers);
        QFETCH(bool, dymo);
        QFETCH(QStringList, sorted);
        // The scripted label automation offers no objects by default. A matching printer therefore
        // leads to one request, one message, and a start-up that still completes.
        Agency a;
        a.printers.names = printers;
        MainWindow* w = a.start();
        QVERIFY(w); // no label automation here: the message, and start-up completes
        QCOMPARE(ui<QCheckBox>(w, "dymo")->isChecked(), dymo);
        QCOMPARE(items(ui<QListWidget>(w, "LMDPrinter")), sorted);
        QCOMPARE(a.shown(), dymo ? QStringList{kNoLabels} : QStringList());
        QCOMPARE(a.labels.requests.size(), dymo ? 1 : 0);
        QVERIFY(w->showStepsDone());
    }

    void labelObjectsHeldWhileRunningAndReleasedAtTheEnd()
    {
        Agency a;
        // Both label objects are available, so both are obtained without a message. They are asked
        // for in a fixed order, and the second request carries the identifier string that goes
        // with it.
        a.printers.names = {QStringLiteral("DYMO LabelWriter")};
        a.labels.available = {QStringLiteral("Dymo.DymoAddIn"), QStringLiteral("Dymo.DymoLabels")};
        MainWindow* w = a.start();
        QVERIFY(w);
        QCOMPARE(a.shown(), QStringList());
        QVERIFY(w->hasLabelObjects());
        QCOMPARE(a.labels.requests.size(), 2);
        QCOMPARE(a.labels.requests[0].first, QStringLiteral("Dymo.DymoAddIn"));
        QCOMPARE(a.labels.requests[1].second, QStringLiteral("{3AAD7660-8F83-11D2-8E5D-00A02415E90F}"));
        QCOMPARE(a.labels.liveObjects, 2);
        // Destroying the start-up object tears down what it built, and the scripted automation's
        // count of live objects drops back to zero.
        a.startup.reset();
        QCOMPARE(a.labels.liveObjects, 0);

        // Only the second object missing: still one message.
        Agency b;
        b.printers.names = {QStringLiteral("DYMO LabelWriter")};
        // Only the first object can be created. The failure of the second gives a single message,
        // and the object already obtained is not released.
        b.labels.available = {QStringLiteral("Dymo.DymoAddIn")};
        QVERIFY(b.start());
        QCOMPARE(b.shown(), QStringList{kNoLabels});
        QCOMPARE(b.labels.liveObjects, 1); // the one obtained is kept
    }

    void nameListsFromEmployees()
    {
        // Employee names are trimmed and sorted by surname, then first name. Adams comes before
        // Brown, and Anna before Carl within Brown. The number list follows the same order, giving
        // 7, 12, 3. The link table also has a row here, but its name is left out because employee
        // records exist.
        Agency a;
        // Inserted out of order, with blank padding; listed by surname, then first name.
        a.exec("INSERT INTO personaldetails (PersonalUnique, Firstname, Surname) VALUES (7, '  Zoe ', 'Adams  ')");
        a.exec("INSERT INTO personaldetails (PersonalUnique, Firstname, Surname) VALUES (3, 'Carl', 'Brown ')");
        a.exec("INSERT INTO personaldetails (PersonalUnique, Firstname, Surname) VALUES (12, 'Anna', 'Brown')");
        a.exec("INSERT INTO GroupLink (SchedName, ApptID) VALUES ('Not Listed', 'X1')");
        MainWindow* w = a.start();
        QVERIFY(w);
        QCOMPARE(a.shown(), QStringList());
        const QStringList names{"Zoe Adams", "Anna Brown", "Carl Brown"};
        QCOMPARE(items(ui<QComboBox>(schedule(w), "ResourceCombo")), names);
        QCOMPARE(items(ui<QComboBox>(w, "cbreportemployees")), names);
        QCOMPARE(items(ui<QListWidget>(schedule(w), "ResourceComboNum")), (QStringList{"7", "12", "3"}));
        QCOMPARE(a.startup->parts().visibleResources->schedules(), names);
        QCOMPARE(a.startup->parts().share->schedules(), names);

        // The first name is selected in both combos and ticked in the visible-resources list only.
        // The share list starts with nothing ticked, and the day and week views start with that
        // single name.
        QCOMPARE(ui<QComboBox>(schedule(w), "ResourceCombo")->currentIndex(), 0);
        QCOMPARE(ui<QComboBox>(w, "cbreportemployees")->currentIndex(), 0);
        QCOMPARE(a.startup->parts().visibleResources->ticked(), QStringList{"Zoe Adams"});
        QCOMPARE(a.startup->parts().share->ticked(), QStringList());
        QCOMPARE(schedule(w)->dayView()->compNames(), QStringList{"Zoe Adams"});
        QCOMPARE(schedule(w)->dayView()->linearName(), QStringLiteral("Zoe Adams"));
        QCOMPARE(schedule(w)->weekView()->scheduleNames(), QStringList{"Zoe Adams"});

        // Filled once: an employee added later shows only from the next start.
        a.exec("INSERT INTO personaldetails (PersonalUnique, Firstname, Surname) VALUES (20, 'Dan', 'Able')");
        a.startup->parts().data->personnelTable()->refresh();
        QCOMPARE(ui<QComboBox>(schedule(w), "ResourceCombo")->count(), 3);
    }

    void nameListsFromAppointmentLinks()
    {
        // With no employee records, the names come from the distinct names in the link table. Mary
        // Old appears twice but is listed once. The order is not fixed, so the names are compared
        // as a set and then counted.
        Agency a;
        a.exec("INSERT INTO GroupLink (SchedName, ApptID) VALUES ('Mary Old', 'A1')");
        a.exec("INSERT INTO GroupLink (SchedName, ApptID) VALUES ('Ben Gone', 'A1')");
        a.exec("INSERT INTO GroupLink (SchedName, ApptID) VALUES ('Mary Old', 'A2')");
        MainWindow* w = a.start();
        QVERIFY(w);
        QCOMPARE(a.shown(), QStringList());
        const QStringList combo = items(ui<QComboBox>(schedule(w), "ResourceCombo"));
        QCOMPARE(QSet<QString>(combo.begin(), combo.end()), (QSet<QString>{"Mary Old", "Ben Gone"}));
        QCOMPARE(combo.size(), 2);
        QCOMPARE(items(ui<QComboBox>(w, "cbreportemployees")), combo);
        QCOMPARE(a.startup->parts().visibleResources->schedules(), combo);
        QCOMPARE(a.startup->parts().share->schedules(), combo);
        // This fallback source has no employee numbers, so the number list stays empty. The store
        // query used to read the links is closed again afterwards.
        QCOMPARE(ui<QListWidget>(schedule(w), "ResourceComboNum")->count(), 0);
        QCOMPARE(a.startup->parts().visibleResources->ticked(), QStringList{combo.first()});
        QVERIFY(!a.startup->parts().store->schedulesQuery->isActive());
    }

    void nameListsFromNothing()
    {
        // With no employees and no links, every name list is empty, but start-up still runs the
        // view set-up and closes the splash.
        Agency a;
        MainWindow* w = a.start();
        QVERIFY(w);
        QCOMPARE(a.shown(), QStringList());
        QCOMPARE(ui<QComboBox>(schedule(w), "ResourceCombo")->count(), 0);
        QCOMPARE(ui<QComboBox>(w, "cbreportemployees")->count(), 0);
        QCOMPARE(a.startup->parts().visibleResources->checkList()->count(), 0);
        QCOMPARE(a.startup->parts().share->checkList()->count(), 0);
        QCOMPARE(schedule(w)->dayView()->compNames(), QStringList());
        // The view handlers still ran, and the splash still closed.
        QCOMPARE(schedule(w)->dayView()->linearStartDate(), ui<QDateEdit>(schedule(w), "GotoDatePicker")->date());
        QCOMPARE(schedule(w)->weekView()->scheduleNames(), QStringList{QString()}); // the handler ran on an empty list
        QVERIFY(!a.startup->splash());
    }

    void engineErrorWhileFillingFromLinks()
    {
        // With no employee records, start-up reads the link table, so dropping that table causes
        // an engine error at that step. The error is reported with its code, and start-up carries
        // on to the end.
        Agency a;
        a.exec("DROP TABLE GroupLink");
        MainWindow* w = a.start();
        QVERIFY(w);
        QCOMPARE(a.shown(), QStringList{"Error while loading resource combo. [RWL:L0630]"});
        QVERIFY(w->showStepsDone()); // start-up goes on
        QVERIFY(!rw::Program::endRequested());
    }

    void tableThatWillNotOpenEndsTheProgram()
    {
        Agency a;
        // A table that cannot be opened is fatal. The window exists, but its show steps are never
        // reached and the program is asked to end.
        a.exec("DROP TABLE needs");
        MainWindow* w = a.start();
        QVERIFY(w);
        QCOMPARE(a.shown(), QStringList{kTablesFailed});
        QVERIFY(rw::Program::endRequested());
        QVERIFY(!w->showStepsDone());
    }

    void secondCopyBringsTheFirstToTheFront()
    {
        // The test takes the program's single-instance lock first, so start-up finds a copy
        // already running. It should ask that copy to come forward and then end with code 0 and no
        // message.
        Agency a;
        rw::SingleInstance running(rw::SingleInstance::programLockName());
        QVERIFY(running.acquire());
        QSignalSpy activated(&running, &rw::SingleInstance::activationRequested);
        QVERIFY(!a.runStartup());
        QVERIFY(rw::Program::endRequested());
        QCOMPARE(rw::Program::exitCode(), 0);
        QCOMPARE(a.shown(), QStringList()); // no message
        QVERIFY(a.checkedFolders.isEmpty()); // nothing checked or repaired under the running copy
        QCOMPARE(a.printers.listCalls, 0);
        // Waits up to three seconds for the running side to receive the request, which arrives
        // through the event loop.
        QVERIFY(activated.wait(3000));
    }

    // A second copy that cannot hand its request over ends with a message saying what
    // it found, before it checks or repairs anything.
    void secondCopyThatCannotGoOnSaysWhy_data()
    {
        QTest::addColumn<bool>("unsafeFolder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("detailNames");
        QTest::newRow("lock of a copy that does not answer")
            << false
            << "Rotawell seems to be running already, but the running copy does not answer, so it cannot be "
               "brought to the front."
            << QStringList{"4242", "rotawell", "faraway-pc", "remove that file"};
        QTest::newRow("no folder only this user can write to")
            << true << "Rotawell cannot start: it found no folder that only you can write to, in which to note that "
                       "it is running."
            << QStringList{"Other accounts may write to"};
    }
    void secondCopyThatCannotGoOnSaysWhy()
    {
        QFETCH(bool, unsafeFolder);
        QFETCH(QString, text);
        QFETCH(QStringList, detailNames);
        Agency a;
        // The runtime and cache locations are redirected into a fresh temporary folder for this
        // test only. In the unsafe row the runtime location is unset, and the program's folder
        // under the cache location is made writable by everyone.
        QTemporaryDir places;
        rwtest::EnvironmentOverride env;
        env.set("XDG_RUNTIME_DIR", unsafeFolder ? std::nullopt : std::optional(places.path()));
        env.set("XDG_CACHE_HOME", places.path());
        const QString own = places.filePath(QStringLiteral("Rotawell"));
        if (unsafeFolder) {
            QVERIFY(QDir().mkdir(own));
            // In QFileDevice's hex flags, 0x7777 sets read, write and execute for owner, user,
            // group and other.
            QVERIFY(QFile::setPermissions(own, QFileDevice::Permissions(0x7777)));
        } else {
            // Writes a lock file naming another copy, as if one held the lock, while nothing
            // listens for its requests.
            QFile lock(rw::SingleInstance(rw::SingleInstance::programLockName()).lockFilePath());
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write("4242\nrotawell\nfaraway-pc\n");
        }
        QVERIFY(!a.runStartup());
        QCOMPARE(rw::Program::exitCode(), 1);
        QCOMPARE(a.shown(), QStringList{text});
        QCOMPARE(a.services.messages.shown.first().type, rw::MsgType::Error);
        const QString detail = a.services.messages.shown.first().detail;
        for (const QString& name : detailNames)
            QVERIFY2(detail.contains(name), qPrintable(detail));
        // The start-up ends before checking any folder or listing printers, and the exit code is 1
        // in both rows.
        QVERIFY(a.checkedFolders.isEmpty());
        QCOMPARE(a.printers.listCalls, 0);
    }

    void dataOtherUsersCouldReadIsClosedOnce()
    {
        Agency a;
        const QString file = rw::Database::filePath(a.folder.data());
        // The data is closed so its permissions can be changed. 0x7755 gives group and others read
        // and execute on the folder, and 0x6644 gives them read on the file.
        rw::Database::close(a.folder.data());
        QFile::setPermissions(a.folder.data(), QFileDevice::Permissions(0x7755));
        QFile::setPermissions(file, QFileDevice::Permissions(0x6644));
        QVERIFY(a.start());
        const QString said = QStringLiteral("Other users of this computer could read Rotawell's data files. "
                                            "Rotawell has taken that access away.");
        QCOMPARE(a.shown(), QStringList{said});
        // Read access for others is removed, while the group read bit, set here deliberately, is
        // kept.
        QCOMPARE(int(QFile::permissions(file) & QFileDevice::ReadOther), 0);
        QVERIFY(QFile::permissions(file) & QFileDevice::ReadGroup); // set on purpose: left
        // Said once: the next start finds nothing to close.
        a.startup.reset();
        a.services.messages.clear();
        rw::Program::reset();
        QVERIFY(a.start());
        QCOMPARE(a.shown(), QStringList());
    }

    // The whole-file check runs in the program's own verifying mode, beside the user's
    // work: a whole file passes silently, a damaged one is noted for the next start and
    // the user is warned with what was found.
    void wholeFileCheckRunsBesideTheWork_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("whole") << false;
        QTest::newRow("repeated key") << true;
    }
    void wholeFileCheckRunsBesideTheWork()
    {
        QFETCH(bool, damaged);
        // Uses a bare temporary agency and a verifier, without the main window. The file gets two
        // appointment rows, and in the damaged row it is changed to hold a repeated appointment
        // key.
        rwtest::TempAgency folder;
        folder.createDatabase();
        rw::Database::exec(folder.data(), QStringLiteral("INSERT INTO appointment (ApptID, ClientName) "
                                                         "VALUES ('V1', 'one'), ('V2', 'two')"));
        rw::Database::close(folder.data());
        if (damaged)
            QVERIFY(rwtest::duplicateFirstKey(rw::Database::filePath(folder.data()), QStringLiteral("appointment"),
                                              QStringLiteral("ApptID"), QStringLiteral("ClientName = 'copy'")));
        rwtest::ScriptedServices services;
        rw::DataVerifier verifier;
        QSignalSpy done(&verifier, &rw::DataVerifier::finished);
        // Runs the check through the test's program binary and waits up to a minute. The finished
        // signal's first argument is 0 for a whole file and 2 for a damaged one.
        verifier.start(folder.data(), QStringLiteral(RW_PROGRAM_PATH));
        QVERIFY(done.wait(60000));
        QCOMPARE(done.first().first().toInt(), damaged ? 2 : 0);
        QCOMPARE(rw::Database::damageMarked(folder.data()), damaged);
        // The date of the last check is recorded in both cases. Only the damaged file stays due.
        QVERIFY(rw::WholeFileCheck::lastDone(folder.data()).isValid());
        // Remembered: a whole file is not checked again within the week; a damaged one
        // stays due until it is mended.
        QCOMPARE(rw::WholeFileCheck::due(folder.data()), damaged);
        if (!damaged) {
            // A whole file that was just checked is not due, so no new check starts and nothing is
            // said.
            QVERIFY(!verifier.startIfDue(folder.data(), QStringLiteral(RW_PROGRAM_PATH)));
            QCOMPARE(services.messages.texts(), QStringList());
            return;
        }
        // After damage is found, the user sees a single warning that asks for a restart. Its
        // detail field describes what was found.
        QCOMPARE(services.messages.texts(),
                 QStringList{"Rotawell found damage in its data file. Close Rotawell and start it again: it will "
                             "check the file and offer to repair it."});
        QCOMPARE(services.messages.shown.first().type, rw::MsgType::Warning);
        QVERIFY2(!services.messages.shown.first().detail.isEmpty(), "the warning says what was found");
    }

    void runningCopyComesToTheFrontWhenAsked()
    {
        Agency a;
        MainWindow* w = a.start();
        QVERIFY(w);
        // Minimising first means that the window coming back to normal is the visible sign that
        // the activation request was handled.
        w->showMinimized();
        QVERIFY(w->isMinimized());
        rw::SingleInstance second(rw::SingleInstance::programLockName());
        // A second holder cannot take the lock while the running copy has it, but it can still ask
        // that copy to come forward. The check then retries until the window is no longer
        // minimised.
        QVERIFY(!second.acquire());
        QVERIFY(second.requestActivation());
        QTRY_VERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
    }

    void closeAndExitQuestions()
    {
        Agency a;
        // Only the fake section is added. Opening its page first lets the test confirm that a
        // refused close leaves the user on that same page.
        a.standardSections = false;
        MainWindow* w = a.start();
        QVERIFY(w);
        auto* section = new FakeSection(placeOf("tsSettings", "btnSettings", 4, 1, 0));
        w->addSection(section);
        QTest::mouseClick(ui<QPushButton>(w, "btnSettings"), Qt::LeftButton);

        // No: the window stays, on the page it showed.
        a.services.messages.queueAnswer(MsgButton::No);
        // The queued No answers the close question, so close() returns false and the program is
        // not ended.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(ui<QTabWidget>(w, "PageControl1")->currentWidget(), ui<QWidget>(w, "tsSettings"));
        QVERIFY(!rw::Program::endRequested());
        QCOMPARE(a.shown(), QStringList{kCloseQuestion});
        QCOMPARE(a.services.messages.shown.last().type, rw::MsgType::Confirmation);

        // Exit, No: nothing happens.
        a.services.messages.queueAnswer(MsgButton::No);
        ui<QAction>(w, "Exit1")->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(!rw::Program::endRequested());

        // Exit, Yes: ends without a second question.
        a.services.messages.clear();
        a.services.messages.queueAnswer(MsgButton::Yes);
        ui<QAction>(w, "Exit1")->trigger();
        QCOMPARE(a.shown(), QStringList{kCloseQuestion});
        QVERIFY(!w->isVisible());
        QVERIFY(rw::Program::endRequested());
    }

    void closeWithYesEnds()
    {
        Agency a;
        MainWindow* w = a.start();
        QVERIFY(w);
        // A Yes answer lets close() succeed and asks the program to end.
        a.services.messages.queueAnswer(MsgButton::Yes);
        QVERIFY(w->close());
        QVERIFY(rw::Program::endRequested());
    }

    void folderThatCannotBeSetIsReportedAndStartUpGoesOn()
    {
        // A table already open cannot move: the message, and the ones after it keep "RWL".
        Agency a;
        // Builds the main window directly from parts, so its creation steps can run against a
        // table that is already open.
        DataModule data;
        rw::sched::StoreQueries store;
        MainWindow::Parts parts;
        parts.data = &data;
        for (rw::Table* t : data.tables())
            parts.datasets << t;
        for (rw::Query* q : store.all())
            parts.datasets << q;
        // Opening the invoices table first makes the folder assignment fail at that table.
        // Settings, set before it, gets the folder. Everything set after it keeps "RWL", so the
        // assignment stops at the first failure.
        data.invoicesTable()->setDatabaseName(a.folder.data());
        data.invoicesTable()->open();
        MainWindow w(parts);
        QVERIFY(w.runCreateSteps());
        QCOMPARE(a.shown(), QStringList{QStringLiteral("Error while setting database folder. [RWL:L00490]")});
        const QString folder = rw::dataFolderOf(rw::currentWorkingFolder());
        QCOMPARE(data.settingsTable()->databaseName(), folder);
        QCOMPARE(data.invoiceDetailsTable()->databaseName(), QStringLiteral("RWL"));
        QCOMPARE(data.appointmentTable()->databaseName(), QStringLiteral("RWL"));
        QCOMPARE(store.schedulesQuery->databaseName(), QStringLiteral("RWL"));
        // Closes the table opened here before the data module is destroyed.
        data.invoicesTable()->close();
    }

    void sectionPageSwitching()
    {
        Agency a;
        a.standardSections = false;
        MainWindow* w = a.start();
        QVERIFY(w);
        // Adding a section enables its home-page button and places the section inside its own
        // page.
        auto* section = new FakeSection(placeOf("tsCustomers", "btnCustomers", 3, 0, 1));
        w->addSection(section);
        QVERIFY(ui<QPushButton>(w, "btnCustomers")->isEnabled());
        QCOMPARE(section->parentWidget(), ui<QWidget>(w, "tsCustomers"));

        // A refused entry still calls enter() once, and the home page stays the only visible and
        // current page.
        section->allow = false;
        QTest::mouseClick(ui<QPushButton>(w, "btnCustomers"), Qt::LeftButton);
        QCOMPARE(section->entered, 1);
        QCOMPARE(visibleTabs(ui<QTabWidget>(w, "PageControl1")), QStringList{"tsMain"});
        QCOMPARE(ui<QTabWidget>(w, "PageControl1")->currentWidget(), ui<QWidget>(w, "tsMain"));

        section->allow = true;
        QTest::mouseClick(ui<QPushButton>(w, "btnCustomers"), Qt::LeftButton);
        QCOMPARE(visibleTabs(ui<QTabWidget>(w, "PageControl1")), QStringList{"tsCustomers"});
        QCOMPARE(ui<QTabWidget>(w, "PageControl1")->currentWidget(), ui<QWidget>(w, "tsCustomers"));

        // No key moves from a section to another page: only HOME leaves.
        for (auto key : {QKeyCombination(Qt::ControlModifier, Qt::Key_Tab),
                         QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab)}) {
            // Ctrl+Tab and Ctrl+Shift+Backtab are sent to the tab widget, and each must leave the
            // section's page current.
            QTest::keyClick(ui<QTabWidget>(w, "PageControl1"), key.key(), key.keyboardModifiers());
            QCOMPARE(ui<QTabWidget>(w, "PageControl1")->currentWidget(), ui<QWidget>(w, "tsCustomers"));
        }

        // Emitting the section's home request is the only way back, and it hides the section's
        // page again.
        emit section->homeRequested();
        QCOMPARE(visibleTabs(ui<QTabWidget>(w, "PageControl1")), QStringList{"tsMain"});
        QCOMPARE(ui<QTabWidget>(w, "PageControl1")->currentWidget(), ui<QWidget>(w, "tsMain"));
        // Nor from the home page into a section.
        ui<QPushButton>(w, "btnCustomers")->setFocus();
        // The key is sent both to the focused button and to the tab widget itself, so neither path
        // may open the section.
        QTest::keyClick(ui<QPushButton>(w, "btnCustomers"), Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(ui<QTabWidget>(w, "PageControl1"), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(ui<QTabWidget>(w, "PageControl1")->currentWidget(), ui<QWidget>(w, "tsMain"));
    }

    void sectionsTakePartInStartUpThroughTheirHooks()
    {
        Agency a;
        // The hooks receive names with their employee numbers. " Carl " is trimmed, giving "Carl
        // Brown #3", and Adams sorts before Brown.
        a.exec("INSERT INTO personaldetails (PersonalUnique, Firstname, Surname) VALUES (7, 'Zoe', 'Adams')");
        a.exec("INSERT INTO personaldetails (PersonalUnique, Firstname, Surname) VALUES (3, ' Carl ', 'Brown')");
        QStringList log;
        // The installer takes the place of the standard sections, so only these two exist.
        a.installer = [&log](MainWindow* w, const rw::ProgramParts&) {
            w->addSection(new RecordingSection(placeOf("tsReports", "btnReports", 5, 1, 1), QStringLiteral("A"), &log));
            w->addSection(new RecordingSection(placeOf("tsInvoices", "LMDShapeButton1", 6, 1, 2), QStringLiteral("B"), &log));
        };
        MainWindow* w = a.start();
        QVERIFY(w);
        const QString names = QStringLiteral("names Zoe Adams #7, Carl Brown #3");
        // Each hook runs for every section before the next hook begins, and the sections are
        // visited in the order they were added.
        QCOMPARE(log, (QStringList{"A: choose", "B: choose", "A: " + names, "B: " + names, "A: select", "B: select",
                                   "A: views", "B: views"}));
        QVERIFY(w->showStepsDone());
        // Each brought its page and its home-page button; no page or button stands
        // without a section, so none strands the user on an empty page.
        QVERIFY(ui<QPushButton>(w, "btnReports")->isEnabled() && ui<QPushButton>(w, "LMDShapeButton1")->isEnabled());
        // A page and its button come only from a section, so with no personnel section there is no
        // button. The tab widget holds the home page plus the two added pages, three in all.
        QVERIFY(!w->findChild<QPushButton*>(QStringLiteral("btnPersonnel")));
        QCOMPARE(ui<QTabWidget>(w, "PageControl1")->count(), 3);
    }

    void standardSectionsSitOnTheirPages()
    {
        Agency a;
        MainWindow* w = a.start();
        QVERIFY(w);
        QVERIFY(ui<QPushButton>(w, "btnSchedule")->isEnabled() && ui<QPushButton>(w, "btnReports")->isEnabled());
        QVERIFY(ui<QPushButton>(w, "LMDShapeButton1")->isEnabled());
        // Each standard page holds exactly one section.
        for (QWidget* page : {ui<QWidget>(w, "tsPersonnel"), ui<QWidget>(w, "tsCustomers"), ui<QWidget>(w, "tsSettings"),
                              ui<QWidget>(w, "tsReports"), ui<QWidget>(w, "tsInvoices")})
            QCOMPARE(page->findChildren<rw::Section*>().size(), 1);
        QVERIFY(ui<QPushButton>(w, "btnPersonnel")->isEnabled() && ui<QPushButton>(w, "btnCustomers")->isEnabled() && ui<QPushButton>(w, "btnSettings")->isEnabled());
        QTest::mouseClick(ui<QPushButton>(w, "btnPersonnel"), Qt::LeftButton);
        QCOMPARE(visibleTabs(ui<QTabWidget>(w, "PageControl1")), QStringList{"tsPersonnel"});
        // Asks the personnel section to go home, as its own home control would.
        emit ui<QWidget>(w, "tsPersonnel")->findChild<rw::Section*>()->homeRequested();
        QCOMPARE(visibleTabs(ui<QTabWidget>(w, "PageControl1")), QStringList{"tsMain"});

        // The pages stand in their order whatever the order the sections were added in,
        // and Tab goes through the home page's buttons row by row.
        const auto* pages = ui<QTabWidget>(w, "PageControl1");
        QStringList order;
        for (int i = 0; i < pages->count(); ++i)
            order << pages->widget(i)->objectName();
        QCOMPARE(order, (QStringList{"tsMain", "tsPersonnel", "tsSchedule", "tsCustomers", "tsSettings", "tsReports",
                                     "tsInvoices"}));
        // Once round the focus chain, from the first button.
        QWidget* first = ui<QPushButton>(w, "btnSchedule");
        QWidget* home = ui<QWidget>(w, "tsMain");
        QStringList tabbing{first->objectName()};
        // Walks the focus chain once from the first button and keeps only the push buttons on the
        // home page. The resulting order follows rows, then columns: the settings button at row 1,
        // column 0 comes after the customers button at row 0, column 1.
        for (QWidget* at = first->nextInFocusChain(); at != first; at = at->nextInFocusChain())
            if (qobject_cast<QPushButton*>(at) && home->isAncestorOf(at))
                tabbing << at->objectName();
        QCOMPARE(tabbing, (QStringList{"btnSchedule", "btnCustomers", "btnPersonnel", "btnSettings", "btnReports",
                                       "LMDShapeButton1"}));
    }

    void aboutBoxShowsTheSameEightLinesEachTime()
    {
        Agency a;
        MainWindow* w = a.start();
        QVERIFY(w);
        const QStringList expected{"Rotawell",
                                   " ",
                                   "version: 9.8.7 test",
                                   "running on Not recognized",
                                   "data: " + QDir::toNativeSeparators(rw::Database::filePath(a.folder.data())),
                                   " ",
                                   "please visit www.quillon.example.com",
                                   "for more information or other titles."};
        // Shows the box twice, to prove that its text is rebuilt and not appended. The single-shot
        // call runs inside the box's own loop while trigger() waits, checks that the text is
        // scrolling, and presses close. After the box closes, the scrolling has stopped.
        for (int i = 0; i < 2; ++i) {
            AboutBox* about = a.startup->aboutBox();
            QTimer::singleShot(0, about, [about] {
                QVERIFY(about->aboutText()->isScrolling());
                QTest::mouseClick(about->okButton(), Qt::LeftButton);
            });
            ui<QAction>(w, "About1")->trigger();
            QCOMPARE(a.startup->aboutBox()->aboutText()->lines(), expected);
            QVERIFY(!a.startup->aboutBox()->aboutText()->isScrolling());
            QVERIFY(!a.startup->aboutBox()->isVisible());
        }
        // The box's title, size, button caption and tooltip are compared exactly.
        QCOMPARE(a.startup->aboutBox()->windowTitle(), QStringLiteral("About Rotawell"));
        QCOMPARE(a.startup->aboutBox()->size(), QSize(425, 354));
        QCOMPARE(a.startup->aboutBox()->okButton()->text(), QStringLiteral("&CLOSE"));
        QCOMPARE(a.startup->aboutBox()->okButton()->toolTip(), QStringLiteral("close about box"));
    }

    void aboutBoxVersionFromTheFile_data()
    {
        QTest::addColumn<int>("kind"); // 0 missing, 1 folder, 2 empty
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("missing") << 0 << "1.01.01" << QStringList{kNoConfig};
        QTest::newRow("a folder") << 1 << "1.01.01" << QStringList{kNoConfig};
        QTest::newRow("empty") << 2 << " " << QStringList();
    }
    void aboutBoxVersionFromTheFile()
    {
        QFETCH(int, kind);
        QFETCH(QString, version);
        QFETCH(QStringList, messages);
        Agency a;
        // The configuration file is looked for in the working folder. A folder in its place is
        // treated as a missing file and gives the default version and the message. An empty file
        // gives a single space and no message.
        const QString path = QDir(a.folder.working()).filePath(QStringLiteral("progconf.db"));
        if (kind == 1)
            QVERIFY(QDir().mkpath(path));
        if (kind == 2) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(a.runStartup()); // a missing file is reported, and start-up goes on
        QCOMPARE(a.shown(), messages);
        QCOMPARE(a.startup->aboutBox()->versionLabel()->text(), version);
    }

    void uncaughtErrorsAreShownAndTheLoopGoesOn()
    {
        // The scripted services record the messages shown for errors that escape an event handler.
        rwtest::ScriptedServices services;
        Thrower thrower;
        QEvent e(QEvent::User);
        // sendEvent returns false because the application catches the thrown error and reports it,
        // instead of letting it propagate.
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &e));
        QCOMPARE(services.messages.texts(), QStringList{"database is locked"});
        QCOMPARE(services.messages.shown.first().type, rw::MsgType::Error);
        // A posted event goes through the running loop. A second recorded message shows that the
        // loop survived the first error.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(services.messages.shown.size(), 2);
    }
};

int main(int argc, char** argv)
{
    // The program's own application class is used so that event delivery reports thrown errors as
    // the last test expects. Closing the last window must not quit it, because the tests close
    // windows between cases.
    rw::RotawellApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
