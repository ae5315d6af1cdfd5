#pragma once
// Label-printing automation objects that exist when a test says so; every request is
// recorded and the objects still alive are counted.
#include "platform/LabelAutomation.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace rwtest {

class ScriptedLabelAutomationService : public rw::LabelAutomationService
{
public:
    std::unique_ptr<rw::LabelObject> create(const QString& progId, const QString& interfaceId) override;
    QStringList available; // the progIds that can be created
    QList<QPair<QString, QString>> requests;
    int liveObjects = 0; // created and not yet released
};

} // namespace rwtest
