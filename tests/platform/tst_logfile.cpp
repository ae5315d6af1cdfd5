// The log: where it is written, who may read it, how it is started anew, and that the
// message boxes it notes leave their texts (which may name a person) out of it.
#include "TestSupport.h"
#include "platform/Log.h"
#include "platform/LogFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ownerOnly(const QString& path)
{
    const QFileDevice::Permissions all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (QFileInfo(path).permissions() & all) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Installs the log in a folder for the length of a test.
struct InstalledLog
{
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("rotawell.log")); }
    explicit InstalledLog(qint64 limit = rw::LogFile::kLimit) { QVERIFY(rw::LogFile::install(dir.path(), limit)); }
    ~InstalledLog() { rw::LogFile::uninstall(); }
};

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT
private slots:
    void linesCarryTimeLevelAndCategory();
    void theLogIsTheOwnersOnly();
    void startedAnewAtItsLimit();
    void aFolderThatCannotBeWritten();
    void messagesShownAreNotedWithoutTheirText();
};

void TestLogFile::linesCarryTimeLevelAndCategory()
{
    InstalledLog log;
    QCOMPARE(rw::LogFile::path(), log.path());
    qCDebug(rw::lcPlatform) << "not written";
    qCInfo(rw::lcPlatform) << "one";
    qCWarning(rw::lcPlatform).noquote() << "two";
    qWarning("three");
    rw::LogFile::uninstall();
    qCWarning(rw::lcPlatform) << "after";
    QVERIFY(rw::LogFile::path().isEmpty());

    const QStringList lines = linesOf(log.path());
    QCOMPARE(lines.size(), 3);
    const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\S* (\w+) ([\w.]+): (.*)$)"));
    const QStringList expected{"info rotawell.platform: one", "warning rotawell.platform: two", "warning default: three"};
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = form.match(lines[i]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
        QCOMPARE(m.captured(1) + QLatin1Char(' ') + m.captured(2) + QStringLiteral(": ") + m.captured(3), expected[i]);
    }
}

// Made owner-only whatever the umask, and an older log readable by others is narrowed.
void TestLogFile::theLogIsTheOwnersOnly()
{
    const mode_t before = umask(022);
    {
        InstalledLog fresh;
        qCInfo(rw::lcPlatform) << "x";
        QVERIFY(ownerOnly(fresh.path()));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rotawell.log"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier\n");
    old.close();
    QVERIFY(old.setPermissions(old.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    QVERIFY(rw::LogFile::install(dir.path()));
    qCInfo(rw::lcPlatform) << "later";
    rw::LogFile::uninstall();
    umask(before);
    QVERIFY(ownerOnly(path));
    const QStringList lines = linesOf(path);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), QStringLiteral("earlier")); // appended to, not replaced
}

// Past its limit the log becomes .1, the older ones move up, the oldest goes: never more
// than the limit in a file, never more than four files, the newest lines in the log.
void TestLogFile::startedAnewAtItsLimit()
{
    InstalledLog log(1000);
    const QString filler(60, QLatin1Char('x'));
    for (int i = 0; i < 100; ++i)
        qCInfo(rw::lcPlatform).noquote() << QStringLiteral("%1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(filler);
    rw::LogFile::uninstall();
    QStringList kept;
    for (const char* suffix : {".3", ".2", ".1", ""}) {
        const QString file = log.path() + QLatin1String(suffix);
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY(QFileInfo(file).size() <= 1000);
        QVERIFY(ownerOnly(file));
        kept << linesOf(file);
    }
    QVERIFY(!QFile::exists(log.path() + QStringLiteral(".4")));
    // What is kept is the last lines written, in order, none lost in between.
    QVERIFY2(kept.last().section(QStringLiteral(": "), 1).startsWith(QStringLiteral("099 ")), qPrintable(kept.last()));
    for (int i = 1; i < kept.size(); ++i) {
        const int a = kept[i - 1].section(QStringLiteral(": "), 1).left(3).toInt();
        const int b = kept[i].section(QStringLiteral(": "), 1).left(3).toInt();
        QCOMPARE(b, a + 1);
    }
}

void TestLogFile::aFolderThatCannotBeWritten()
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    QFile f(notAFolder);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(!rw::LogFile::install(notAFolder));
    QVERIFY(rw::LogFile::path().isEmpty());
    qCWarning(rw::lcPlatform) << "goes to the terminal only";
}

// An error or warning shown is noted by its tag and the place that showed it; its text,
// which may name an employee or a client, is not. Questions and notes are not noted.
void TestLogFile::messagesShownAreNotedWithoutTheirText()
{
    rwtest::ScriptedServices scripted;
    InstalledLog log;
    rw::Messages::error(QStringLiteral("Ann Lee could not be saved [RWL:L01409]"));
    rw::Messages::warning(QStringLiteral("Jo Marsh lives at 1 Mill Lane"));
    rw::Messages::information(QStringLiteral("Ann Lee was saved"));
    rw::Messages::confirm(QStringLiteral("Delete Jo Marsh?"));
    rw::LogFile::uninstall();
    const QStringList lines = linesOf(log.path());
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains(QStringLiteral("rotawell.platform: error shown [RWL:L01409] by ")), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("rotawell.platform: warning shown (untagged) by ")), qPrintable(lines[1]));
    for (const QString& line : lines) {
        QVERIFY2(line.contains(QStringLiteral("messagesShownAreNotedWithoutTheirText")), qPrintable(line));
        for (const char* personal : {"Ann", "Lee", "Jo", "Marsh", "Mill"})
            QVERIFY2(!line.contains(QLatin1String(personal)), qPrintable(line));
    }
}

QTEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
