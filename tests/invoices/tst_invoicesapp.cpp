// The Invoices section in the running program: entered from the home page's button and
// left through HOME, which the new-invoice page withholds; an entry the tables refuse
// keeps the home page; a month's invoices made there.
#include "app/AppFixture.h"
#include "database/DataModule.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using rw::MainWindow;
using rwtest::ui;

// Each test below builds its own rwtest::RunningAgency, starts the full MainWindow from it and
// drives the window only through clicks on widgets found by object name.
class TestInvoicesApp : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase once before the first test function, so whatever
    // RW_SKIP_WITHOUT_SERVER does here happens before all three tests.
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void enteredAndLeft();
    void refusedEntryStaysHome();
    void monthInvoicedInTheProgram();
};

void TestInvoicesApp::enteredAndLeft()
{
    rwtest::RunningAgency a;
    MainWindow* w = a.start();
    QVERIFY(w);
    w->show();
    auto* main = ui<QTabWidget>(w, "PageControl1");
    QTest::mouseClick(ui<QPushButton>(w, "LMDShapeButton1"), Qt::LeftButton);
    QCOMPARE(main->currentWidget()->objectName(), QStringLiteral("tsInvoices"));
    QVERIFY(a.startup->parts().data->invoicesTable()->isActive());
    QCOMPARE(ui<QPushButton>(w, "btnInvoicesBack")->toolTip(), QStringLiteral("click to close this section"));

    // HOME is disabled while the new-invoice page is shown, so CANCEL must come before the HOME
    // click; otherwise that click would do nothing and tsInvoices would stay current.
    QTest::mouseClick(ui<QPushButton>(w, "btnInsertInvoice"), Qt::LeftButton);
    QVERIFY(!ui<QPushButton>(w, "btnInvoicesBack")->isEnabled());
    QTest::mouseClick(ui<QPushButton>(w, "btnCancelAddingInvoice"), Qt::LeftButton);
    QTest::mouseClick(ui<QPushButton>(w, "btnInvoicesBack"), Qt::LeftButton);
    QCOMPARE(main->currentWidget()->objectName(), QStringLiteral("tsMain"));
    QVERIFY(!main->isTabVisible(main->indexOf(ui<QWidget>(w, "tsInvoices"))));
    QVERIFY(!a.startup->parts().data->invoicesTable()->isActive());
    // The whole round trip, from entering to leaving, must show no message at all.
    QVERIFY(a.shown().isEmpty());
}

void TestInvoicesApp::refusedEntryStaysHome()
{
    rwtest::RunningAgency a;
    MainWindow* w = a.start();
    QVERIFY(w);
    w->show();
    // The table is dropped after start() has succeeded, so only entering the section fails: the
    // home tab stays current and the single message names the missing table.
    a.exec(QStringLiteral("DROP TABLE invoices"));
    QTest::mouseClick(ui<QPushButton>(w, "LMDShapeButton1"), Qt::LeftButton);
    QCOMPARE(ui<QTabWidget>(w, "PageControl1")->currentWidget()->objectName(), QStringLiteral("tsMain"));
    QCOMPARE(a.shown().size(), 1);
    QVERIFY2(a.shown().first().contains(QLatin1String("invoices")), qPrintable(a.shown().first()));
}

void TestInvoicesApp::monthInvoicedInTheProgram()
{
    rwtest::RunningAgency a;
    // All rows are inserted before a.start(), so the program finds them when it starts: one
    // client, numbered 4, with one 40-minute visit by one carer at 20 an hour.
    a.exec(QStringLiteral("INSERT INTO settings (CompanyName, PricePerHour) VALUES ('Kind Hands Care', 20)"));
    a.exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Firstname, Surname) VALUES (4, 'Flo', 'Finch')"));
    a.exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('V1', '2024-06-03', '09:00:00', '2024-06-03', '09:40:00', "
                          "'Flo Finch', 0, 0)"));
    a.exec(QStringLiteral("INSERT INTO appointment VALUES ('V1', 4, 'Flo Finch', 1)"));
    a.exec(QStringLiteral("INSERT INTO GroupLink VALUES ('Ann Lee', 'V1')"));
    MainWindow* w = a.start();
    QVERIFY(w);
    w->show();
    QTest::mouseClick(ui<QPushButton>(w, "LMDShapeButton1"), Qt::LeftButton);
    // EDIT stays disabled while the invoices table has no rows.
    QVERIFY(!ui<QPushButton>(w, "btnEditInvoices")->isEnabled());
    QTest::mouseClick(ui<QPushButton>(w, "btnInsertInvoice"), Qt::LeftButton);
    ui<QComboBox>(w, "cbmonths1")->setCurrentIndex(5);
    ui<QSpinBox>(w, "seYear1")->setValue(2024);
    QTest::mouseClick(ui<QPushButton>(w, "btnSearchInvoices"), Qt::LeftButton);
    // The answer is queued before SAVE is clicked, so the confirmation raised during that click
    // receives Yes.
    a.services.messages.queueAnswer(rw::MsgButton::Yes);
    QTest::mouseClick(ui<QPushButton>(w, "LMDButton4"), Qt::LeftButton);
    QCOMPARE(a.shown(), QStringList{"Make these invoices for JUNE 2024?"});

    QSqlQuery q(rw::Database::connection(a.folder.data()));
    QVERIFY(q.exec(QStringLiteral("SELECT i.InvoiceCustNumber, l.Minutes, l.AmountPence FROM invoices i "
                                  "JOIN invoicelines l ON l.InvoiceUniqueCode = i.InvoiceUniqueCode")) &&
            q.next());
    // 40 / 60 × 2000 pence gives 1333.33, which is stored as the whole number 1333.
    QCOMPARE(q.value(0).toInt(), 4);
    QCOMPARE(q.value(1).toInt(), 40);
    QCOMPARE(q.value(2).toInt(), 1333); // 40 minutes at 20.00 an hour: 13.333...
    // finish() frees the query's result before the window goes back to the same database.
    q.finish();
    QTest::mouseClick(ui<QPushButton>(w, "btnCancelAddingInvoice"), Qt::LeftButton);
    QVERIFY(ui<QPushButton>(w, "btnEditInvoices")->isEnabled());
    const QAbstractItemModel* list = ui<QTableView>(w, "DBGrid1")->model();
    // Columns are counted from the right: the third-last holds the client's name and the
    // second-last the amount, 1333 pence shown as 13.33.
    QCOMPARE(list->index(0, list->columnCount() - 3).data().toString(), QStringLiteral("Flo Finch"));
    QCOMPARE(list->index(0, list->columnCount() - 2).data().toString(), QStringLiteral("13.33"));
}

QTEST_MAIN(TestInvoicesApp)
#include "tst_invoicesapp.moc"
