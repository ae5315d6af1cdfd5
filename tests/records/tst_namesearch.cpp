/*
 * Tests NameSearchDialog against a database created by m_agency, where init fills the personnel
 * and customer tables with a few people each. Each test runs a search through search() or the
 * dialog's own keys and buttons, then checks where the current record of the searched table ended
 * up, reading it back through currentName. The fixture is rebuilt before every test function, so
 * each test starts with freshly filled tables and a new dialog, and cleanup destroys them again.
 * Messages the dialog raises are read back from m_services.
 */
#include "TestSupport.h"
#include "database/DataModule.h"
#include "records/NameSearchDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace rw;

namespace {
// Each call ends with post(), so searches and the record counts checked later see only posted
// rows.
void addPerson(Table* t, const QString& surname, const QString& first)
{
    t->insert();
    t->setValue(QStringLiteral("Surname"), surname);
    t->setValue(QStringLiteral("Firstname"), first);
    t->post();
}

QString currentName(Table* t)
{
    // Joins the two fields with a single space, giving strings such as "Smith John" for the
    // expectations.
    return t->field(QStringLiteral("Surname")).asString() + QLatin1Char(' ') +
           t->field(QStringLiteral("Firstname")).asString();
}
} // namespace

class TestNameSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void init();
    void cleanup();
    void look();
    void nearestKey_data();
    void nearestKey();
    void emptySurnameWarnsAndStays();
    void cancelLeavesTable();
    void textsKeptAcrossTargets();

private:
    void search(const QString& surname, const QString& first);
    std::unique_ptr<rwtest::TempAgency> m_agency;
    std::unique_ptr<rwtest::ScriptedServices> m_services;
    std::unique_ptr<DataModule> m_data;
    std::unique_ptr<NameSearchDialog> m_dialog;
};

void TestNameSearch::init()
{
    m_agency = std::make_unique<rwtest::TempAgency>();
    m_agency->createDatabase();
    m_services = std::make_unique<rwtest::ScriptedServices>();
    m_data = std::make_unique<DataModule>();
    m_data->setDataFolder(m_agency->data());
    m_data->personnelTable()->open();
    m_data->customerTable()->open();
    // Added out of order, so the search order comes from the table and not from insertion:
    // surname, then first name (Adams Ann, Smith Adam, Smith John, Taylor Tom). The two Smiths let
    // a first name choose between equal surnames.
    for (auto [s, f] : {std::pair{"Taylor", "Tom"}, {"Smith", "John"}, {"Adams", "Ann"}, {"Smith", "Adam"}})
        addPerson(m_data->personnelTable(), QString::fromLatin1(s), QString::fromLatin1(f));
    // Smithers also matches "Smi" but is only in the customer table, so landing on it shows which
    // table a search moved.
    for (auto [s, f] : {std::pair{"Brown", "Bea"}, {"Smithers", "Sam"}, {"Young", "Yan"}})
        addPerson(m_data->customerTable(), QString::fromLatin1(s), QString::fromLatin1(f));
    // The dialog is given the data module's pointer, which is why cleanup resets the dialog before
    // m_data.
    m_dialog = std::make_unique<NameSearchDialog>(m_data.get());
}

void TestNameSearch::cleanup()
{
    // Reverse order of creation: the dialog goes before the data module it points into.
    m_dialog.reset();
    m_data.reset();
    m_services.reset();
    m_agency.reset();
}

void TestNameSearch::search(const QString& surname, const QString& first)
{
    // Shown first, so a later isVisible() check tells whether the click closed the dialog.
    m_dialog->show();
    m_dialog->surnameEdit()->setText(surname);
    m_dialog->firstNameEdit()->setText(first);
    QTest::mouseClick(m_dialog->okButton(), Qt::LeftButton);
}

