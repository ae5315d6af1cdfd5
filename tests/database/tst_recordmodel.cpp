#include "TestSupport.h"
#include "database/RTData.h"
#include "database/Table.h"

#include <QTest>

using namespace rw;

class TestRecordModel : public QObject
{
    Q_OBJECT
private slots:
    void smoke();
};

void TestRecordModel::smoke()
{
    rwtest::TempAgency agency;
    agency.createDatabase();
    Table t;
    t.setTableName(QStringLiteral("PersonalDetails.db"));
    t.setIndexName(QStringLiteral("surnamefirstname"));
    t.setDatabaseName(agency.data());
    t.open();
    QVERIFY(t.isEmpty());
    t.insert();
    t.setValue(QStringLiteral("Firstname"), QStringLiteral("Ann"));
    t.setValue(QStringLiteral("Surname"), QStringLiteral("Lee"));
    t.post();
    QCOMPARE(t.recordCount(), 1);
    QVERIFY(t.field(QStringLiteral("PersonalUnique")).asInteger() > 0);
}

QTEST_MAIN(TestRecordModel)
#include "tst_recordmodel.moc"
