/*
 * After an unclean stop, replays the unfinished change and, only when the outcome is doubtful,
 * asks the user which data file to keep. The file as it was before is rebuilt from the kept pages
 * into a free, timestamped copy. The question gives each file's client and visit counts and names
 * where the unchosen file will stay. On Yes the two files swap places. The kept pages are removed
 * once the user has answered; if the rebuild fails they stay and nothing is asked.
 */
#include "dataui/ReplayChoice.h"

#include "database/Database.h"
#include "database/TableDefs.h"
#include "database/UnfinishedChange.h"
#include "database/WholeFileCheck.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace rw {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("rw::ReplayChoice", text); }

QString freeCopyName(const QString& dataFolder, const QString& kind)
{
    const QString stem = baseTableName(databaseFileName()) + QLatin1Char('-') + kind + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = stem + QStringLiteral(".sqlite");
    for (int n = 2; QFileInfo::exists(QDir(dataFolder).filePath(name)); ++n)
        name = QStringLiteral("%1-%2.sqlite").arg(stem).arg(n);
    return QDir(dataFolder).filePath(name);
}

// A negative count marks a table that could not all be read. Numbers are formatted with English
// grouping, so 1234 clients reads "1,234 clients".
QString holding(const RowCounts& c)
{
    const QLocale english(QLocale::English);
    const QString clients = c.clients < 0 ? tr("clients that cannot all be read")
                                          : tr("%1 clients").arg(english.toString(c.clients));
    const QString visits = c.visits < 0 ? tr("visits that cannot all be read")
                                        : tr("%1 visits").arg(english.toString(c.visits));
    return tr("%1 and %2").arg(clients, visits);
}

} // namespace

void replayAndOfferStateBefore(const QString& dataFolder)
{
    const ReplayOutcome outcome = replayUnfinishedChange(dataFolder);
    // A replay that is not doubtful needs no question.
    if (!outcome.doubtful())
        return;
    const QString path = Database::filePath(dataFolder);
    const QString before = freeCopyName(dataFolder, QStringLiteral("before-replay"));
    try {
        // Rebuilds the file as it was before the replay into the free copy, from the pages kept
        // before the replay.
        KeptPages::rebuild(dataFolder, outcome.kept.name, before);
    } catch (const DbError& e) {
        // Without room for the earlier file the replayed one is repaired, as it always was;
        // what was kept stays for a later try.
        qWarning("the file as it was before the replay could not be rebuilt: %s", qPrintable(e.text()));
        return;
    }
    // The name for the present file is chosen now, so the question can say where it will go. The
    // file itself is only moved there on Yes.
    const QString after = freeCopyName(dataFolder, QStringLiteral("after-replay"));
    ShownMessage m;
    m.type = MsgType::Warning;
    m.text = tr("Rotawell was not closed properly last time, and the change it left unfinished belonged to an "
                "older copy of the data file: undoing it has taken the file back or damaged it.\n\n"
                "As the data file was before: %1.\nAs it is now: %2.\n\n"
                "Do you want to go back to the data file as it was before? Yes puts it back and keeps the "
                "present one as %3. No keeps the present one (repaired where it is damaged), and keeps the "
                "one from before as %4.")
                 .arg(holding(countClientsAndVisits(before)), holding(countClientsAndVisits(path)),
                      QDir::toNativeSeparators(after), QDir::toNativeSeparators(before));
    m.detail = outcome.problems.isEmpty() ? tr("The journal %1 is older than the data file.")
                                                 .arg(QDir::toNativeSeparators(path + outcome.kept.journalSuffix))
                                           : outcome.problems.mid(0, 5).join(QLatin1Char('\n'));
    m.buttons = {MsgButton::Yes, MsgButton::No};
    m.defaultButton = MsgButton::Yes;
    // Any answer but Yes, including a closed box, keeps the present file.
    const bool goBack = Messages::ask(m) == MsgButton::Yes;
    // Either way both files stay; what was kept to rebuild the earlier one has done its work.
    KeptPages::remove(dataFolder, outcome.kept.name);
    WholeFileCheck::forgetKeptBeforeReplay(dataFolder);
    if (!goBack)
        return;
    // The present file is moved aside first; if that fails nothing has changed yet, and the error
    // reaches the caller.
    if (!QFile::rename(path, after))
        throw DbError(tr("The data file %1 could not be moved aside").arg(QDir::toNativeSeparators(path)));
    if (!QFile::rename(before, path)) {
        // If the earlier file cannot take the data file's name, the present file is moved back
        // under that name before the error is thrown.
        QFile::rename(after, path);
        throw DbError(tr("The data file as it was before could not be put in place of %1")
                          .arg(QDir::toNativeSeparators(path)));
    }
    // The damage was the replayed file's; the one put back is checked in full beside the work.
    Database::clearDamageMark(dataFolder);
}

} // namespace rw
