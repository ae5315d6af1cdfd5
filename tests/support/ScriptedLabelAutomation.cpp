/*
 * Records every create request and returns an object only for progIds listed in available; each
 * object raises liveObjects when built and lowers it when destroyed, so tests see unreleased
 * objects.
 */
#include "support/ScriptedLabelAutomation.h"

namespace rwtest {

namespace {
class ScriptedLabelObject : public rw::LabelObject
{
public:
    ScriptedLabelObject(QString id, int& live) : m_id(std::move(id)), m_live(live) { ++m_live; }
    ~ScriptedLabelObject() override { --m_live; }
    QString progId() const override { return m_id; }

private:
    QString m_id;
    // Refers to the service's liveObjects, so the service must outlive every object it returned.
    int& m_live;
};
} // namespace

std::unique_ptr<rw::LabelObject> ScriptedLabelAutomationService::create(const QString& progId,
                                                                        const QString& interfaceId)
{
    requests.append({progId, interfaceId});
    if (!available.contains(progId))
        return nullptr;
    return std::make_unique<ScriptedLabelObject>(progId, liveObjects);
}

} // namespace rwtest
