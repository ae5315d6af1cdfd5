#pragma once
// The desktop's "open" action recorded instead of carried out.
#include "platform/DesktopService.h"

#include <QList>
#include <QUrl>

namespace rwtest {

class ScriptedDesktopService : public rw::DesktopService
{
public:
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

} // namespace rwtest
