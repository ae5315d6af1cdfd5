/*
 * Keeps a small key=value note in the data folder that records when the last whole check ended,
 * why another is due, and the name of what was kept before the last replay. Every public method
 * reads the whole note with readState, changes one entry and writes it back with writeState, so
 * nothing is cached between calls. due weighs the database's damage mark, a noted reason and the
 * interval since the last check. noteDone clears the reason and, after a sound check, has
 * KeptPages remove the kept pages.
 */
#include "database/WholeFileCheck.h"

#include "database/Database.h"
#include "database/KeptPages.h"
#include "database/PrivateFiles.h"
#include "database/TableDefs.h"

#include <QDir>
#include <QFile>
#include <QMap>

namespace rw {

namespace {
using State = QMap<QString, QString>;

// A missing or unopenable note gives an empty map, which reads as no last check, nothing due and
// nothing kept; lines with no '=' or starting with it are skipped, and a repeated key keeps its
// last value.
State readState(const QString& dataFolder)
{
    State state;
    QFile f(WholeFileCheck::statePath(dataFolder));
    if (!f.open(QIODevice::ReadOnly))
        return state;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            state.insert(QString::fromUtf8(line.left(eq)).trimmed(), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return state;
}

bool writeState(const QString& dataFolder, const State& state)
{
    const QString path = WholeFileCheck::statePath(dataFolder);
    // An empty state removes the note; true when it is gone or never existed.
    if (state.isEmpty())
        return QFile::remove(path) || !QFile::exists(path);
    QByteArray bytes;
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        bytes += it.key().toUtf8() + '=' + QString(it.value()).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8() + '\n';
    // Written beside and renamed, so that a stop half-way never leaves half a note.
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    if (!writePrivateFile(fresh, bytes))
        return false;
    // QFile::rename fails when the target exists, so the old note goes first; a stop just here
    // leaves no note, and due then asks for a check.
    QFile::remove(path);
    return QFile::rename(fresh, path);
}

const QString kLast = QStringLiteral("last-whole-check");
const QString kDue = QStringLiteral("due");
const QString kKept = QStringLiteral("kept-before-replay");
} // namespace

QString WholeFileCheck::statePath(const QString& dataFolder)
{
    // Named after the data file's base name with ".checks" added.
    return QDir(dataFolder).filePath(baseTableName(databaseFileName()) + QStringLiteral(".checks"));
}

QDateTime WholeFileCheck::lastDone(const QString& dataFolder)
{
    // Invalid when there is no entry or it does not parse.
    return QDateTime::fromString(readState(dataFolder).value(kLast), Qt::ISODate);
}

QString WholeFileCheck::dueReason(const QString& dataFolder) { return readState(dataFolder).value(kDue); }

// The damage mark is checked first, before the note is read. Example: last check on the 1st at
// 09:00 and now the 8th at 08:00: daysTo counts seven midnights, so the check is due.
bool WholeFileCheck::due(const QString& dataFolder, const QDateTime& now)
{
    if (Database::damageMarked(dataFolder))
        return true;
    const State state = readState(dataFolder);
    if (!state.value(kDue).isEmpty())
        return true;
    const QDateTime last = QDateTime::fromString(state.value(kLast), Qt::ISODate);
    // A clock set back makes the last check look as if it were still to come.
    return !last.isValid() || last > now || last.daysTo(now) >= kDaysBetweenChecks;
}

bool WholeFileCheck::noteDue(const QString& dataFolder, const QString& reason)
{
    State state = readState(dataFolder);
    // The first reason stays until a check is done; an empty one is stored as "asked for" so that
    // due still sees it.
    if (state.value(kDue).isEmpty())
        state.insert(kDue, reason.isEmpty() ? QStringLiteral("asked for") : reason);
    return writeState(dataFolder, state);
}

// The time is recorded and the reason cleared even when the check found damage; the write's result
// is not looked at.
void WholeFileCheck::noteDone(const QString& dataFolder, bool whole, const QDateTime& at)
{
    State state = readState(dataFolder);
    state.insert(kLast, at.toString(Qt::ISODate));
    state.remove(kDue);
    if (whole) {
        // take also drops the entry from the note.
        const QString kept = state.take(kKept);
        if (!kept.isEmpty())
            KeptPages::remove(dataFolder, kept);
    }
    writeState(dataFolder, state);
}

QString WholeFileCheck::keptBeforeReplay(const QString& dataFolder) { return readState(dataFolder).value(kKept); }

void WholeFileCheck::noteKeptBeforeReplay(const QString& dataFolder, const QString& name)
{
    State state = readState(dataFolder);
    const QString earlier = state.value(kKept);
    // Only the last replay can be undone: what was kept before an earlier one belongs
    // to a file that has changed since.
    if (!earlier.isEmpty() && earlier != name)
        KeptPages::remove(dataFolder, earlier);
    state.insert(kKept, name);
    writeState(dataFolder, state);
}

void WholeFileCheck::forgetKeptBeforeReplay(const QString& dataFolder)
{
    State state = readState(dataFolder);
    // Only the entry goes; the kept pages themselves are not removed here.
    state.remove(kKept);
    writeState(dataFolder, state);
}

} // namespace rw
