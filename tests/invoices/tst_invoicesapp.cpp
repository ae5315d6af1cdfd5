// The Invoices section in the running program: entered from the home page's button and
// left through HOME, which the new-invoice page withholds; an entry the tables refuse
// keeps the home page.
#include "app/AppFixture.h"
#include "database/DataModule.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using rw::MainWindow;
using rwtest::ui;

class TestInvoicesApp : public QObject
{
    Q_OBJECT
private slots:
    void enteredAndLeft();
    void refusedEntryStaysHome();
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

    QTest::mouseClick(ui<QPushButton>(w, "btnInsertInvoice"), Qt::LeftButton);
    QVERIFY(!ui<QPushButton>(w, "btnInvoicesBack")->isEnabled());
    QTest::mouseClick(ui<QPushButton>(w, "btnCancelAddingInvoice"), Qt::LeftButton);
    QTest::mouseClick(ui<QPushButton>(w, "btnInvoicesBack"), Qt::LeftButton);
    QCOMPARE(main->currentWidget()->objectName(), QStringLiteral("tsMain"));
    QVERIFY(!main->isTabVisible(main->indexOf(ui<QWidget>(w, "tsInvoices"))));
    QVERIFY(!a.startup->parts().data->invoicesTable()->isActive());
    QVERIFY(a.shown().isEmpty());
}

void TestInvoicesApp::refusedEntryStaysHome()
{
    rwtest::RunningAgency a;
    MainWindow* w = a.start();
    QVERIFY(w);
    w->show();
    a.exec(QStringLiteral("DROP TABLE invoices"));
    QTest::mouseClick(ui<QPushButton>(w, "LMDShapeButton1"), Qt::LeftButton);
    QCOMPARE(ui<QTabWidget>(w, "PageControl1")->currentWidget()->objectName(), QStringLiteral("tsMain"));
    QCOMPARE(a.shown().size(), 1);
    QVERIFY2(a.shown().first().contains(QLatin1String("invoices")), qPrintable(a.shown().first()));
}

QTEST_MAIN(TestInvoicesApp)
#include "tst_invoicesapp.moc"
