/*
 * Table-driven checks of how rw::titleCase and rw::upperCase reshape typed text. Each _data method
 * feeds rows of typed and expected strings to its test method. In these cases only ASCII letters
 * change case, and spaces and other characters are kept exactly.
 */
#include "records/NameFormat.h"

#include <QTest>

class TestNameFormat : public QObject
{
    Q_OBJECT
private slots:
    void titleCase_data();
    void titleCase();
    void upperCase_data();
    void upperCase();
};

void TestNameFormat::titleCase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // Letters after the first in a word are lowered, so "mcDONALD" loses its inner capitals.
    QTest::newRow("mixed case") << "mcDONALD" << "Mcdonald";
    QTest::newRow("hyphen and apostrophe do not start a word") << "anne-marie o'brien" << "Anne-marie O'brien";
    QTest::newRow("leading spaces kept") << "  ann" << "  Ann";
    // Both spaces of the double space are kept, and "north" after them is still raised.
    QTest::newRow("every space starts a word") << "14 high STREET  north" << "14 High Street  North";
    QTest::newRow("tab does not start a word") << "ann\tlee" << "Ann\tlee";
    // The digit takes the word start, so the "s" after it stays lowercase.
    QTest::newRow("digit does not start a word") << "1st floor" << "1st Floor";
    QTest::newRow("accented letters left alone") << QString::fromUtf8("émile ÅSA") << QString::fromUtf8("émile Åsa");
    QTest::newRow("only spaces") << "   " << "   ";
    QTest::newRow("empty") << "" << "";
}

void TestNameFormat::titleCase()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(rw::titleCase(typed), expected);
}

void TestNameFormat::upperCase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("post code") << "ab1 2cd" << "AB1 2CD";
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("accented letters left alone") << QString::fromUtf8("é1 ß") << QString::fromUtf8("é1 ß");
}

void TestNameFormat::upperCase()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(rw::upperCase(typed), expected);
}

// No application object is made, because both functions only work on strings.
QTEST_APPLESS_MAIN(TestNameFormat)
#include "tst_nameformat.moc"
