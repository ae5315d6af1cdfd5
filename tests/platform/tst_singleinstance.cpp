#include "EnvironmentOverride.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name no other run uses, so parallel test runs cannot meet.
QString freshName()
{
    return QStringLiteral("RWTEST-") +
           QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

bool waitForLine(QProcess& p, const QByteArray& line, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (p.canReadLine() || p.waitForReadyRead(200)) {
            while (p.canReadLine())
                if (p.readLine().trimmed() == line)
                    return true;
        }
        if (p.state() == QProcess::NotRunning && !p.canReadLine())
            return false;
    }
    return false;
}

void makeFolder(const QString& path, mode_t mode)
{
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// A lock file as another computer's copy writes it: process id, program, host.
void writeForeignLock(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("4242\nrotawell\nfaraway-pc\n");
}

// Another account of this computer. Only root can make files in its name or run
// programs as it.
struct OtherAccount
{
    uid_t uid = 0;
    gid_t gid = 0;

    static std::optional<OtherAccount> nobody()
    {
        if (::geteuid() != 0)
            return std::nullopt;
        const passwd* pw = ::getpwnam("nobody");
        if (!pw)
            return std::nullopt;
        return OtherAccount{pw->pw_uid, pw->pw_gid};
    }
    bool give(const QString& path) const
    {
        return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
    }
};

// The lock helper run as another account, in that account's own runtime folder, in a
// folder the account can reach wherever the build lies.
struct TheirCopy
{
    QTemporaryDir base;
    QString runtime = base.filePath(QStringLiteral("their-run"));
    QProcess process;

    void start(const OtherAccount& account, const QString& name)
    {
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString program = base.filePath(QStringLiteral("singleinstance_helper"));
        QVERIFY(QFile::copy(QStringLiteral(HELPER_PATH), program));
        QCOMPARE(::chmod(QFile::encodeName(program).constData(), 0755), 0);
        makeFolder(runtime, 0700);
        QVERIFY(account.give(runtime));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), runtime);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(account.uid),
                       QStringLiteral("--regid=%1").arg(account.gid),
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), program, name});
        QVERIFY2(waitForLine(process, "owner"), process.readAllStandardError().constData());
    }
    ~TheirCopy()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime; // this user's runtime folder for the test run (0700)
    rwtest::EnvironmentOverride m_environment;

  private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        m_environment.set("XDG_RUNTIME_DIR", m_runtime.path());
    }

    void secondHolderIsRefusedAndCanAskForTheFront()
    {
        const QString name = freshName();
        rw::SingleInstance first(name);
        QVERIFY(first.acquire());
        QSignalSpy activated(&first, &rw::SingleInstance::activationRequested);

        rw::SingleInstance second(name);
        QVERIFY(!second.acquire());
        QVERIFY(second.folderProblem().isEmpty());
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
        const rw::SingleInstance places(name);
        owner.kill();
        QVERIFY(owner.waitForFinished(5000));
        QVERIFY(QFile::exists(places.lockFilePath()));

        QProcess next;
        next.start(QStringLiteral(HELPER_PATH), {name});
        QVERIFY(waitForLine(next, "owner"));
        next.kill();
        next.waitForFinished(5000);
        // The killed copy's files stay as a crash leaves them; the test takes them away.
        QFile::remove(places.lockFilePath());
        QFile::remove(places.serverPath());
    }

    // The lock's folder: the runtime folder when it is this user's alone, else a folder
    // of the user's own made owner-only; one that another account owns or may write
    // to is never used.
    void lockFolderIsOnlyThisUsersToWrite_data()
    {
        QTest::addColumn<QString>("runtime");  // none, own, writable, foreign
        QTest::addColumn<QString>("fallback"); // missing, writable, foreign
        QTest::addColumn<QString>("chosen");   // runtime, fallback, none
        QTest::addColumn<QString>("problem");
        QTest::newRow("own runtime folder") << "own"
                                            << "missing"
                                            << "runtime"
                                            << "";
        QTest::newRow("no runtime folder") << "none"
                                           << "missing"
                                           << "fallback"
                                           << "";
        QTest::newRow("runtime folder others may write to") << "writable"
                                                            << "missing"
                                                            << "fallback"
                                                            << "";
        QTest::newRow("runtime folder of another account") << "foreign"
                                                           << "missing"
                                                           << "fallback"
                                                           << "";
        QTest::newRow("own folder others may write to") << "none"
                                                        << "writable"
                                                        << "none"
                                                        << "Other accounts may write to";
        QTest::newRow("own folder of another account") << "writable"
                                                       << "foreign"
                                                       << "none"
                                                       << "belongs to another account";
    }
    void lockFolderIsOnlyThisUsersToWrite()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, fallback);
        QFETCH(QString, chosen);
        QFETCH(QString, problem);
        const auto other = OtherAccount::nobody();
        if ((runtime == QLatin1String("foreign") || fallback == QLatin1String("foreign")) && !other)
            QSKIP("Only root can leave files in another account's name.");

        QTemporaryDir base;
        const QString runtimeFolder = base.filePath(QStringLiteral("run"));
        const QString cache = base.filePath(QStringLiteral("cache"));
        const QString own = QDir(cache).filePath(QStringLiteral("Rotawell"));
        rwtest::EnvironmentOverride env;
        env.set("XDG_RUNTIME_DIR",
                runtime == QLatin1String("none") ? std::nullopt : std::optional(runtimeFolder));
        env.set("XDG_CACHE_HOME", cache);
        if (runtime != QLatin1String("none"))
            makeFolder(runtimeFolder, runtime == QLatin1String("writable") ? 0777 : 0700);
        if (runtime == QLatin1String("foreign"))
            QVERIFY(other->give(runtimeFolder));
        if (fallback != QLatin1String("missing"))
            makeFolder(own, fallback == QLatin1String("writable") ? 0777 : 0700);
        if (fallback == QLatin1String("foreign"))
            QVERIFY(other->give(own));

        QString found;
        const QString folder = rw::SingleInstance::lockFolder(&found);
        rw::SingleInstance lock(freshName());
        if (chosen == QLatin1String("none")) {
            QCOMPARE(folder, QString());
            QVERIFY2(found.contains(problem) && found.contains(own), qPrintable(found));
            QVERIFY(!lock.acquire());
            QCOMPARE(lock.folderProblem(), found);
            QVERIFY(!lock.requestActivation(100));
            return;
        }
        QCOMPARE(folder, chosen == QLatin1String("runtime") ? runtimeFolder : own);
        if (chosen == QLatin1String("fallback"))
            QCOMPARE(modeOf(own), mode_t(0700));
        QVERIFY(lock.acquire());
        QCOMPARE(QFileInfo(lock.lockFilePath()).path(), folder);
        QCOMPARE(QFileInfo(lock.serverPath()).path(), folder);
    }

    // Another account leaves a lock file where this user's lock used to be, and runs
    // its own copy in a runtime folder this user's environment points at: this user's
    // copy still starts, and the other account's copy is neither turned away nor asked.
    void anotherAccountsFilesDoNotTurnThisUserAway()
    {
        const auto other = OtherAccount::nobody();
        if (!other)
            QSKIP("Only root can leave files and run programs in another account's name.");
        const QString name = freshName();
        const QString oldLock =
            QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2.lock").arg(name).arg(::getuid()));
        const auto removeOldLock = qScopeGuard([&] { QFile::remove(oldLock); });
        writeForeignLock(oldLock);
        QVERIFY(other->give(oldLock));
        TheirCopy theirs;
        theirs.start(*other, name);
        if (QTest::currentTestFailed())
            return;

        rwtest::EnvironmentOverride env;
        env.set("XDG_RUNTIME_DIR", theirs.runtime);
        env.set("XDG_CACHE_HOME", theirs.base.filePath(QStringLiteral("our-cache")));
        rw::SingleInstance ours(name);
        QVERIFY(ours.acquire());
        QVERIFY(!ours.lockFilePath().startsWith(theirs.runtime));
        QSignalSpy activated(&ours, &rw::SingleInstance::activationRequested);
        rw::SingleInstance second(name);
        QVERIFY(!second.acquire());
        QVERIFY(second.requestActivation(2000));
        QVERIFY(activated.wait(3000));
        QVERIFY(!waitForLine(theirs.process, "activated", 500));
    }

    // The lock file in this user's own folder names another computer, and its socket is
    // listened on by another account's process: the second copy does not send that
    // process its request and can say what holds the lock.
    void aListenerOfAnotherAccountIsNotAsked()
    {
        const auto other = OtherAccount::nobody();
        if (!other)
            QSKIP("Only root can leave files and run programs in another account's name.");
        const QString name = freshName();
        TheirCopy theirs;
        theirs.start(*other, name);
        if (QTest::currentTestFailed())
            return;

        const rw::SingleInstance places(name);
        const auto removeTheirFiles = qScopeGuard([&] {
            QFile::remove(places.lockFilePath());
            QFile::remove(places.serverPath());
        });
        writeForeignLock(places.lockFilePath());
        QVERIFY(other->give(places.lockFilePath()));
        const QString theirSocket =
            QDir(theirs.runtime).filePath(QFileInfo(places.serverPath()).fileName());
        QVERIFY(QFile::exists(theirSocket));
        QVERIFY(QFile::rename(theirSocket, places.serverPath()));

        rw::SingleInstance second(name);
        QVERIFY(!second.acquire());
        QVERIFY(second.folderProblem().isEmpty());
        QVERIFY(!second.requestActivation(1000));
        QVERIFY(!waitForLine(theirs.process, "activated", 500));
        const auto holder = second.holder();
        QVERIFY(holder);
        QCOMPARE(holder->processId, qint64(4242));
        QCOMPARE(holder->program, QStringLiteral("rotawell"));
        QCOMPARE(holder->host, QStringLiteral("faraway-pc"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
