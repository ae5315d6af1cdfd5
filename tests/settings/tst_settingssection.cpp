// The Settings section driven through its real widgets on a temporary agency: the
// compulsory check, the save question's answers, cancel, leaving and coming back, the
// empty table, the logo and the failures.
#include "TestSupport.h"
#include "database/DataModule.h"
#include "settings/SettingsFormat.h"
#include "settings/SettingsSection.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <memory>

using namespace rw;
using State = Dataset::State;

namespace {

const QString kSaveQuestion = QStringLiteral("Do you want to save the settings?");

// The question every passing compulsory check leads to; the tests compare the shown messages
// against this text, so a change in the section's wording must be made here too.
QImage solidImage(int w, int h, QColor colour)
{
    // A 32-bit RGB image has no alpha, so reading pixel (0,0) back gives exactly the colour filled
    // in; the logo tests tell pictures apart by that single pixel (red fixture logo, blue loaded
    // one, green bad file).
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Each test builds its own fixture: a fresh agency database, a data module on it, and a shown,
// active SettingsSection over them. Members are built in declaration order and destroyed in
// reverse, so the section, declared last, goes first, before the data module and agency it was
// given.
struct Fixture
{
    rwtest::TempAgency agency;
    rwtest::ScriptedServices services;
    DataModule data;
    // Filled in the constructor body before the section is made, because the section is
    // constructed from it.
    SettingsServices context;
    // Held by pointer so it is built only after the table has been filled and the context set.
    std::unique_ptr<SettingsSection> section;

    // withRow: the table holds the agency's one row (Acme, 12.5, 08:00-17:30, a red logo).
    explicit Fixture(bool withRow, bool open = true)
    {
        // The database has to exist before the data module is pointed at its folder and the table
        // opened.
        agency.createDatabase();
        data.setDataFolder(agency.data());
        // With open false the table is left closed; entryRefusedWhenTableCannotEdit relies on this
        // to make enter() fail.
        if (open)
            data.settingsTable()->open();
        if (withRow) {
            Table* t = data.settingsTable();
            // insert() then post() writes the row to the file, so the stored value and the record
            // agree before any test starts.
            t->insert();
            t->setValue(QStringLiteral("CompanyName"), QStringLiteral("Acme Care"));
            t->setValue(QStringLiteral("Address1"), QStringLiteral("1 High Street"));
            t->setValue(QStringLiteral("PricePerHour"), 12.5);
            t->setValue(QStringLiteral("StartTime"), QTime(8, 0));
            t->setValue(QStringLiteral("EndTime"), QTime(17, 30));
            // The 8x8 red logo is what the logo tests read back as red at pixel (0,0) to show the
            // stored picture is still in place.
            t->setValue(QStringLiteral("Logo"), pictureFieldFromImage(solidImage(8, 8, Qt::red)));
            t->post();
        }
        context.data = &data;
        context.workingFolder = agency.working();
        section = std::make_unique<SettingsSection>(context);
        section->resize(689, 530);
        section->show();
        section->activateWindow(); // keyboard shortcuts act only in the active window
        // Only a warning: the run goes on, but the tests that press Return or Escape may then fail
        // on their own checks.
        if (!QTest::qWaitForWindowActive(section.get()))
            qWarning("the section's window did not become active");
    }

    // Searches all descendants of the section by object name; qFatal stops the whole run rather
    // than returning null, so a renamed control fails at once with its name.
    template<class T> T* get(const char* name) const
    {
        T* w = section->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QLineEdit* edit(const char* name) const { return get<QLineEdit>(name); }
    QString shown(const char* name) const { return get<QLabel>(name)->text(); }
    void click(const char* name) const { QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton); }

    // Clears and fills the box through real key events, as a user would, so the section sees the
    // same edits as from the keyboard; select-all plus Backspace empties it first, and an empty
    // text leaves it empty.
    void type(const char* name, const QString& text) const
    {
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // The pickers are set directly, without key events.
    void setHours(QTime start, QTime end) const
    {
        get<QTimeEdit>("workstart")->setTime(start);
        get<QTimeEdit>("workend")->setTime(end);
    }

    QWidget* currentPage() const { return get<QTabWidget>("PageControl4")->currentWidget(); }
    // The section shows one tab at a time: the display page counts only if it is current, tab 0 is
    // visible and tab 1 is hidden.
    bool onDisplayPage() const
    {
        auto* pc = get<QTabWidget>("PageControl4");
        return currentPage() == get<QWidget>("tsSettingsDisplay") && pc->isTabVisible(0) && !pc->isTabVisible(1);
    }
    bool onEditPage() const
    {
        auto* pc = get<QTabWidget>("PageControl4");
        return currentPage() == get<QWidget>("tsEditSettings") && !pc->isTabVisible(0) && pc->isTabVisible(1);
    }

    // What the settings file holds, read past the record model.
    QVariant stored(const QString& column) const
    {
        // Reads through its own query on the agency's connection, so values pending in the table
        // model are not seen; an invalid QVariant (empty string, 0) comes back if the query fails
        // or there is no row. The column is spliced into the SQL text.
        QSqlQuery q(Database::connection(agency.data()));
        if (!q.exec(QStringLiteral("SELECT %1 FROM settings ORDER BY SettingsUnique LIMIT 1").arg(column)) || !q.next())
            return {};
        return q.value(0);
    }
    int rows() const
    {
        QSqlQuery q(Database::connection(agency.data()));
        // Returns -1 when the count cannot be read, so a failure is not mistaken for an empty
        // table.
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM settings")) && q.next() ? q.value(0).toInt() : -1;
    }
    State state() const { return data.settingsTable()->state(); }
};

} // namespace

class TestSettingsSection : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all test functions, so a skip raised here covers the whole class.
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    // Every test starts in en_GB, which the expected "£12.50" and "08:00:00" assume; rows needing
    // another locale set it afterwards, and cleanup() puts back the C locale.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void compulsoryCheck_data();
    void compulsoryCheck();
    void rateText_data();
    void rateText();
    void yesWritesNoKeepsPending();
    void changedOnAnotherDesk_data();
    void changedOnAnotherDesk();
    void untouchedRateKeepsItsPlaces();
    void cancelDropsChanges();
    void emptyTable();
    void homeKeepsPendingChanges();
    void entryRefusedWhenTableCannotEdit();
    void failedSaveKeepsChanges();
    void logo();
    void badLogoFiles_data();
    void badLogoFiles();
    void displayFormats_data();
    void displayFormats();
};

void TestSettingsSection::compulsoryCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    // In the messages the count leads and the noun is singular only for one fault.
    QTest::addColumn<QString>("message"); // empty: the check passes and the question follows

