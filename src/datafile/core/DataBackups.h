#pragma once
// Copies of the agency's data file kept against loss, and putting one back.
//  - A backup is the engine's consistent copy of the data file (backupDatabase), named
//    with the date and time: rotawell-backup-<yyyy-MM-dd-HHmmss>.sqlite when the user
//    asks for one, rotawell-daily-<...>.sqlite for the automatic one of each day, of
//    which the newest are kept.
//  - A restore first copies the chosen file into the data folder and checks that copy
//    with the engine (every page whole, every table and field of Rotawell there); only a
//    copy that passes replaces the data file, and the file it replaces is kept beside it.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace rw {

// The automatic backups' folder: "backups" below the working folder.
QString backupsFolderOf(const QString& workingFolder);

// Writes a backup of the folder's data file into `folder` (which must exist), named with
// the time `at`; returns its path. Throws DbError; nothing is left behind then.
QString backUpData(const QString& dataFolder, const QString& folder, const QDateTime& at);

// The day's automatic backup: when `folder` holds no automatic backup of at's date, one
// is written there (the folder is made, owner-only, when missing) and only the newest
// `keep` automatic backups stay. Returns the path written, empty when the day's backup
// was already there. Throws DbError.
QString dailyBackup(const QString& dataFolder, const QString& folder, const QDateTime& at, int keep = 14);

// The copies of the data file Rotawell makes in the data folder on its own, those a
// restore replaced (rotawell-replaced-<time>.sqlite) and those made before an import
// (rotawell-before-import-<time>.sqlite), are kept to this many of each kind: the oldest
// go once a new one is made.
constexpr int kKeptDataCopies = 5;

// Removes the oldest files of the folder named `prefix`<time>.sqlite (with their journal
// or log) so that the newest `keep` stay; `made` (the one just made) always stays.
// Returns the files removed.
QStringList keepNewestCopies(const QString& folder, const QString& prefix, int keep, const QString& made);

// Why a database file is not a whole Rotawell data file: the engine's own findings (not
// a database, damaged pages) and every table or field of Rotawell it lacks. Empty when
// it is one. Nothing is written to the file. Throws DbError when it cannot be read at all.
QStringList dataFileProblems(const QString& file);

class DataRestore
{
public:
    // Copies the backup (the engine's consistent copy of it) into the data folder beside
    // the data file and checks the copy. Throws DbError when the copy cannot be made
    // (the data folder has no room, the backup cannot be read); a file that is not a
    // whole Rotawell data file is not thrown but reported by problems().
    DataRestore(const QString& dataFolder, const QString& backup);
    ~DataRestore(); // removes the copy unless it was put in place
    DataRestore(const DataRestore&) = delete;
    DataRestore& operator=(const DataRestore&) = delete;

    // Empty when the copy may replace the data file.
    const QStringList& problems() const { return m_problems; }
    // Where the data file will be kept: rotawell-replaced-<time>.sqlite in the data folder.
    QString keptPath() const { return m_kept; }

    // Closes the folder's connection and puts the checked copy in place of the data file,
    // which is kept at keptPath(). Nothing of the program may still be reading the data
    // (every table and query closed). Throws DbError, or LogicError when the copy had
    // problems; the data file is then as it was.
    void install();

private:
    static void addOwnTables(const QString& file);
    QString m_dataFolder;
    QString m_staged;
    QString m_kept;
    QStringList m_problems;
    bool m_installed = false;
};

} // namespace rw
