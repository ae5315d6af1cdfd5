#pragma once
// Message boxes answered from a queue, every message recorded, so that a test can
// answer questions in advance and read back exactly what was shown.
#include "platform/MessageService.h"

#include <QList>
#include <QStringList>

namespace rwtest {

class ScriptedMessageService : public rw::MessageService
{
public:
    // When no answer is queued: OK for a box with OK, else the box's default button,
    // else None (as if the box were closed).
    rw::MsgButton show(const rw::ShownMessage& message) override;
    void queueAnswer(rw::MsgButton answer) { m_answers.append(answer); }
    QList<rw::ShownMessage> shown;
    QStringList texts() const;
    void clear()
    {
        shown.clear();
        m_answers.clear();
    }
    int pendingAnswers() const { return int(m_answers.size()); }

private:
    QList<rw::MsgButton> m_answers;
};

} // namespace rwtest
