#pragma once
// What a replay of an unfinished change will alter, kept before it runs. When the last
// program stopped without closing the data file, the engine's next opening replays the
// rollback journal (undoing the change) or the write-ahead log (finishing it) left
// beside the file, and writes over the pages they name; a rollback also cuts the file
// back to its former length. Kept in the data folder under one name
// (rotawell-<time>.sqlite):
//   <name>-journal or <name>-wal   the journal or log itself, as it was (a second name
//                                  for the same file where the folder allows it);
//   <name>-pages                   the present contents of every page the replay can
//                                  change or cut off, and the file's present length.
// So the cost follows the journal's size, not the file's, and the file as it was
// before the replay is the replayed file with those pages written back.
#include <QString>
#include <QStringList>

namespace rw {

class KeptPages
{
public:
    struct Kept
    {
        QString name;          // empty: nothing lay beside the file
        QString journalSuffix; // "-journal" or "-wal"
        qint64 pages = 0;      // pages kept
        qint64 bytes = 0;      // bytes written, journal and pages together
        // A rollback journal of an older state than the file's: more changes were saved
        // after the one it would undo, and undoing it takes the file back past them.
        bool stale = false;
    };
    // The journal or log left beside the folder's data file, if any ("-journal" first).
    static QString leftover(const QString& dataFolder);
    // Keeps what the replay of the leftover will change. Throws DbError when it cannot
    // (nothing is left behind then, and nothing has been replayed).
    static Kept keep(const QString& dataFolder);
    // The file as it was before the replay: the folder's data file with the kept pages
    // written back, as a new owner-only file at target (without the journal beside it).
    // Right only while the data file is as the replay left it. Throws DbError.
    static void rebuild(const QString& dataFolder, const QString& name, const QString& target);
    // Puts the state before the replay back in place: the kept pages into the data file
    // and the journal or log beside it. Throws DbError.
    static void putBack(const QString& dataFolder, const QString& name);
    // The files kept under a name that exist.
    static QStringList files(const QString& dataFolder, const QString& name);
    static void remove(const QString& dataFolder, const QString& name);
};

} // namespace rw
