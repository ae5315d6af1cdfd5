// Failures that reach the program's general error display: the engine's, the table
// check's and the printer's are shown with their own text; a programming mistake is
// logged as critical and told as a fault of the program, and ends a test that makes it.
#include "TestSupport.h"
#include "app/Application.h"
#include "database/DbError.h"
#include "dataui/CheckTables.h"
#include "platform/Faults.h"
#include "platform/LogFile.h"
#include "platform/PagedOutput.h"
#include "scheduling/core/Appointment.h"

#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// An object whose event handler throws what it is given.
class Thrower : public QObject
{
public:
    // Set by each test to throw the exception under test; it runs only from event() and only for a
    // User event.
    std::function<void()> toss;
    bool event(QEvent* e) override
    {
        // Only QEvent::User calls toss, so the events Qt sends the object on its own never throw.
        // An exception thrown here leaves event() and reaches the application's notify.
        if (e->type() == QEvent::User)
            toss();
        // Reached only when toss returns without throwing.
        return QObject::event(e);
    }
};

// Prefix put before a LogicError's text in the shown message; it is compared as an exact string,
// so its wording must match the program's word for word.
const QString kFault = QStringLiteral("Rotawell met a fault of its own and did not finish this step: ");

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void failuresOfTheWorldShowTheirText_data();
    void failuresOfTheWorldShowTheirText();
    void aProgrammingMistakeIsLoggedAndToldAsOne();
    void aProgrammingMistakeEndsATest();
};

void TestFaults::failuresOfTheWorldShowTheirText_data()
{
    QTest::addColumn<QString>("kind");
    // Each row names a kind that the toss lambda maps to one exception type.
    QTest::newRow("engine") << "engine";
    QTest::newRow("table check") << "check";
    QTest::newRow("printer") << "printer";
    QTest::newRow("schedule") << "schedule";
}

void TestFaults::failuresOfTheWorldShowTheirText()
{
    QFETCH(QString, kind);
    rwtest::ScriptedServices scripted;
    Thrower thrower;
    // The kind is part of the text so each row's expected message is distinct.
    const QString text = QStringLiteral("database is locked ") + kind;
    thrower.toss = [&] {
        if (kind == QLatin1String("engine"))
            throw rw::DbError(text);
        if (kind == QLatin1String("check"))
            throw rw::CheckTablesError(text);
        if (kind == QLatin1String("printer"))
            throw rw::PrintError(text);
        // Any kind not matched above, here "schedule", throws ScheduleError.
        throw rw::sched::ScheduleError(text);
    };
    QEvent event(QEvent::User);
    // notify must catch the exception and return false instead of letting it escape the event
    // loop.
    QVERIFY(!qApp->notify(&thrower, &event));
    // Exactly one message, whose text is the exception's own, without the kFault prefix.
    QCOMPARE(scripted.messages.texts(), QStringList{text});
    QCOMPARE(scripted.messages.shown.first().type, rw::MsgType::Error);
}

void TestFaults::aProgrammingMistakeIsLoggedAndToldAsOne()
{
    rwtest::ScriptedServices scripted;
    QTemporaryDir dir;
    // The log goes into the temporary folder so its contents can be read back once it is
    // uninstalled.
    QVERIFY(rw::LogFile::install(dir.path()));
    Thrower thrower;
    thrower.toss = [] { throw rw::LogicError(QStringLiteral("Unknown field 'Nmae' of table 'customer'")); };
    QEvent event(QEvent::User);
    // The expected critical message must name notify and the field text; ignoring it keeps the
    // message from failing the test.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("programming mistake caught by .*notify.*Nmae")));
    qApp->notify(&thrower, &event);
    rw::LogFile::uninstall();

    QCOMPARE(scripted.messages.texts(), QStringList{kFault + QStringLiteral("Unknown field 'Nmae' of table 'customer'")});
    // The detail gives the log's path in native separators.
    QCOMPARE(scripted.messages.shown.first().detail,
             QStringLiteral("It is written in the log %1.").arg(QDir::toNativeSeparators(dir.filePath("rotawell.log"))));
    QFile log(dir.filePath(QStringLiteral("rotawell.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(log.readAll());
    // The log line carries the level and the rotawell.app category.
    QVERIFY2(written.contains(QStringLiteral(" critical rotawell.app: programming mistake caught by ")), qPrintable(written));
}

// The tests run with critical messages fatal: a mistake the program reports ends the
// test process instead of passing as a message box.
void TestFaults::aProgrammingMistakeEndsATest()
{
    // Starts this same test executable again; RW_REPORT_A_FAULT makes its main report one fault
    // instead of running the tests.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With QT_FATAL_CRITICALS the critical message that reportFault logs aborts the child.
    env.insert(QStringLiteral("QT_FATAL_CRITICALS"), QStringLiteral("1"));
    env.insert(QStringLiteral("RW_REPORT_A_FAULT"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    // A crash exit shows the abort came from the fatal critical and not from the `return 0` in
    // main.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // The critical message reached standard error before the abort.
    QVERIFY(child.readAllStandardError().contains("Field 'x' is unknown"));
}

int main(int argc, char** argv)
{
    // The application object exists before any test, so qApp is there for the notify calls.
    rw::RotawellApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("RW_REPORT_A_FAULT")) {
        // Scripted services stand in for the message boxes reportFault would otherwise show.
        rwtest::ScriptedServices scripted;
        rw::reportFault(QLoggingCategory("rotawell.test"), rw::LogicError(QStringLiteral("Field 'x' is unknown")));
        return 0; // not reached
    }
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
