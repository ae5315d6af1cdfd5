#include "platform/LabelAutomation.h"

#include "platform/ServiceSlot.h"

namespace rw {

std::unique_ptr<LabelObject> SystemLabelAutomationService::create(const QString&, const QString&)
{
    return nullptr; // no label automation exists on this system
}

namespace LabelAutomation {
namespace {
ServiceSlot<LabelAutomationService, SystemLabelAutomationService> g_slot;
}

LabelAutomationService& service() { return g_slot.get(); }

void setService(LabelAutomationService* s) { g_slot.set(s); }
} // namespace LabelAutomation

} // namespace rw
