#pragma once
// A save that another desk or the server may refuse. On a database that several desks
// share, a save of a record another desk changed or deleted after it was opened writes
// nothing (see Dataset::keepMine); a save whose connection to the server was lost writes
// nothing either. In both the typing stays on screen: the user is told, and chooses what
// becomes of a record changed elsewhere. Nothing of another desk's is overwritten unless
// the user says so.
#include <functional>

namespace rw {

class Dataset;
class DbError;

enum class SaveOutcome {
    Saved,        // the save went through (after the user chose to keep theirs, perhaps)
    StillEditing, // nothing written; the record is still being edited, the typing on screen
    TheirsShown,  // the user took the other desk's version: the record is read again
};

// May the user leave a refused save pending, to decide later? Not where other rows
// were written along with it and the page cannot stay in editing.
enum class Waiting { Allowed, NotAllowed };

// Runs `save` (which posts ds, perhaps with other writes in one transaction) and answers
// a refusal for a change made elsewhere, asking the user: keep mine (saved again over
// theirs), take theirs, or (when waiting is allowed) go on editing. A lost connection
// is told and gives StillEditing where waiting is allowed. Any other DbError, and a lost
// connection where waiting is not allowed, reaches the caller.
SaveOutcome saveChecked(Dataset* ds, const std::function<void()>& save, Waiting waiting = Waiting::Allowed);

// When e says the connection to the server was lost (in a step of a save before the
// record's own write), tells the user that the changes are still on screen, connects
// again, and gives true; else gives false and does nothing.
bool toldConnectionLost(const Dataset* ds, const DbError& e);

} // namespace rw
