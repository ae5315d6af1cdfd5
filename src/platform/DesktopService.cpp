#include "platform/DesktopService.h"

#include <QDesktopServices>

namespace rw {

bool SystemDesktopService::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

namespace Desktop {
namespace {
DesktopService* g_service = nullptr;
}

DesktopService& service()
{
    static SystemDesktopService system;
    return g_service ? *g_service : system;
}

void setService(DesktopService* s)
{
    g_service = s;
}

bool open(const QUrl& url)
{
    return service().open(url);
}
} // namespace Desktop

} // namespace rw
