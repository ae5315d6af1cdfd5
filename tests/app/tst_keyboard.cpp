// The program driven from the keyboard alone: no key takes a page control to a page its
// state hides, a stored record changes only through its section's own save, and Escape
// drops nothing that was typed.
#include "AppFixture.h"
#include "customers/CustomerSection.h"
#include "database/DataModule.h"
#include "database/Table.h"
#include "personnel/PersonnelSection.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>

using rw::MainWindow;
using rwtest::ui;

namespace {

rw::Dataset::State stateOf(rw::Dataset* ds) { return ds->state(); }

// Every stored row of a table, as text.
QString storedRows(const rw::Table* table)
{
    // Reads through the table's own connection with plain SQL, so it sees what the database holds
    // and not what the dataset shows. Rows follow rowid order; fields are joined by '|' and rows
    // by newlines.
    QSqlQuery q(table->connection());
    q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table->definition().sqlName()));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keyboardStaysWithinTheStatesPages_data();
    void keyboardStaysWithinTheStatesPages();
    void escapeKeepsWhatWasTyped_data();
    void escapeKeepsWhatWasTyped();

private:
    // Runs a script of clicks on named buttons ("click <name>"), starting on the home page.
    void run(const QString& script);
    std::unique_ptr<rwtest::RunningAgency> m_agency;
    MainWindow* m_window = nullptr;
};

void TestKeyboard::init()
{
    m_agency = std::make_unique<rwtest::RunningAgency>();
    // One row in each table the tested pages show, so each section opens on a record and its edit
    // buttons have something to work on.
    m_agency->exec("INSERT INTO personaldetails (Firstname, Surname, Postcode) VALUES ('Ann', 'Lee', 'AB1 2CD')");
    m_agency->exec("INSERT INTO customer (Firstname, Surname, Postcode, Telephone) VALUES ('Cy', 'Cole', 'CD1', '123')");
    m_agency->exec("INSERT INTO needs (CustomerID) VALUES (1)");
    m_agency->exec("INSERT INTO settings (CompanyName, PricePerHour, StartTime, EndTime) "
                   "VALUES ('Acme', 12.5, '08:00:00', '17:30:00')");
    m_agency->exec("INSERT INTO invoices (InvoiceDateYear, InvoiceDateMonth, InvoiceUniqueCode) VALUES ('2024', '05', 'X1')");
    // start() writes the version file and runs the whole start-up; null when start-up refuses to
    // go on.
    m_window = m_agency->start();
    QVERIFY(m_window);
    m_window->show();
    // Key clicks reach the focus widget only once the window is active.
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestKeyboard::cleanup()
{
    // Resetting the agency destroys the start-up, so the window pointer is cleared and not used
    // afterwards.
    m_window = nullptr;
    m_agency.reset();
}

void TestKeyboard::run(const QString& script)
{
    // Steps are split at ';' with empty parts skipped, so an empty script runs nothing and the
    // test stays on the home page.
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (step.startsWith(u"click ")) {
            auto* b = m_window->findChild<QPushButton*>(step.mid(6));
            QVERIFY2(b, qPrintable(step));
            // Requiring the button to be visible and enabled means the script only takes paths a
            // user could take.
            QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(step));
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            // Any step that is not a click fails the test at once.
            QFAIL(qPrintable(step));
        }
    }
}

// Each row: how to get there, the page control, the pages that state shows (the first
// is the one in front), and the table whose mode must not change.
void TestKeyboard::keyboardStaysWithinTheStatesPages_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("table");
    // An empty script leaves the main window on its home page.
    QTest::newRow("main window, home page") << "" << "PageControl1" << QStringList{"tsMain"} << "TablePersonal";
    QTest::newRow("main window, a section") << "click btnPersonnel" << "PageControl1" << QStringList{"tsPersonnel"}
                                            << "TablePersonal";
    QTest::newRow("personnel, viewing")
        << "click btnPersonnel" << "pcPersonal" << QStringList{"tsPersonalDetails"} << "TablePersonal";
    QTest::newRow("personnel, health notes")
        << "click btnPersonnel;click viewhealth" << "pcPersonal" << QStringList{"tsHealth"} << "TablePersonal";
    QTest::newRow("personnel, inserting") << "click btnPersonnel;click btnPersonalAdd" << "pcPersonal"
                                          << QStringList{"tsAmendPersonal", "tsHealth", "tsComments"} << "TablePersonal";
    QTest::newRow("customers, viewing")
        << "click btnCustomers" << "pcCustomer" << QStringList{"tsCustDetails"} << "TableCustomer";
    QTest::newRow("customers, inserting") << "click btnCustomers;click btnCustInsert" << "pcCustomer"
                                          << QStringList{"tsCustAmend", "tsCustComments", "tsCustNeeds"} << "TableCustomer";
    QTest::newRow("settings, display page")
        << "click btnSettings" << "PageControl4" << QStringList{"tsSettingsDisplay"} << "TableSettings";
    QTest::newRow("invoices, list page")
        << "click LMDShapeButton1" << "PageControl6" << QStringList{"tsInvoice"} << "TableInvoices";
    QTest::newRow("invoices, new invoice") << "click LMDShapeButton1;click btnInsertInvoice" << "PageControl6"
                                           << QStringList{"tsInvoiceNew"} << "TableInvoices";
    QTest::newRow("invoices, edit page") << "click LMDShapeButton1;click btnEditInvoices" << "PageControl6"
                                         << QStringList{"tsInvoiceEdit"} << "TableInvoices";
}

