#pragma once
// Label-printing automation objects (made when a label printer is installed). This
// system has no such automation, so the real service fails to create them; tests can
// script success or failure per object.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace rw {

// A created automation object; released when destroyed.
class LabelObject
{
public:
    virtual ~LabelObject() = default;
    virtual QString progId() const = 0;
};

class LabelAutomationService
{
public:
    virtual ~LabelAutomationService() = default;
    // Creates the object registered as progId and takes its interface interfaceId;
    // nullptr when either step fails.
    virtual std::unique_ptr<LabelObject> create(const QString& progId, const QString& interfaceId) = 0;
};

class SystemLabelAutomationService : public LabelAutomationService
{
public:
    std::unique_ptr<LabelObject> create(const QString& progId, const QString& interfaceId) override;
};

namespace LabelAutomation {
LabelAutomationService& service();
void setService(LabelAutomationService* service); // nullptr restores the real one
} // namespace LabelAutomation

} // namespace rw
