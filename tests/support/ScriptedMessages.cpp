/*
 * Records each shown message and answers from the queue first, then from the box's buttons.
 */
#include "support/ScriptedMessages.h"

namespace rwtest {

rw::MsgButton ScriptedMessageService::show(const rw::ShownMessage& message)
{
    shown.append(message);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // No buttons counts as OK; Ok is returned whenever offered, ahead of the default.
    if (message.buttons.isEmpty() || message.buttons.contains(rw::MsgButton::Ok))
        return rw::MsgButton::Ok;
    return message.defaultButton;
}

QStringList ScriptedMessageService::texts() const
{
    QStringList out;
    for (const auto& m : shown)
        out << m.text;
    return out;
}

} // namespace rwtest