    // Blank name, blank rate and an end before the start give three faults, hence "(3) Errors".
    QTest::newRow("three faults") << "" << "" << QTime(18, 0) << QTime(6, 0)
                                  << "(3) Errors with compulsory field data.";
    QTest::newRow("only the rate") << "Acme" << "" << QTime(9, 0) << QTime(17, 0)
                                   << "(1) Error with compulsory field data.";
    // A name of spaces counts as blank, so with the reversed hours this makes two faults.
    QTest::newRow("blank name and hours reversed") << "   " << "10" << QTime(18, 0) << QTime(6, 0)
                                                   << "(2) Errors with compulsory field data.";
    QTest::newRow("18:00 to 06:00") << "Acme" << "10" << QTime(18, 0) << QTime(6, 0)
                                    << "(1) Error with compulsory field data.";
    // Equal start and end times are not a fault.
    QTest::newRow("09:00 to 09:00 passes") << "Acme" << "10" << QTime(9, 0) << QTime(9, 0) << "";
    QTest::newRow("blank rate of spaces") << "Acme" << "  " << QTime(9, 0) << QTime(17, 0)
                                          << "(1) Error with compulsory field data.";
}

void TestSettingsSection::compulsoryCheck()
{
    QFETCH(QString, name);
    QFETCH(QString, rate);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QString, message);

    // The queued No is used only when the check passes and the question is asked; in the error
    // rows it stays unused.
    Fixture f(true);
    QVERIFY(f.section->enter());
    f.click("btnEditSettings");
    QVERIFY(f.onEditPage());
    f.type("dbeAgencyName", name);
    f.type("dbeHourlyRate", rate);
    f.setHours(start, end);
    f.services.messages.queueAnswer(MsgButton::No);
    f.click("btnSaveSettings");

    if (message.isEmpty()) {
        QCOMPARE(f.services.messages.texts(), QStringList{kSaveQuestion});
        QVERIFY(f.onDisplayPage());
    } else {
        // A failed check shows just the error, never the save question.
        QCOMPARE(f.services.messages.texts(), QStringList{message});
        QCOMPARE(f.services.messages.shown.first().type, MsgType::Error);
        QVERIFY(f.onEditPage());
        // The typed name stays pending; nothing reached the file.
        QCOMPARE(f.state(), State::Edit);
        // Even a blank or spaces-only name stays in the record as typed, waiting to be corrected.
        QCOMPARE(f.data.settingsTable()->field(QStringLiteral("CompanyName")).asString(), name);
    }
    // In every row the file still holds the fixture's values: a No answer and a failed check both
    // write nothing.
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), QStringLiteral("Acme Care"));
    QCOMPARE(f.stored(QStringLiteral("StartTime")).toString(), QStringLiteral("08:00:00"));
}

