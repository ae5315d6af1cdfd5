#include "platform/LabelAutomation.h"

#include "platform/ServiceSlot.h"

namespace rw {

std::unique_ptr<LabelObject> SystemLabelAutomationService::create(const QString&, const QString&)
{
    return nullptr; // no label automation exists on this system
}

namespace {
class ScriptedLabelObject : public LabelObject
{
public:
    ScriptedLabelObject(QString id, int& live) : m_id(std::move(id)), m_live(live) { ++m_live; }
    ~ScriptedLabelObject() override { --m_live; }
    QString progId() const override { return m_id; }

private:
    QString m_id;
    int& m_live;
};
} // namespace

std::unique_ptr<LabelObject> ScriptedLabelAutomationService::create(const QString& progId,
                                                                    const QString& interfaceId)
{
    requests.append({progId, interfaceId});
    if (!available.contains(progId))
        return nullptr;
    return std::make_unique<ScriptedLabelObject>(progId, liveObjects);
}

namespace LabelAutomation {
namespace {
ServiceSlot<LabelAutomationService, SystemLabelAutomationService> g_slot;
}

LabelAutomationService& service() { return g_slot.get(); }

void setService(LabelAutomationService* s) { g_slot.set(s); }
} // namespace LabelAutomation

} // namespace rw