void TestNameSearch::look()
{
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Name Search"));
    QVERIFY(m_dialog->okButton()->isDefault());
    QCOMPARE(m_dialog->okButton()->text(), QStringLiteral("&OK"));
    QCOMPARE(m_dialog->cancelButton()->text(), QStringLiteral("&Cancel"));
    QCOMPARE(m_dialog->firstNameEdit()->toolTip(), QStringLiteral("enter a first name"));
    QCOMPARE(m_dialog->surnameEdit()->toolTip(), QStringLiteral("enter a surname"));
    QCOMPARE(m_dialog->okButton()->toolTip(), QStringLiteral("search now"));
    QCOMPARE(m_dialog->cancelButton()->toolTip(), QStringLiteral("cancel search"));
    QVERIFY(!m_dialog->searchPersonnelCheck()->isVisible());
    // Focus starts on the first name field, yet a Return there still searches with the surname set
    // below.
    QCOMPARE(m_dialog->focusWidget(), m_dialog->firstNameEdit());
    QVERIFY(!(m_dialog->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(m_dialog->windowFlags() & Qt::WindowStaysOnTopHint);

    // Enter searches, Escape cancels.
    m_dialog->surnameEdit()->setText(QStringLiteral("Taylor"));
    QTest::keyClick(m_dialog->firstNameEdit(), Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    // Surname "Taylor" with no first name lands on the only Taylor.
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(currentName(m_data->personnelTable()), QStringLiteral("Taylor Tom"));
    m_dialog->show();
    QTest::keyClick(m_dialog->firstNameEdit(), Qt::Key_Escape);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
}

void TestNameSearch::nearestKey_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("found");
    // A partial surname goes to its first match whatever the first name is, while a full surname
    // lets the first name choose among its matches or step past all of them.
    QTest::newRow("partial surname ignores first name") << "Smi" << "Zed" << "Smith Adam";
    QTest::newRow("full surname, first name decides") << "Smith" << "J" << "Smith John";
    QTest::newRow("first name after all Smiths") << "Smith" << "Z" << "Taylor Tom";
    QTest::newRow("past the end gives the last") << "Zz" << "" << "Taylor Tom";
    QTest::newRow("case does not matter") << "SMI" << "" << "Smith Adam";
    QTest::newRow("lower case full name") << "smith" << "john" << "Smith John";
    QTest::newRow("empty first name") << "Smith" << "" << "Smith Adam";
    // Spaces are searched as text rather than rejected as an empty surname, and they land on the
    // first record.
    QTest::newRow("spaces-only surname searches") << "   " << "" << "Adams Ann";
    // Quotes and dashes are matched as plain text: no message is raised and the row count stays
    // four, as nearestKey checks.
    QTest::newRow("quote text is only text") << "' or 1=1 --" << "" << "Adams Ann";
}

void TestNameSearch::nearestKey()
{
    QFETCH(QString, surname);
    QFETCH(QString, first);
    QFETCH(QString, found);
    // Starting on the last record, Taylor Tom, makes every row that expects another name prove the
    // cursor moved.
    m_data->personnelTable()->last();
    search(surname, first);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(currentName(m_data->personnelTable()), found);
    QVERIFY(m_services->messages.shown.isEmpty());
    // A search only moves the cursor and never adds, drops or filters rows.
    QCOMPARE(m_data->personnelTable()->recordCount(), 4);
}

void TestNameSearch::emptySurnameWarnsAndStays()
{
    m_data->personnelTable()->first();
    // Tom alone would match Taylor Tom, so a table that stays on Adams Ann shows that no search
    // ran.
    search(QString(), QStringLiteral("Tom"));
    QCOMPARE(m_services->messages.texts(), QStringList{QStringLiteral("Please enter a surname or part thereof")});
    QCOMPARE(m_services->messages.shown.first().type, MsgType::Warning);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->focusWidget(), m_dialog->surnameEdit());
    QCOMPARE(currentName(m_data->personnelTable()), QStringLiteral("Adams Ann"));
}

void TestNameSearch::cancelLeavesTable()
{
    m_data->personnelTable()->first();
    // The cursor is now on Smith Adam, so a cancel that still searched for the typed "Taylor"
    // would show up.
    m_data->personnelTable()->next();
    m_dialog->show();
    m_dialog->surnameEdit()->setText(QStringLiteral("Taylor"));
    QTest::mouseClick(m_dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(currentName(m_data->personnelTable()), QStringLiteral("Smith Adam"));
}

void TestNameSearch::textsKeptAcrossTargets()
{
    m_data->personnelTable()->first();
    m_data->customerTable()->first();
    // Checked means the personnel table is the one searched.
    m_dialog->searchPersonnelCheck()->setChecked(true);
    // A partial surname ignores "Jo", giving Smith Adam rather than Smith John.
    search(QStringLiteral("Smi"), QStringLiteral("Jo"));
    QCOMPARE(currentName(m_data->personnelTable()), QStringLiteral("Smith Adam"));

    // The client search opens on the same texts and moves only the customer table.
    m_dialog->searchPersonnelCheck()->setChecked(false);
    m_dialog->show();
    QCOMPARE(m_dialog->surnameEdit()->text(), QStringLiteral("Smi"));
    QCOMPARE(m_dialog->firstNameEdit()->text(), QStringLiteral("Jo"));
    QTest::mouseClick(m_dialog->okButton(), Qt::LeftButton);
    // Customers sort Brown, Smithers, Young, so "Smi" lands on Smithers Sam.
    QCOMPARE(currentName(m_data->customerTable()), QStringLiteral("Smithers Sam"));
    QCOMPARE(currentName(m_data->personnelTable()), QStringLiteral("Smith Adam"));
}

QTEST_MAIN(TestNameSearch)
#include "tst_namesearch.moc"