// A rate that is no amount in the user's locale is refused with its own message, never
// stored as 0; amounts in the locale's own form are stored.
void TestSettingsSection::rateText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    // A negative expected value marks a refused row; accepted rows hold the amount stored.
    QTest::addColumn<double>("expected"); // negative: refused

    QTest::newRow("text") << "en_GB" << "abc" << -1.0;
    QTest::newRow("negative") << "en_GB" << "-5" << -1.0;
    // "12,50" is refused in en_GB while "1,250.00" is accepted, so a comma must sit where the
    // locale groups thousands.
    QTest::newRow("comma in en_GB") << "en_GB" << "12,50" << -1.0;
    QTest::newRow("point in de_DE") << "de_DE" << "12.50" << -1.0;
    QTest::newRow("exponent") << "en_GB" << "1e3" << -1.0;
    QTest::newRow("infinity") << "en_GB" << "inf" << -1.0;
    QTest::newRow("comma in de_DE") << "de_DE" << "12,50" << 12.5;
    // The locale's currency sign in front of the amount is accepted.
    QTest::newRow("pound sign in en_GB") << "en_GB" << QString::fromUtf8("£14.75") << 14.75;
    QTest::newRow("grouped thousands") << "en_GB" << "1,250.00" << 1250.0;
    QTest::newRow("zero") << "en_GB" << "0" << 0.0;
}

void TestSettingsSection::rateText()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    // Set after init() and before the fixture, so the section is built under this locale.
    QLocale::setDefault(QLocale(locale));

    Fixture f(true);
    QVERIFY(f.section->enter());
    f.click("btnEditSettings");
    f.type("dbeHourlyRate", typed);
    // In refused rows this Yes is never used: the rate message comes instead of the save question.
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.click("btnSaveSettings");

    if (expected < 0) {
        // The example in the message is 12.5 with two places in the current locale, "12.50" in
        // en_GB and "12,50" in de_DE, so the expected text follows the row's locale.
        const QString example = QLocale().toString(12.5, 'f', 2);
        QCOMPARE(f.services.messages.texts(),
                 QStringList{QStringLiteral("The client hourly rate must be an amount of 0 or more, such as %1.").arg(example)});
        QVERIFY(f.onEditPage());
        QCOMPARE(f.edit("dbeHourlyRate")->text(), typed); // the typing stays to be corrected
        // The fixture's 12.5 is still what the file holds.
        QCOMPARE(f.stored(QStringLiteral("PricePerHour")).toDouble(), 12.5);
    } else {
        QCOMPARE(f.services.messages.texts(), QStringList{kSaveQuestion});
        QVERIFY(f.onDisplayPage());
        QCOMPARE(f.stored(QStringLiteral("PricePerHour")).toDouble(), expected);
    }
}