void TestKeyboard::keyboardStaysWithinTheStatesPages()
{
    QFETCH(QString, script);
    QFETCH(QString, control);
    QFETCH(QStringList, pages);
    QFETCH(QString, table);
    run(script);
    auto* tabs = ui<QTabWidget>(m_window, qPrintable(control));
    // The dataset is found by object name among the children of the start-up's data module.
    auto* ds = m_agency->startup->parts().data->findChild<rw::Table*>(table);
    QVERIFY(ds);
    QCOMPARE(tabs->currentWidget()->objectName(), pages.first());
    // The mode and the stored rows are taken before any key is pressed, to compare against after
    // each one.
    const rw::Dataset::State mode = stateOf(ds);
    const QString storedBefore = storedRows(ds);

    // There are three Ctrl+Tab presses for one Ctrl+Shift+Backtab, so a state with three pages is
    // driven past its second page.
    for (auto key : {QKeyCombination(Qt::ControlModifier, Qt::Key_Tab),
                     QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab),
                     QKeyCombination(Qt::ControlModifier, Qt::Key_Tab),
                     QKeyCombination(Qt::ControlModifier, Qt::Key_Tab)}) {
        QTest::keyClick(tabs, key.key(), key.keyboardModifiers());
        QVERIFY2(pages.contains(tabs->currentWidget()->objectName()), qPrintable(tabs->currentWidget()->objectName()));
        // Typing into whatever has focus checks that a keystroke on the newly shown page cannot
        // put the dataset into another mode.
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClicks(focus, QStringLiteral("z"));
        QCOMPARE(stateOf(ds), mode);
    }
    // Nothing reached the stored records behind the section's back.
    QCOMPARE(storedRows(ds), storedBefore);
}

// Each row: how to get to a page where something is typed, the box typed into, the
// table and the mode it must keep.
void TestKeyboard::escapeKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("table");
    QTest::newRow("personnel, editing") << "click btnPersonnel;click btnPersonalEdit" << "DBEdit2" << "TablePersonal";
    QTest::newRow("personnel, inserting") << "click btnPersonnel;click btnPersonalAdd" << "DBEdit2" << "TablePersonal";
    QTest::newRow("customers, editing") << "click btnCustomers;click btnCustEdit" << "dbeCustSurname"
                                        << "TableCustomer";
    QTest::newRow("settings, edit page") << "click btnSettings;click btnEditSettings" << "dbeAgencyName"
                                         << "TableSettings";
}

void TestKeyboard::escapeKeepsWhatWasTyped()
{
    QFETCH(QString, script);
    QFETCH(QString, box);
    QFETCH(QString, table);
    run(script);
    auto* edit = ui<QLineEdit>(m_window, qPrintable(box));
    rw::Dataset* ds = m_agency->startup->parts().data->findChild<rw::Dataset*>(table);
    // Focus is set before typing so the keys go to the box itself.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Xy"));
    const QString typed = edit->text();
    const rw::Dataset::State mode = stateOf(ds);
    // The script must have left the dataset editing or inserting; otherwise Escape would have
    // nothing to keep.
    QVERIFY(mode == rw::Dataset::State::Edit || mode == rw::Dataset::State::Insert);
    // After Escape the typed text stays, the box stays shown and the dataset keeps its mode.
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), typed);
    QVERIFY(edit->isVisible());
    QCOMPARE(stateOf(ds), mode);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
