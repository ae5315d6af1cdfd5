// Rotawell installed: where it finds its own files, which working folder it takes, and
// its command line, the real program run for the latter.
#include "AppFixture.h"
#include "EnvironmentOverride.h"
#include "platform/UserSettings.h"
#include "app/WorkingFolder.h"
#include "database/Database.h"
#include "platform/Installation.h"
#include "support/ScriptedRegistry.h"

#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using rw::MainWindow;
using rwtest::ui;

namespace {

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits. If stat fails, st stays zeroed and 0 is returned.
mode_t modeOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file yields an empty array, so it compares unequal to any expected
    // contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first. A failed QVERIFY returns only from this helper, but QTest
    // still records the failure.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestInstalled : public QObject
{
    Q_OBJECT

  private slots:
    // The installed tree is known by its layout: bin, the library folder, share/rotawell.
    void layoutTellsInstalledFromBuilt()
    {
        QTemporaryDir tree;
        const QString bin = tree.filePath(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(bin));
        // A bare bin folder is not an installed tree: the library folder is bin itself and there
        // is no version file.
        QVERIFY(!rw::installation::isInstalled(bin));
        QCOMPARE(rw::installation::libraryFolder(bin), bin);
        QCOMPARE(rw::installation::installedVersionFile(bin), QString());

        // Only the presence of share/rotawell/progconf.db beside bin matters; its contents are
        // never read here.
        writeFile(tree.filePath(QStringLiteral("usr/share/rotawell/progconf.db")), "version");
        QVERIFY(rw::installation::isInstalled(bin));
        // RW_INSTALL_LIBRARY_DIR is a build-time macro naming the library folder under the prefix.
        QCOMPARE(rw::installation::libraryFolder(bin),
                 tree.filePath(QStringLiteral("usr/" RW_INSTALL_LIBRARY_DIR)));
        QCOMPARE(rw::installation::installedVersionFile(bin),
                 tree.filePath(QStringLiteral("usr/share/rotawell/progconf.db")));
        // This test program is not installed.
        QVERIFY(!rw::installation::isInstalled());
    }

    void workingFolderChoice_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("setting"); // the WorkingFolder value: none, existing, missing
        QTest::addColumn<bool>("currentHoldsData");
        QTest::addColumn<QString>("chosen"); // current, data home, setting, none
        // A program run from the build takes the current folder whatever else holds.
        QTest::newRow("from the build") << false << "none" << false << "current";
        QTest::newRow("installed, empty home") << true << "none" << false << "data home";
        // An installed program started in a folder that already has a database stays there.
        QTest::newRow("installed, started where the data is")
            << true << "none" << true << "current";
        // A WorkingFolder setting that exists wins even over a current folder holding data.
        QTest::newRow("installed, folder chosen") << true << "existing" << true << "setting";
        // A setting naming a folder that does not exist gives no folder and a problem that names
        // it.
        QTest::newRow("installed, chosen folder gone") << true << "missing" << false << "none";
    }
    void workingFolderChoice()
    {
        QFETCH(bool, installed);
        QFETCH(QString, setting);
        QFETCH(bool, currentHoldsData);
        QFETCH(QString, chosen);

        QTemporaryDir home;
        rwtest::EnvironmentOverride env;
        // HOME is redirected and XDG_DATA_HOME removed, so the data home falls back to
        // HOME/.local/share/Rotawell.
        env.set("HOME", home.path());
        env.set("XDG_DATA_HOME", std::nullopt);
        const QString dataHome = home.filePath(QStringLiteral(".local/share/Rotawell"));
        const QString versionFile = home.filePath(QStringLiteral("installed/progconf.db"));
        // The installed version file lies outside every candidate working folder, so a copy in the
        // chosen folder can only come from chooseWorkingFolder.
        writeFile(versionFile, "installed version");

        rwtest::TempAgency current;
        // The current folder holds a database only in the rows that ask for it.
        if (currentHoldsData)
            current.createDatabase();
        const QString previous = QDir::currentPath();
        QDir::setCurrent(current.working());
        rwtest::ScriptedRegistry registry;
        rw::Registry::setService(&registry);
        const QString settingFolder = home.filePath(QStringLiteral("agency"));
        if (setting == QLatin1String("existing"))
            QVERIFY(QDir().mkpath(settingFolder));
        // Both "existing" and "missing" store the folder path in the user's WorkingFolder value;
        // only "existing" creates the folder.
        if (setting != QLatin1String("none"))
            registry.setValue(rw::RegistryRoot::CurrentUser, rw::userSettings::key(),
                              rw::userSettings::workingFolderValue(), settingFolder);

        const rw::WorkingFolderChoice choice =
            rw::chooseWorkingFolder(installed, installed ? versionFile : QString());
        // The registry and current folder are restored before any comparison, because a failing
        // QCOMPARE returns early and would otherwise leave them pointing at local objects.
        rw::Registry::setService(nullptr);
        QDir::setCurrent(previous);

        // For "current" the canonical path is expected, since the temporary folder's path may
        // differ from its resolved form.
        const QString expected = chosen == QLatin1String("current")
                                     ? QDir(current.working()).canonicalPath()
                                 : chosen == QLatin1String("data home") ? dataHome
                                 : chosen == QLatin1String("setting")   ? settingFolder
                                                                        : QString();
        QCOMPARE(choice.folder, expected);
        // The data home is created only when it is the one chosen; in every other row it must not
        // exist.
        QCOMPARE(QFileInfo::exists(dataHome), chosen == QLatin1String("data home"));
        if (expected.isEmpty()) {
            QVERIFY2(choice.problem.contains(settingFolder), qPrintable(choice.problem));
            return;
        }
        QVERIFY(choice.problem.isEmpty());
        const QString version = QDir(expected).filePath(QStringLiteral("progconf.db"));
        // From the build there is no version file to copy, so none may appear.
        if (!installed) {
            QVERIFY(!QFileInfo::exists(version));
            return;
        }
        // The installed version file is the working folder's, the user's alone.
        QCOMPARE(contents(version), QByteArray("installed version"));
        // The copy is readable and writable by its owner only; the data home and its data folder
        // are owner-only folders.
        QCOMPARE(modeOf(version), mode_t(0600));
        if (chosen == QLatin1String("data home")) {
            QCOMPARE(modeOf(dataHome), mode_t(0700));
            QCOMPARE(modeOf(rw::dataFolderOf(dataHome)), mode_t(0700));
        }
    }