void TestSettingsSection::yesWritesNoKeepsPending()
{
    Fixture f(true);
    QVERIFY(f.section->enter());
    f.click("btnEditSettings");
    QCOMPARE(f.get<QTimeEdit>("workstart")->time(), QTime(8, 0));
    QCOMPARE(f.get<QTimeEdit>("workend")->time(), QTime(17, 30));
    f.type("dbeAgencyName", QStringLiteral("Bright Homecare"));
    f.type("dbeHourlyRate", QStringLiteral("15.20"));
    f.setHours(QTime(7, 15), QTime(19, 45));

    // No: back on the display page, which shows the typed values; nothing written.
    f.services.messages.queueAnswer(MsgButton::No);
    f.click("btnSaveSettings");
    QVERIFY(f.onDisplayPage());
    QCOMPARE(f.shown("DBTextAgencyName"), QStringLiteral("Bright Homecare"));
    // The pending rate 15.20 is shown in the en_GB currency form on the display page.
    QCOMPARE(f.shown("DBTextHourlyRate"), QString::fromUtf8("£15.20"));
    // After No the record stays in Edit, holding the typed name and rate unwritten.
    QCOMPARE(f.state(), State::Edit);
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), QStringLiteral("Acme Care"));
    QCOMPARE(f.stored(QStringLiteral("StartTime")).toString(), QStringLiteral("08:00:00"));

    // A later SAVE answered Yes writes them, the pickers' times included.
    f.click("btnEditSettings");
    QCOMPARE(f.get<QTimeEdit>("workstart")->time(), QTime(8, 0)); // unbound: reloaded from the record
    // The times set before the No were not kept, so they are set again here before the save.
    f.setHours(QTime(7, 15), QTime(19, 45));
    f.services.messages.queueAnswer(MsgButton::Yes);
    QTest::keyClick(f.edit("dbeCounty"), Qt::Key_Return); // Return in an entry box is SAVE
    // One question for the earlier No and one for this Yes; no error came between.
    QCOMPARE(f.services.messages.texts().size(), 2);
    QVERIFY(f.onDisplayPage());
    QCOMPARE(f.state(), State::Browse);
    // The save updated the fixture's row and added none.
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), QStringLiteral("Bright Homecare"));
    QCOMPARE(f.stored(QStringLiteral("PricePerHour")).toDouble(), 15.2);
    QCOMPARE(f.stored(QStringLiteral("StartTime")).toString(), QStringLiteral("07:15:00"));
    QCOMPARE(f.stored(QStringLiteral("EndTime")).toString(), QStringLiteral("19:45:00"));
    QCOMPARE(f.shown("DBTextStartTime"), QStringLiteral("07:15:00"));
    // A field the user never touched is kept as it was.
    QCOMPARE(f.stored(QStringLiteral("Address1")).toString(), QStringLiteral("1 High Street"));
}

void TestSettingsSection::untouchedRateKeepsItsPlaces()
{
    // The box shows two places; saving other changes must not round the stored rate.
    Fixture f(true);
    // Gives the stored rate three places, more than the edit box's two-place text can show, before
    // the section is entered.
    f.data.settingsTable()->edit();
    f.data.settingsTable()->setValue(QStringLiteral("PricePerHour"), 12.345);
    f.data.settingsTable()->post();
    QVERIFY(f.section->enter());
    f.click("btnEditSettings");
    f.type("dbeCounty", QStringLiteral("Kent"));
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.click("btnSaveSettings");
    QCOMPARE(f.stored(QStringLiteral("County")).toString(), QStringLiteral("Kent"));
    // The rate is still 12.345, so the save did not write back the rounded text from the box.
    QCOMPARE(f.stored(QStringLiteral("PricePerHour")).toDouble(), 12.345);
}

