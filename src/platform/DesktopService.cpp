/*
 * Sends the desktop's open action through a replaceable service slot; the system service passes
 * the URL to QDesktopServices::openUrl and returns whether it succeeded.
 */
#include "platform/DesktopService.h"

#include "platform/ServiceSlot.h"

#include <QDesktopServices>

namespace rw {

bool SystemDesktopService::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

namespace Desktop {
namespace {
ServiceSlot<DesktopService, SystemDesktopService> g_slot;
}

DesktopService& service() { return g_slot.get(); }

void setService(DesktopService* s) { g_slot.set(s); }

bool open(const QUrl& url)
{
    return service().open(url);
}
} // namespace Desktop

} // namespace rw
