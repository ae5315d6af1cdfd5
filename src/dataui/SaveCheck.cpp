/*
 * Wraps a save so that a refusal is turned into a question instead of an error. saveChecked runs
 * the save in a loop. A lost connection, where waiting is allowed, is reported and gives
 * StillEditing. A row changed or deleted on another desk goes to askAboutChange: Yes calls
 * keepMine and runs the save again, No calls takeTheirs, and anything else leaves the record in
 * editing. Every other DbError is rethrown.
 */
#include "dataui/SaveCheck.h"

#include "database/Database.h"
#include "database/Dataset.h"
#include "database/DbError.h"
#include "platform/MessageService.h"

namespace rw {

namespace {

// Yes: keep mine; No: take theirs; Cancel (or closing the box): go on editing.
MsgButton askAboutChange(const DbError& refused, Waiting waiting)
{
    // A deleted row and a changed row get different wording. Only a changed row lists the fields,
    // as in "Changed on the other desk: Phone, Address."
    const bool deleted = refused.cause() == DbError::Cause::RowDeleted;
    const bool canWait = waiting == Waiting::Allowed;
    ShownMessage question;
    question.type = MsgType::Warning;
    question.text = deleted ? QStringLiteral("Another desk deleted this record after you opened it. Save your "
                                             "changes as the record again?")
                            : QStringLiteral("Another desk changed this record after you opened it. Save your "
                                             "changes over theirs?");
    QString detail = deleted ? QString()
                             : QStringLiteral("Changed on the other desk: %1.\n")
                                   .arg(refused.fieldsChanged().join(QStringLiteral(", ")));
    detail += deleted ? QStringLiteral("Yes saves what is on your screen as the record again. No drops your changes.")
                      : QStringLiteral("Yes saves what is on your screen over their version. No drops your changes "
                                       "and shows theirs.");
    if (canWait)
        detail += QStringLiteral(" Cancel leaves your changes on screen, not saved.");
    question.detail = detail;
    question.buttons = {MsgButton::Yes, MsgButton::No};
    if (canWait)
        question.buttons << MsgButton::Cancel;
    // Enter alone neither overwrites their change nor drops the user's typing.
    question.defaultButton = canWait ? MsgButton::Cancel : MsgButton::No;
    const MsgButton answer = Messages::ask(question);
    // A box closed without a button gets the same answer as Enter: Cancel where waiting is
    // allowed, else No.
    if (answer == MsgButton::None)
        return canWait ? MsgButton::Cancel : MsgButton::No;
    return answer;
}

} // namespace

bool toldConnectionLost(const Dataset* ds, const DbError& lost)
{
    if (!lost.connectionLost())
        return false;
    // The message names the server's service, looked up from the dataset's database name.
    const QString service = Database::serverOf(ds->databaseName()).service;
    Messages::error(QStringLiteral("The connection to the server %1 was lost. Your changes are still on screen; "
                                   "Rotawell is connecting again: press SAVE to try once more.")
                        .arg(service),
                    lost.text());
    // The connection is opened again now, so that the next save finds it; one that
    // cannot be yet is tried again on the next use.
    try {
        // Any failure to reconnect is swallowed; per the comment above, the next use tries again.
        Database::connection(ds->databaseName());
    } catch (const DbError&) {
    }
    return true;
}

SaveOutcome saveChecked(Dataset* ds, const std::function<void()>& save, Waiting waiting)
{
    // Leaves only by a return or a throw. A Yes goes round again, so a save refused once more asks
    // the user once more.
    for (;;) {
        try {
            save();
            return SaveOutcome::Saved;
        } catch (const DbError& e) {
            // Where waiting is not allowed, a lost connection is not reported here; it goes on to
            // the next test and, unless it also counts as a row changed elsewhere, is rethrown.
            if (waiting == Waiting::Allowed && toldConnectionLost(ds, e))
                return SaveOutcome::StillEditing;
            if (!e.rowChangedElsewhere())
                throw;
            switch (askAboutChange(e, waiting)) {
            case MsgButton::Yes: ds->keepMine(); break; // and save again, over theirs as now read
            case MsgButton::No: ds->takeTheirs(); return SaveOutcome::TheirsShown;
            default: return SaveOutcome::StillEditing;
            }
        }
    }
}

} // namespace rw
