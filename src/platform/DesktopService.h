#pragma once
// The desktop's "open" action (web pages in the user's browser), scriptable for tests.
#include <QList>
#include <QUrl>

namespace rw {

class DesktopService
{
public:
    virtual ~DesktopService() = default;
    virtual bool open(const QUrl& url) = 0;
};

class SystemDesktopService : public DesktopService
{
public:
    bool open(const QUrl& url) override;
};

namespace Desktop {
DesktopService& service();
void setService(DesktopService* service); // nullptr restores the real one
bool open(const QUrl& url);
} // namespace Desktop

} // namespace rw
