// The record-page kit's parts that every record section relies on: the date box that
// can keep "no date", and page controls that no key can take to a hidden page.
#include "dataui/Pages.h"
#include "records/DateBox.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace rw;

class TestRecordKit : public QObject
{
    Q_OBJECT
private slots:
    void dateBox_data();
    void dateBox();
    void hiddenPagesCannotBeReached();
};

// Each script starts on a box given `start` (invalid: no date). Steps: "type <text>",
// "key Delete|Backspace|Up", "selectall", "set <yyyy-MM-dd>".
void TestRecordKit::dateBox_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QDate>("result"); // invalid: no date
    QTest::addColumn<QString>("text");
    const QDate today = QDate::currentDate();
    QTest::newRow("no date shows nothing") << QDate() << "" << QDate() << " ";
    QTest::newRow("a date shows as it is") << QDate(1975, 6, 30) << "" << QDate(1975, 6, 30) << "30/06/1975";
    QTest::newRow("typing in an empty box starts from today")
        << QDate() << "type 02" << QDate(today.year(), today.month(), 2) << "";
    QTest::newRow("stepping up in an empty box starts from today") << QDate() << "key Up" << today.addDays(1) << "";
    QTest::newRow("emptying the whole text gives no date") << QDate(1975, 6, 30) << "selectall;key Delete" << QDate()
                                                           << " ";
    QTest::newRow("a date picked") << QDate() << "set 1990-02-03" << QDate(1990, 2, 3) << "03/02/1990";
}

void TestRecordKit::dateBox()
{
    QFETCH(QDate, start);
    QFETCH(QString, script);
    QFETCH(QDate, result);
    QFETCH(QString, text);
    DateBox box;
    box.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    box.setDateOrNull(start);
    box.show();
    box.setFocus();
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (step.startsWith(u"type "))
            QTest::keyClicks(&box, step.mid(5));
        else if (step == u"key Delete")
            QTest::keyClick(&box, Qt::Key_Delete);
        else if (step == u"key Up")
            QTest::keyClick(&box, Qt::Key_Up);
        else if (step == u"selectall")
            box.findChild<QLineEdit*>()->selectAll();
        else if (step.startsWith(u"set "))
            box.setDate(QDate::fromString(step.mid(4), Qt::ISODate));
        else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(box.dateOrNull(), result);
    QCOMPARE(box.isNull(), !result.isValid());
    if (!text.isEmpty())
        QCOMPARE(box.text(), text);
}

void TestRecordKit::hiddenPagesCannotBeReached()
{
    QTabWidget pages;
    QList<QWidget*> page;
    for (int i = 0; i < 4; ++i) {
        page << new QLineEdit;
        pages.addTab(page.last(), QStringLiteral("Page &%1").arg(i));
    }
    pages.show();
    showPages(&pages, page[1], {page[3]});
    QCOMPARE(pages.currentWidget(), page[1]);
    QVERIFY(!pages.isTabVisible(0) && !pages.isTabEnabled(0) && !page[0]->isEnabled());
    QVERIFY(pages.isTabVisible(3) && pages.isTabEnabled(3));
    // Ctrl+Tab and Ctrl+Shift+Tab go only between the pages shown.
    QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages.currentWidget(), page[3]);
    QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages.currentWidget(), page[1]);
    QTest::keyClick(&pages, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pages.currentWidget(), page[3]);
    // Showing a page that was hidden makes it usable again.
    showPages(&pages, page[0]);
    QVERIFY(page[0]->isEnabled());
    QCOMPARE(pages.currentWidget(), page[0]);
    QVERIFY(!pages.isTabEnabled(3));
}

QTEST_MAIN(TestRecordKit)
#include "tst_recordkit.moc"