void TestSettingsSection::cancelDropsChanges()
{
    Fixture f(true);
    QVERIFY(f.section->enter());
    f.click("btnEditSettings");
    f.type("dbeAgencyName", QStringLiteral("Changed"));
    f.type("dbeHourlyRate", QStringLiteral("99"));
    f.setHours(QTime(1, 0), QTime(2, 0));
    f.click("btnSettingsCancel");

    QVERIFY(f.onDisplayPage());
    QCOMPARE(f.state(), State::Browse);
    // CANCEL asks nothing.
    QVERIFY(f.services.messages.shown.isEmpty());
    QCOMPARE(f.shown("DBTextAgencyName"), QStringLiteral("Acme Care"));
    QCOMPARE(f.shown("DBTextHourlyRate"), QString::fromUtf8("£12.50"));
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), QStringLiteral("Acme Care"));

    // EDIT again shows the stored values, not the dropped ones.
    f.click("btnEditSettings");
    QCOMPARE(f.edit("dbeAgencyName")->text(), QStringLiteral("Acme Care"));
    // The edit box shows the plain number, without the currency sign the display page adds.
    QCOMPARE(f.edit("dbeHourlyRate")->text(), QStringLiteral("12.50"));
    QCOMPARE(f.get<QTimeEdit>("workstart")->time(), QTime(8, 0));

    // Escape drops nothing typed: only CANCEL does.
    f.type("dbeAgencyName", QStringLiteral("Again"));
    QTest::keyClick(f.edit("dbeAgencyName"), Qt::Key_Escape);
    // The check uses contains() rather than equality, so it only requires the typed word to have
    // survived the Escape.
    QVERIFY(!f.onDisplayPage());
    QVERIFY(f.edit("dbeAgencyName")->text().contains(QStringLiteral("Again")));
    QCOMPARE(f.state(), State::Edit);
}

void TestSettingsSection::emptyTable()
{
    Fixture f(false);
    QVERIFY(f.section->enter());
    // With no row, entering leaves the table holding a new, unsaved record.
    QCOMPARE(f.state(), State::Insert);
    QVERIFY(f.onDisplayPage());
    f.click("btnEditSettings");
    for (const char* name : {"dbeAgencyName", "dbeCompanyNo", "dbeAddress1", "dbeAddress2", "dbeAddress3", "dbeCounty",
                             "dbePostCode", "dbePhoneNo", "dbeVATReg"})
        QVERIFY2(f.edit(name)->text().isEmpty(), name);
    // With no row, both pickers start at midnight and there is no logo preview.
    QCOMPARE(f.get<QTimeEdit>("workstart")->time(), QTime(0, 0));
    QCOMPARE(f.get<QTimeEdit>("workend")->time(), QTime(0, 0));
    QVERIFY(f.get<QLabel>("companylogo")->pixmap().isNull());

    // CANCEL leaves the table empty.
    f.type("dbeAgencyName", QStringLiteral("New Agency"));
    f.click("btnSettingsCancel");
    // CANCEL discarded the new record: no row was written.
    QCOMPARE(f.rows(), 0);
    QCOMPARE(f.shown("DBTextAgencyName"), QString());

    // Yes creates the one row; a second save changes it and adds none.
    f.click("btnEditSettings");
    // EDIT after the cancel starts a new record again.
    QCOMPARE(f.state(), State::Insert);
    f.type("dbeAgencyName", QStringLiteral("New Agency"));
    f.type("dbeHourlyRate", QStringLiteral("11"));
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.click("btnSaveSettings");
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), QStringLiteral("New Agency"));
    // The untouched pickers' midnight is written as the start time.
    QCOMPARE(f.stored(QStringLiteral("StartTime")).toString(), QStringLiteral("00:00:00"));

    f.click("btnEditSettings");
    f.type("dbeCounty", QStringLiteral("Kent"));
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.click("btnSaveSettings");
    // The second save updated the row it created.
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.stored(QStringLiteral("County")).toString(), QStringLiteral("Kent"));
}

