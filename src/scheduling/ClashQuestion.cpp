#include "scheduling/ClashQuestion.h"

#include "platform/MessageService.h"
#include "scheduling/core/Clashes.h"

#include <QCoreApplication>

namespace rw::sched {

bool clashesAccepted(const QString& dataFolder, const QStringList& schedNames, const QDateTime& start,
                     const QDateTime& end, const QString& ownId)
{
    QStringList lines;
    for (const StoredVisit& v : storedVisitsOverlapping(dataFolder, schedNames, start, end))
        if (v.id != ownId)
            lines << v.schedName + QStringLiteral(": ") + v.describe();
    if (lines.isEmpty())
        return true;
    ShownMessage question;
    question.type = MsgType::Warning;
    question.text = QCoreApplication::translate("TApptEdit", "This visit overlaps another visit on the same schedule:") +
                    QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                    QCoreApplication::translate("TApptEdit", "Save it anyway?");
    question.buttons = {MsgButton::Yes, MsgButton::No};
    question.defaultButton = MsgButton::No;
    return Messages::ask(question) == MsgButton::Yes;
}

} // namespace rw::sched
