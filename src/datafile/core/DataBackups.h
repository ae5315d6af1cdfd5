#pragma once
// Copies of the agency's data file kept against loss, and putting one back.
//  - A backup is the engine's consistent copy of the data file (backupDatabase), kept
//    compressed (zstd) and named with the date and time:
//    rotawell-backup-<yyyy-MM-dd-HHmmss>.sqlite.zst when the user asks for one,
//    rotawell-daily-<...>.sqlite.zst for the automatic one of each day, of which a
//    thinned set is kept (see thinDailyBackups).
//  - A restore first copies the chosen file into the data folder (uncompressing a
//    compressed one; a plain one is read as before) and checks that copy with the engine
//    (every page whole, every table of Rotawell there with its fields, types, key and
//    indexes); only a copy that passes replaces the data file, and the file it replaces
//    is kept beside it.
//  - When the folder's data lives on a server, a backup is pg_dump's custom format
//    (<name>-<time>.pgdump, see ServerDump.h), and a restore checks such a file with
//    pg_restore and loads it in one transaction, after the server's data as it was is
//    kept as rotawell-replaced-<time>.pgdump in the data folder.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace rw {

// The automatic backups' folder: "backups" below the working folder.
QString backupsFolderOf(const QString& workingFolder);

// Writes a compressed backup of the folder's data file into `folder` (which must
// exist), named with the time `at`; returns its path. Throws DbError; nothing is left
// behind then.
QString backUpData(const QString& dataFolder, const QString& folder, const QDateTime& at);

// The day's automatic backup: when `folder` holds no automatic backup of at's date, one
// is written there (the folder is made, owner-only, when missing) and the automatic
// backups are thinned. Returns the path written, empty when the day's backup was
// already there. Throws DbError.
QString dailyBackup(const QString& dataFolder, const QString& folder, const QDateTime& at);

// How many automatic backups stay, by their age on the day of the newest: every one of
// the last kKeptDays days; before those, one a week for kKeptWeeks weeks; before those,
// one a calendar month for the kKeptMonths newest months. At most 7 + 4 + 12 = 23.
constexpr int kKeptDays = 7;
constexpr int kKeptWeeks = 4;
constexpr int kKeptMonths = 12;

// Removes the automatic backups of `folder` (plain or compressed) that the thinning
// above does not keep on `today`; of a day, week or month, the oldest backup stays, so
// that one grows into the next span as it ages. Files whose names carry no time are left
// alone. Returns the files removed.
QStringList thinDailyBackups(const QString& folder, const QDate& today);

// The backups of the folder, automatic or the user's, plain or compressed, the newest
// first (by the time in their names).
QStringList backupsNewestFirst(const QString& folder);

// The copies of the data file Rotawell makes in the data folder on its own, those a
// restore replaced (rotawell-replaced-<time>.sqlite) and those made before an import
// (rotawell-before-import-<time>.sqlite), are kept to this many of each kind: the oldest
// go once a new one is made.
constexpr int kKeptDataCopies = 5;

// Removes the oldest files of the folder named `prefix`<time>.sqlite (with their journal
// or log) so that the newest `keep` stay; `made` (the one just made) always stays.
// Returns the files removed.
// A server's copies (extension ".pgdump") are kept apart from the file's.
QStringList keepNewestCopies(const QString& folder, const QString& prefix, int keep, const QString& made,
                             const QString& extension = QStringLiteral(".sqlite"));

// Why a database file is not a whole Rotawell data file: the engine's own findings (not
// a database, damaged pages; *damaged is then set), every table or field of Rotawell it
// lacks, and every table laid out otherwise than Rotawell's (types, sizes, key,
// indexes), in the words of the start-up check. Empty when it is one. Nothing is written
// to the file. Throws DbError when it cannot be read at all.
QStringList dataFileProblems(const QString& file, bool* damaged = nullptr);

class DataRestore
{
public:
    // On a server the backup is checked in place (nothing is copied) and install()
    // loads it into the server's database.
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
    // The problems are damage (pages the engine cannot read, compressed data that is
    // cut short or does not agree with its checksum), not another kind of file.
    bool damaged() const { return m_damaged; }
    // Where the data file will be kept: rotawell-replaced-<time>.sqlite in the data folder.
    QString keptPath() const { return m_kept; }

    // Closes the folder's connection and puts the checked copy in place of the data file,
    // which is kept at keptPath(). Nothing of the program may still be reading the data
    // (every table and query closed). Throws DbError, or LogicError when the copy had
    // problems; the data file is then as it was.
    // On a server the data as it is is kept (keptPath(), a .pgdump) and the backup loaded:
    // work of the server's client programs that may take minutes, which is handed to
    // `aside` when given (to run it off the window's thread; it must return when the work
    // has ended, rethrowing what it threw).
    using RunAside = std::function<void(const std::function<void()>&)>;
    void install(const RunAside& aside = {});

private:
    static void addOwnTables(const QString& file);
    void copyIn(const QString& backup);
    void installOnServer(const RunAside& aside);
    QString m_dataFolder;
    QString m_backup; // on a server: the backup that install() loads
    bool m_server = false;
    QString m_staged;
    QString m_kept;
    QStringList m_problems;
    bool m_damaged = false;
    bool m_installed = false;
};

} // namespace rw