void TestSettingsSection::homeKeepsPendingChanges()
{
    Fixture f(true);
    // The spy is made before enter() so that every emission is counted.
    QSignalSpy home(f.section.get(), &Section::homeRequested);
    QVERIFY(f.section->enter());
    f.click("btnEditSettings");
    f.type("dbeAgencyName", QStringLiteral("Pending Name"));
    f.type("dbeHourlyRate", QStringLiteral("20"));
    f.click("btnSettingsBack");
    // BACK emits homeRequested once, asks nothing and leaves the record in Edit with the typed
    // values.
    QCOMPARE(home.count(), 1);
    QCOMPARE(f.state(), State::Edit);
    QVERIFY(f.services.messages.shown.isEmpty());

    // Entering again neither reloads nor drops the pending values.
    QVERIFY(f.section->enter());
    QVERIFY(f.onDisplayPage()); // whichever page was open when the section was left
    QCOMPARE(f.shown("DBTextAgencyName"), QStringLiteral("Pending Name"));
    QCOMPARE(f.shown("DBTextHourlyRate"), QString::fromUtf8("£20.00"));
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), QStringLiteral("Acme Care"));

    // Another part moving the table to its first row posts them.
    f.data.settingsTable()->first();
    // Moving to the first row wrote the pending name.
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), QStringLiteral("Pending Name"));
}

void TestSettingsSection::entryRefusedWhenTableCannotEdit()
{
    Fixture f(false, /*open=*/false);
    // The table was never opened and holds no row; enter() returns false and shows the error.
    QVERIFY(!f.section->enter());
    QCOMPARE(f.services.messages.texts(), QStringList{QStringLiteral("Error while opening settings table [RWL:L1914]")});
    QCOMPARE(f.services.messages.shown.first().type, MsgType::Error);
}

void TestSettingsSection::failedSaveKeepsChanges()
{
    Fixture f(true);
    // The refusing trigger is switched from insert to update, so the fixture's row stays but a
    // save that updates it is refused. The third argument is the always-true condition, spelled
    // differently depending on rwtest::onServer().
    Database::exec(f.agency.data(),
                   rwtest::refusingTrigger(QStringLiteral("settings_locked"), QStringLiteral("settings"),
                                           rwtest::onServer() ? QStringLiteral("true") : QStringLiteral("1"),
                                           QStringLiteral("settings are locked"))
                       .replace(QStringLiteral("BEFORE INSERT"), QStringLiteral("BEFORE UPDATE")));
    QVERIFY(f.section->enter());
    f.click("btnEditSettings");
    f.type("dbeAgencyName", QStringLiteral("Kept Name"));
    f.setHours(QTime(9, 0), QTime(18, 0));
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.click("btnSaveSettings");

    // The question came, then the save error.
    QCOMPARE(f.services.messages.texts(),
             (QStringList{kSaveQuestion, QStringLiteral("Error while saving settings [RWL:L02005]")}));
    QVERIFY(f.onDisplayPage());
    // After the failed save the section is back on the display page, still in Edit, showing the
    // unsaved values.
    QCOMPARE(f.state(), State::Edit);
    QCOMPARE(f.shown("DBTextAgencyName"), QStringLiteral("Kept Name"));
    // Unlike the No answer, the failed save kept the picker times in the record.
    QCOMPARE(f.shown("DBTextStartTime"), QStringLiteral("09:00:00"));
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), QStringLiteral("Acme Care"));

    // Once the file takes writes again, the kept changes are saved.
    Database::exec(f.agency.data(), rwtest::droppingTrigger(QStringLiteral("settings_locked"), QStringLiteral("settings")));
    f.click("btnEditSettings");
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.click("btnSaveSettings");
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), QStringLiteral("Kept Name"));
    QCOMPARE(f.stored(QStringLiteral("StartTime")).toString(), QStringLiteral("09:00:00"));
}