    // An upgrade brings a new version file; the working folder's old one is replaced.
    void upgradeReplacesTheVersionFile()
    {
        QTemporaryDir home;
        rwtest::EnvironmentOverride env;
        // With XDG_DATA_HOME set, the working folder is the Rotawell folder directly under it.
        env.set("XDG_DATA_HOME", home.path());
        const QString versionFile = home.filePath(QStringLiteral("installed/progconf.db"));
        writeFile(versionFile, "1.0");
        const QString folder = rw::chooseWorkingFolder(true, versionFile).folder;
        QCOMPARE(folder, home.filePath(QStringLiteral("Rotawell")));
        // The second call finds the same folder and overwrites its old copy with the new version
        // file's contents.
        writeFile(versionFile, "1.1");
        QCOMPARE(rw::chooseWorkingFolder(true, versionFile).folder, folder);
        QCOMPARE(contents(QDir(folder).filePath(QStringLiteral("progconf.db"))), QByteArray("1.1"));
    }

    // The folder made under an empty home is one the program starts on: an empty
    // agency, without a word.
    void startsOnAnEmptyAgencyInTheDataHome()
    {
        QTemporaryDir home;
        rwtest::EnvironmentOverride env;
        env.set("HOME", home.path());
        env.set("XDG_DATA_HOME", std::nullopt);
        // The agency's members are set up in order, so the folder current before it is kept first
        // and restored when it is destroyed, undoing the change of folder below.
        rwtest::RunningAgency a;
        QTemporaryDir installed;
        const QString versionFile = installed.filePath(QStringLiteral("progconf.db"));
        {
            QFile f(versionFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(rw::progconf::encode(1, QStringLiteral("RWL"), QStringLiteral("1.1.0"),
                                         QStringLiteral("release")));
        }
        const rw::WorkingFolderChoice choice = rw::chooseWorkingFolder(true, versionFile);
        QVERIFY(!choice.folder.isEmpty());
        // Start-up reads from the current folder, so it must be the chosen one.
        QVERIFY(QDir::setCurrent(choice.folder));
        // The start-up table check makes every table in the empty data folder.
        rw::Database::createAll(rw::dataFolderOf(choice.folder));
        a.writesLog = true;
        // runStartup and not start(), so the agency's own version file is not written and the copy
        // in the chosen folder is used.
        QVERIFY(a.runStartup());
        a.startup->showMainWindow();
        MainWindow* w = a.startup->mainWindow();
        QVERIFY(w->showStepsDone());
        QCOMPARE(a.shown(), QStringList());
        // The table check ran exactly once, on the chosen folder's data folder.
        QCOMPARE(a.checkedFolders, QStringList{rw::dataFolderOf(choice.folder)});
        QCOMPARE(w->workingFolder(), choice.folder);
        // An empty agency has no resources in the schedule's list.
        QCOMPARE(ui<QComboBox>(rwtest::schedule(w), "ResourceCombo")->count(), 0);
        QCOMPARE(modeOf(rw::Database::filePath(rw::dataFolderOf(choice.folder))), mode_t(0600));
        // Its log lies beside the data, as private.
        const QString log = QDir(choice.folder).filePath(QStringLiteral("rotawell.log"));
        QCOMPARE(modeOf(log), mode_t(0600));
        QVERIFY(contents(log).contains(" info rotawell.app: started, process "));
        // The start-up is destroyed before the chosen folder's database is closed; both happen
        // before the temporary home is removed at the end of the scope.
        a.startup.reset();
        rw::Database::close(rw::dataFolderOf(choice.folder));
    }

    // The real program's command line.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>(
            "output"); // standard output, or error when the exit code is not 0
        // RW_VERSION is a build-time macro; rows whose output ends with a newline must match the
        // output exactly.
        const QString version = QStringLiteral("Rotawell " RW_VERSION "\n");
        QTest::newRow("version") << QStringList{"--version"} << true << 0 << version;
        QTest::newRow("version without a display") << QStringList{"-v"} << false << 0 << version;
        // Qt's own -platform option is accepted beside the program's options.
        QTest::newRow("the windowing system's own options")
            << QStringList{"-platform", "offscreen", "--version"} << true << 0 << version;
        QTest::newRow("help") << QStringList{"--help"} << false << 0 << "--verify-data <folder>";
        QTest::newRow("unknown option")
            << QStringList{"--colour"} << false << 1 << "Unknown option 'colour'.";
        QTest::newRow("stray argument")
            << QStringList{"agency"} << false << 1 << "Unexpected argument: agency";
        // A value-taking option given as the last argument is an error naming that option.
        QTest::newRow("data check without its folder")
            << QStringList{"--verify-data"} << false << 1 << "Missing value after '--verify-data'.";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without display variables the program must still answer these options, as it would
        // without a windowing system.
        if (!display) {
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        program.setProcessEnvironment(env);
        // RW_PROGRAM_PATH names the built program, not this test executable.
        program.start(QStringLiteral(RW_PROGRAM_PATH), arguments);
        QVERIFY(program.waitForFinished(20000));
        // Even a rejected command line ends normally, with exit code 1 and not a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        // Errors are read from standard error and everything else from standard output.
        const QString said = QString::fromLocal8Bit(exitCode == 0 ? program.readAllStandardOutput()
                                                                  : program.readAllStandardError());
        // A trailing newline marks an exact expected output; other rows need only contain the
        // text.
        if (output.endsWith(QLatin1Char('\n')))
            QCOMPARE(said, output);
        else
            QVERIFY2(said.contains(output), qPrintable(said));
    }
};

QTEST_MAIN(TestInstalled)
#include "tst_installed.moc"
