#pragma once
// The start after an unclean stop: what the last program left unfinished beside the data
// file (a rollback journal or a write-ahead log) is replayed by the engine, after what
// the replay will change has been kept (see KeptPages.h). The whole file is then due
// for the check beside the user's work, which reads every page.
//
// A rollback journal is checked at once: the program writes through a write-ahead log,
// so a journal beside the file is either from a file of the older mode or one that does
// not belong to the file at all (an older state's, beside a copy put back by hand).
// Replaying one of an older state takes a newer file back past the changes saved since
// (the journal's copy of the file's header tells: see KeptPages::Kept::stale), and often
// damages it. Found before anyone works on the replayed file, the file as it was before
// can still be rebuilt exactly from what was kept, and offered.
#include "database/KeptPages.h"

#include <QStringList>

namespace rw {

struct ReplayOutcome
{
    KeptPages::Kept kept;   // name empty: nothing was left beside the file
    QStringList problems;   // damage found right after the replay
    // The replay did not belong to the file: it was stale or left the file damaged.
    bool doubtful() const { return kept.stale || !problems.isEmpty(); }
};

// Keeps, replays and (for a rollback journal) checks. Throws DbError when what the
// replay changes could not be kept (then nothing was replayed) or the file could not be
// opened.
ReplayOutcome replayUnfinishedChange(const QString& dataFolder);

// Rows of the clients' and the visits' tables in a database file; -1 where they cannot
// all be read. Never throws.
struct RowCounts
{
    qint64 clients = -1, visits = -1;
};
RowCounts countClientsAndVisits(const QString& file);

} // namespace rw
