#include "datafile/DataFileMenu.h"

#include "database/Database.h"
#include "database/Dataset.h"
#include "database/DbError.h"
#include "database/Shared.h"
#include "datafile/ParadoxImportSteps.h"
#include "datafile/core/DataBackups.h"
#include "datafile/core/Log.h"
#include "datafile/core/ServerDump.h"
#include "dataui/BusyWork.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "platform/Registry.h"
#include "platform/UserSettings.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QThread>

namespace rw {

namespace {
QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

QString unchanged() { return QObject::tr("Rotawell's data is as it was."); }

// What a server's client program wrote goes below the message, for whoever looks into it.
QString unchangedWith(const DbError& e)
{
    const auto* tool = dynamic_cast<const ServerToolError*>(&e);
    return tool && !tool->details().isEmpty() ? unchanged() + QStringLiteral("\n\n") + tool->details() : unchanged();
}

} // namespace

DataFileMenu::DataFileMenu(const Context& context, QMenu* file, QAction* before, QObject* parent)
    : QObject(parent), m_context(context)
{
    m_importAction = new QAction(tr("Import Paradox Data…"), file);
    m_importAction->setObjectName(QStringLiteral("ImportParadoxData1"));
    m_backUpAction = new QAction(tr("Back Up Data…"), file);
    m_backUpAction->setObjectName(QStringLiteral("BackUpData1"));
    m_restoreAction = new QAction(tr("Restore Data…"), file);
    m_restoreAction->setObjectName(QStringLiteral("RestoreData1"));
    file->insertAction(before, m_importAction);
    file->insertSeparator(before);
    file->insertAction(before, m_backUpAction);
    file->insertAction(before, m_restoreAction);
    file->insertSeparator(before);
    connect(m_importAction, &QAction::triggered, this, &DataFileMenu::onImportParadoxDataClicked);
    connect(m_backUpAction, &QAction::triggered, this, &DataFileMenu::onBackUpDataClicked);
    connect(m_restoreAction, &QAction::triggered, this, &DataFileMenu::onRestoreDataClicked);
}

DataFileMenu::~DataFileMenu() { waitForDailyBackup(); }

QString DataFileMenu::dataFolder() const { return dataFolderOf(m_context.workingFolder); }

void DataFileMenu::setHomeShown(bool home)
{
    m_home = home;
    m_importAction->setEnabled(home);
}

// ---- the Paradox import ---------------------------------------------------------------

void DataFileMenu::onImportParadoxDataClicked()
{
    if (!m_home)
        return;
    // The day's backup reads the data file; the import's own backup and writes come after it.
    waitForDailyBackup();
    if (!paradox::ParadoxImportSteps(m_context.window, dataFolder(), m_context.workingFolder).run())
        return;
    qCInfo(lcDataFile) << "Paradox tables imported";
    // Everything this run has read is of the data as it was.
    emit imported();
}

// ---- backups ----------------------------------------------------------------------------

// The folder last written to, while it exists; else the automatic backups' folder, or
// the working folder before there is one.
QString DataFileMenu::backupFolder() const
{
    const std::optional<QString> chosen =
        Registry::readString(RegistryRoot::CurrentUser, userSettings::key(), userSettings::backupFolderValue(), -1);
    if (chosen && !chosen->isEmpty() && QFileInfo(*chosen).isDir())
        return *chosen;
    const QString automatic = backupsFolderOf(m_context.workingFolder);
    return QFileInfo(automatic).isDir() ? automatic : m_context.workingFolder;
}

void DataFileMenu::onBackUpDataClicked()
{
    const QString folder =
        FileDialogs::getExistingDirectory(m_context.window, {tr("Back Up Data"), backupFolder(), QString(), QString()});
    if (folder.isEmpty())
        return;
    QString written;
    try {
        const QString data = dataFolder();
        const QDateTime now = QDateTime::currentDateTime();
        runWhileWaiting(m_context.window, tr("Backing up Rotawell's data…"),
                        [&] { written = backUpData(data, folder, now); });
    } catch (const DbError& e) {
        Messages::error(tr("The backup could not be written: %1").arg(e.text()), unchangedWith(e));
        return;
    }
    qCInfo(lcDataFile) << "backup written";
    QString said = tr("Rotawell's data was backed up to %1.").arg(shownPath(written));
    // The backup stands; only the folder offered next time is not kept.
    if (!Registry::writeString(RegistryRoot::CurrentUser, userSettings::key(), userSettings::backupFolderValue(), folder)) {
        qCWarning(lcDataFile) << "the backup folder could not be remembered";
        said += QLatin1Char('\n') + tr("Rotawell could not remember this folder for the next backup.");
    }
    Messages::information(said);
}

// A backup replaces the data from the home page only: the section shown is left first, so
// that none is in the middle of a change that closing its tables would leave half done.
void DataFileMenu::onRestoreDataClicked()
{
    if (m_context.leaveSection && !m_context.leaveSection())
        return;
    const bool server = Database::onServer(dataFolder());
    const QString file = FileDialogs::getOpenFileName(
        m_context.window, {tr("Restore Data"), backupFolder(),
                           server ? tr("Rotawell server backups (*.pgdump);;All files (*)")
                                  : tr("Rotawell backups (*.sqlite.zst *.sqlite);;All files (*)"),
                           QString()});
    if (file.isEmpty())
        return;
    std::unique_ptr<DataRestore> restore;
    try {
        const QString data = dataFolder();
        // The day's backup reads the data file; it ends before the file can be replaced.
        waitForDailyBackup();
        runWhileWaiting(m_context.window, tr("Checking the backup…"),
                        [&] { restore = std::make_unique<DataRestore>(data, file); });
    } catch (const DbError& e) {
        Messages::error(tr("The data could not be restored: %1").arg(e.text()), unchangedWith(e));
        return;
    }
    if (!restore->problems().isEmpty()) {
        qCWarning(lcDataFile).noquote() << "a backup to restore was refused:" << restore->problems().first();
        // The engine's own words go in the details, for whoever looks into the file.
        const QString found = restore->problems().mid(0, 5).join(QLatin1Char('\n'));
        if (restore->damaged())
            Messages::error(tr("The backup %1 is damaged and cannot be used, so it was not restored. Rotawell's data "
                               "is as it was.")
                                .arg(shownPath(file)),
                            found);
        else if (server)
            Messages::error(tr("%1 is not a whole backup of Rotawell's data on a server, so it was not restored. "
                               "Rotawell's data is as it was.")
                                .arg(shownPath(file)),
                            found);
        else
            Messages::error(tr("%1 is not a whole Rotawell data file, so it was not restored.").arg(shownPath(file)),
                            found);
        return;
    }
    const QString question =
        tr("Replace all of Rotawell's data with the backup %1?").arg(shownPath(file)) + QLatin1Char('\n') +
        tr("The data as it is now will be kept as %1, and changes not yet saved will be lost.")
            .arg(shownPath(restore->keptPath()));
    if (!Messages::confirm(question, MsgButton::No))
        return;

    // Changed appointments are saved into the file being replaced, which is kept.
    try {
        if (m_context.saveHeldChanges)
            m_context.saveHeldChanges();
    } catch (const DbError& e) {
        Messages::error(tr("The data could not be restored: %1").arg(e.text()), unchanged());
        return;
    }
    QString failure, failureDetails;
    QStringList reopenErrors;
    {
        const WaitCursor waiting;
        // Every table and query of the program is closed around the change, and opened
        // again on what is there, whatever happened.
        DatasetsClosed closed(dataFolder());
        try {
            // On a server the client programs keep the data as it is and load the backup,
            // which takes a while for a large agency: the window keeps painting meanwhile.
            restore->install([this](const std::function<void()>& work) {
                runWhileWaiting(m_context.window, tr("Restoring Rotawell's data…"), work);
            });
        } catch (const DbError& e) {
            failure = e.text();
            failureDetails = unchangedWith(e);
        }
        reopenErrors = closed.reopen();
        try {
            if (m_context.readHeldAgain)
                m_context.readHeldAgain();
        } catch (const DbError& e) {
            reopenErrors << e.text();
        }
    }
    if (!failure.isEmpty()) {
        Messages::error(tr("The data could not be restored: %1").arg(failure), failureDetails);
        return;
    }
    qCInfo(lcDataFile) << "backup restored";
    if (!reopenErrors.isEmpty()) {
        Messages::error(tr("The backup was restored, but some tables could not be opened again: %1")
                            .arg(reopenErrors.first()),
                        tr("Start Rotawell again."));
        return;
    }
    // The employee lists are read once, at start-up, and stay as they are.
    Messages::information(tr("Rotawell's data was restored from %1. The data it replaced is kept as %2.")
                              .arg(shownPath(file), shownPath(restore->keptPath())) +
                          QLatin1Char('\n') +
                          tr("The lists of employees show the restored employees when Rotawell is started again."));
}

// ---- an empty data file ---------------------------------------------------------------------

void DataFileMenu::offerBackupForEmptyData(const QString& workingFolder)
{
    const QString data = dataFolderOf(workingFolder);
    // Data on a server has no file here that could be empty.
    if (Database::onServer(data))
        return;
    const QFileInfo file(Database::filePath(data));
    // A log beside it may hold the whole file's pages: that is not an empty file.
    if (!file.exists() || file.size() != 0 || QFileInfo(file.filePath() + QStringLiteral("-wal")).size() > 0)
        return;
    qCWarning(lcDataFile) << "the data file is empty";
    const QString folder = backupsFolderOf(workingFolder);
    const QString empty = tr("Rotawell's data file %1 is empty: it holds none of the agency's data.")
                              .arg(shownPath(file.filePath()));
    // The newest backup that passes the restore's check; a damaged one is passed over.
    std::unique_ptr<DataRestore> restore;
    QString backup;
    for (const QString& candidate : backupsNewestFirst(folder)) {
        try {
            auto tried = std::make_unique<DataRestore>(data, candidate);
            if (tried->problems().isEmpty()) {
                restore = std::move(tried);
                backup = candidate;
                break;
            }
            qCWarning(lcDataFile).noquote() << "a backup passed over:" << tried->problems().first();
        } catch (const DbError& e) {
            qCWarning(lcDataFile).noquote() << "a backup could not be read:" << e.text();
        }
    }
    if (!restore) {
        Messages::warning(empty + QLatin1Char('\n') +
                          tr("There is no whole backup in %1 to put in its place, so Rotawell starts with no data.")
                              .arg(shownPath(folder)));
        return;
    }
    const QString question =
        empty + QLatin1Char('\n') +
        tr("Put the newest backup, %1, in its place? If you answer No, Rotawell starts with no data.")
            .arg(shownPath(backup));
    if (!Messages::confirm(question, MsgButton::Yes)) {
        qCInfo(lcDataFile) << "the empty data file was kept";
        return;
    }
    try {
        restore->install();
    } catch (const DbError& e) {
        Messages::error(tr("The data could not be restored: %1").arg(e.text()),
                        tr("Rotawell starts with no data."));
        return;
    }
    qCInfo(lcDataFile) << "the newest backup put in place of the empty data file";
    Messages::information(tr("Rotawell's data was restored from %1. The empty file it replaced is kept as %2.")
                              .arg(shownPath(backup), shownPath(restore->keptPath())));
}

// ---- the day's backup ---------------------------------------------------------------------

// The day's backup copies the whole data file, which takes a second or more for an
// agency with years of visits: it runs beside the user's work, and only a failure is
// told.
void DataFileMenu::startDailyBackup()
{
    if (m_dailyBackup)
        return;
    const QString data = dataFolder();
    const QString folder = backupsFolderOf(m_context.workingFolder);
    const QDateTime now = QDateTime::currentDateTime();
    auto failure = std::make_shared<QString>();
    m_dailyBackup.reset(QThread::create([data, folder, now, failure] {
        try {
            if (!dailyBackup(data, folder, now).isEmpty())
                qCInfo(lcDataFile) << "the day's backup written";
        } catch (const DbError& e) {
            *failure = e.text();
        }
    }));
    connect(m_dailyBackup.get(), &QThread::finished, this, [failure] {
        if (failure->isEmpty())
            return;
        Messages::warning(tr("Today's automatic backup of Rotawell's data could not be written: %1").arg(*failure));
    });
    m_dailyBackup->start(QThread::LowPriority);
}

void DataFileMenu::waitForDailyBackup()
{
    if (m_dailyBackup)
        m_dailyBackup->wait();
}

} // namespace rw