void TestSettingsSection::logo()
{
    Fixture f(true);
    const QByteArray before = f.stored(QStringLiteral("Logo")).toByteArray();
    // The photos folder is made where the dialog is asked to open, as checked below.
    QDir(f.agency.working()).mkpath(QStringLiteral("photos"));
    const QString png = f.agency.working() + QStringLiteral("/photos/logo.png");
    QVERIFY(solidImage(40, 20, Qt::blue).save(png));

    QVERIFY(f.section->enter());
    f.click("btnEditSettings");

    // A cancelled dialog changes nothing.
    f.click("btnloadlogo");
    // With no file queued the dialog comes back empty, yet the request with its title and folder
    // is still recorded.
    QCOMPARE(f.services.files.requests.size(), 1);
    QCOMPARE(f.services.files.requests.first().title, QStringLiteral("Select a Picture"));
    QCOMPARE(f.services.files.requests.first().directory, photosFolderOf(f.agency.working()));
    QVERIFY(!f.data.settingsTable()->modified());

    // A chosen picture becomes a pending bitmap, shown at once; CANCEL keeps the stored logo.
    f.services.files.queueFile(png);
    f.click("btnloadlogo");
    QVERIFY(f.services.messages.shown.isEmpty());
    const QByteArray pending = f.data.settingsTable()->field(QStringLiteral("Logo")).asBlob();
    // The chosen file is a PNG, but the pending field holds it converted to a bitmap.
    QVERIFY(bmpFromPictureField(pending).has_value());
    QCOMPARE(imageFromPictureField(pending).pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(f.get<QLabel>("companylogo")->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
    f.click("btnSettingsCancel");
    QCOMPARE(f.stored(QStringLiteral("Logo")).toByteArray(), before);
    // After CANCEL the display page again shows the fixture's red logo.
    QCOMPARE(f.get<QLabel>("DBImageLogo")->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));

    // Loaded again and saved with Yes, it is stored in the picture field's form.
    f.click("btnEditSettings");
    f.services.files.queueFile(png);
    f.click("btnloadlogo");
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.click("btnSaveSettings");
    const QByteArray saved = f.stored(QStringLiteral("Logo")).toByteArray();
    // The stored bytes begin with the field's four-byte header, and decoding them gives the PNG's
    // 40x20 size, so the picture was not scaled.
    QVERIFY(saved.startsWith(QByteArray::fromHex("01000001")));
    QCOMPARE(imageFromPictureField(saved).size(), QSize(40, 20));
    QCOMPARE(f.get<QLabel>("DBImageLogo")->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
}

void TestSettingsSection::badLogoFiles_data()
{
    // The block closes the buffer before bmp is used; the first 40 bytes cut the 64x64 bitmap
    // short.
    QTest::addColumn<QByteArray>("content"); // empty: no such file

    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        solidImage(64, 64, Qt::green).save(&buffer, "BMP");
    }
    QTest::newRow("truncated bitmap") << bmp.left(40);
    // Starts with the same two letters as a bitmap but holds text.
    QTest::newRow("not a picture") << QByteArray("BM this is a text file");
    QTest::newRow("missing file") << QByteArray();
}

void TestSettingsSection::badLogoFiles()
{
    QFETCH(QByteArray, content);
    Fixture f(true);
    const QString path = f.agency.working() + QStringLiteral("/bad.bmp");
    // An empty row writes no file, so the queued path does not exist.
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(f.section->enter());
    f.click("btnEditSettings");
    const QByteArray before = f.data.settingsTable()->field(QStringLiteral("Logo")).asBlob();
    f.services.files.queueFile(path);
    f.click("btnloadlogo");

    // All three bad files give the same message, stay on the edit page and leave the field and its
    // red preview unchanged.
    QCOMPARE(f.services.messages.texts(),
             QStringList{QStringLiteral("There was a problem while opening the picture dialog [RWL:L02610]")});
    QVERIFY(f.onEditPage());
    QCOMPARE(f.data.settingsTable()->field(QStringLiteral("Logo")).asBlob(), before);
    QCOMPARE(f.get<QLabel>("companylogo")->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
}

// The display page: money in the locale's currency form, the hours in its long time
// form without a zone.
void TestSettingsSection::displayFormats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    QTest::newRow("en_GB") << "en_GB" << QString::fromUtf8("£12.50") << "08:00:00" << "17:30:00";
    // en_US shows the hours in 12-hour form with AM/PM.
    QTest::newRow("en_US") << "en_US" << "$12.50" << "8:00:00 AM" << "5:30:00 PM";
    // de_DE puts the euro sign after the amount, with a non-breaking space between them.
    QTest::newRow("de_DE") << "de_DE" << QString::fromUtf8("12,50\u00a0€") << "08:00:00" << "17:30:00";
}

void TestSettingsSection::displayFormats()
{
    QFETCH(QString, locale);
    QFETCH(QString, rate);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QLocale::setDefault(QLocale(locale));

    Fixture f(true);
    QVERIFY(f.section->enter());
    QCOMPARE(f.shown("DBTextHourlyRate"), rate);
    QCOMPARE(f.shown("DBTextStartTime"), start);
    QCOMPARE(f.shown("DBTextEndTime"), end);
    f.click("btnEditSettings");
    // The box text is compared with hourlyRateEditText rather than a literal, so it follows the
    // row's locale; parsing it back must give exactly 12.5.
    QCOMPARE(f.edit("dbeHourlyRate")->text(), settings::hourlyRateEditText(12.5));
    QCOMPARE(settings::parseHourlyRate(f.edit("dbeHourlyRate")->text()), std::optional<double>(12.5));
}

// The settings changed on another desk while this one edits them: the save is refused
// and the user's answer decides (Yes keeps mine, No takes theirs, Cancel goes on editing).
void TestSettingsSection::changedOnAnotherDesk_data()
{
    QTest::addColumn<int>("replied");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("stillEditing");
    // The answer is kept as an int and turned back into MsgButton when it is queued.
    QTest::newRow("keep mine") << int(MsgButton::Yes) << "Bright Homecare" << false;
    QTest::newRow("take theirs") << int(MsgButton::No) << "Other Agency" << false;
    // Cancel leaves the other desk's name in the file and the user's typing on the edit page.
    QTest::newRow("go on editing") << int(MsgButton::Cancel) << "Other Agency" << true;
}

void TestSettingsSection::changedOnAnotherDesk()
{
    QFETCH(int, replied);
    QFETCH(QString, stored);
    QFETCH(bool, stillEditing);
    Fixture f(true);
    QVERIFY(f.section->enter());
    f.click("btnEditSettings");
    f.type("dbeAgencyName", QStringLiteral("Bright Homecare"));
    {
        QSqlDatabase other = f.agency.otherConnection(QStringLiteral("otherdesk"));
        QVERIFY(other.open());
        QSqlQuery q(other);
        // Both columns changed on the other desk are listed in this order in the message's detail.
        QVERIFY(rwtest::exec(q, QStringLiteral("UPDATE settings SET CompanyName = 'Other Agency', Address1 = '2 Low Road'")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("otherdesk"));

    // The first answer goes to the save question, the second to the other-desk question.
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.services.messages.queueAnswer(MsgButton(replied));
    f.click("btnSaveSettings");
    // Exactly two messages: the save question and the other-desk question.
    QCOMPARE(f.services.messages.texts().size(), 2);
    const ShownMessage asked = f.services.messages.shown.at(1);
    QCOMPARE(asked.text, QStringLiteral("Another desk changed this record after you opened it. Save your changes over "
                                        "theirs?"));
    QVERIFY2(asked.detail.startsWith(QStringLiteral("Changed on the other desk: CompanyName, Address1.\n")),
             qPrintable(asked.detail));
    QCOMPARE(f.stored(QStringLiteral("CompanyName")).toString(), stored);
    QCOMPARE(f.onEditPage(), stillEditing);
    if (stillEditing) {
        QCOMPARE(f.edit("dbeAgencyName")->text(), QStringLiteral("Bright Homecare"));
        return;
    }
    QCOMPARE(f.shown("DBTextAgencyName"), stored);
    // Keeping mine saves what was on screen: their address is put back too.
    QCOMPARE(f.stored(QStringLiteral("Address1")).toString(),
             replied == int(MsgButton::Yes) ? QStringLiteral("1 High Street") : QStringLiteral("2 Low Road"));
}

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSettingsSection)
#include "tst_settingssection.moc"
