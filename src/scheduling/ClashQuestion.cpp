/*
 * Asks, before a visit is kept where it overlaps other stored visits on its schedules, whether to
 * keep it anyway, and hands what the user was shown to the schedule manager. Both public functions
 * go through ask; the second puts a line saying another desk saved first ahead of the question.
 */
#include "scheduling/ClashQuestion.h"

#include "platform/MessageService.h"
#include "scheduling/core/Clashes.h"
#include "scheduling/core/ScheduleManager.h"

#include <QCoreApplication>

namespace rw::sched {

namespace {
bool ask(const QString& dataFolder, const QStringList& schedNames, const QDateTime& start, const QDateTime& end,
         const QString& ownId, ScheduleManager* manager, const QString& lead)
{
    QList<StoredVisit> visits;
    // What the user is shown is recorded as the schedules, the period and, below, the id of each
    // overlapping visit listed.
    ClashesSeen seen{schedNames, start, end, {}};
    // The appointment's own stored copy also overlaps its new period, so it is left out by its id.
    for (const StoredVisit& v : storedVisitsOverlapping(dataFolder, schedNames, start, end))
        if (v.id != ownId) {
            visits << v;
            seen.ids.insert(v.id);
        }
    // With nothing else overlapping, no question is asked and the place counts as accepted.
    bool accepted = visits.isEmpty();
    if (!accepted) {
        ShownMessage question;
        question.type = MsgType::Warning;
        question.text = (lead.isEmpty() ? QString() : lead + QLatin1Char('\n')) +
                        QCoreApplication::translate("TApptEdit", "This visit overlaps another visit on the same schedule:") +
                        QLatin1Char('\n') + clashLines(visits).join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                        QCoreApplication::translate("TApptEdit", "Save it anyway?");
        // No is the default button, so pressing Enter without reading refuses the place.
        question.buttons = {MsgButton::Yes, MsgButton::No};
        question.defaultButton = MsgButton::No;
        accepted = Messages::ask(question) == MsgButton::Yes;
    }
    // An acceptance keeps the seen set, with an empty id set when nothing overlapped, for ownId's
    // next save. A refusal takes away whatever was kept for it before.
    if (manager) {
        if (accepted)
            manager->setClashesSeen(ownId, seen);
        else
            manager->takeClashesSeen(ownId);
    }
    return accepted;
}
} // namespace

bool clashesAccepted(const QString& dataFolder, const QStringList& schedNames, const QDateTime& start,
                     const QDateTime& end, const QString& ownId, ScheduleManager* manager)
{
    return ask(dataFolder, schedNames, start, end, ownId, manager, {});
}

bool clashesAcceptedAgain(const QString& dataFolder, const QStringList& schedNames, const QDateTime& start,
                          const QDateTime& end, const QString& ownId, ScheduleManager* manager)
{
    return ask(dataFolder, schedNames, start, end, ownId, manager,
               QCoreApplication::translate("TApptEdit", "Another desk has just saved a visit here, so this one was "
                                                        "not saved yet."));
}

} // namespace rw::sched
