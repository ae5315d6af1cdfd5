#include "platform/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

class TestSingleInstance : public QObject
{
    Q_OBJECT

    // A name no other run uses, so parallel test runs cannot meet.
    static QString freshName()
    {
        return QStringLiteral("RWTEST-") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
    }

    static bool waitForLine(QProcess& p, const QByteArray& line, int timeoutMs = 10000)
    {
        QByteArray seen;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (p.canReadLine() || p.waitForReadyRead(200)) {
                while (p.canReadLine()) {
                    seen = p.readLine().trimmed();
                    if (seen == line)
                        return true;
                }
            }
            if (p.state() == QProcess::NotRunning && !p.canReadLine())
                return false;
        }
        return false;
    }

private slots:
    void secondHolderIsRefusedAndCanAskForTheFront()
    {
        const QString name = freshName();
        rw::SingleInstance first(name);
        QVERIFY(first.acquire());
        QSignalSpy activated(&first, &rw::SingleInstance::activationRequested);

        rw::SingleInstance second(name);
        QVERIFY(!second.acquire());
        QVERIFY(second.requestActivation(2000));
        QVERIFY(activated.wait(3000));

        // Once the first lets go, the lock is free again.
        first.release();
        QVERIFY(second.acquire());
    }

    void acrossProcessesIncludingACrashedOwner()
    {
        const QString name = freshName();
        QProcess owner;
        owner.start(QStringLiteral(HELPER_PATH), {name});
        QVERIFY(waitForLine(owner, "owner"));

        QProcess second;
        second.start(QStringLiteral(HELPER_PATH), {name});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("second"));
        QVERIFY(waitForLine(owner, "activated"));

        // A crash leaves the lock file behind; the next start must still get in.
        const QString lockFile = rw::SingleInstance(name).lockFilePath();
        owner.kill();
        QVERIFY(owner.waitForFinished(5000));
        QVERIFY(QFile::exists(lockFile));

        QProcess next;
        next.start(QStringLiteral(HELPER_PATH), {name});
        QVERIFY(waitForLine(next, "owner"));
        next.kill();
        next.waitForFinished(5000);
        // The killed copy's files stay as a crash leaves them; the test takes them away.
        QFile::remove(lockFile);
        const QDir temp(QDir::tempPath());
        for (const QString& socket : temp.entryList({name + QStringLiteral("*.sock")}, QDir::System))
            QFile::remove(temp.filePath(socket));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
