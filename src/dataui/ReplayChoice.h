#pragma once
// The start after an unclean stop, before the table check: the unfinished change left
// beside the data file is replayed once what it changes has been kept. When the file is
// damaged right after (a journal that was not the file's own), the user chooses between
// the file as it was before the replay, rebuilt from what was kept, and the replayed
// file, which the table check then repairs; each with how many clients and visits it
// holds. The one not chosen stays in the data folder, and the question says where.
#include <QString>

namespace rw {

// Throws DbError when the unfinished change could not be kept or replayed.
void replayAndOfferStateBefore(const QString& dataFolder);

} // namespace rw
