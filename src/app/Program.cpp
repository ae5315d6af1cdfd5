#include "app/Program.h"

#include <QCoreApplication>

namespace rw::Program {
namespace {
bool g_requested = false;
bool g_loopRunning = false;
int g_code = 0;
} // namespace

void requestEnd(int code)
{
    if (!g_requested)
        g_code = code;
    g_requested = true;
    // Leaves every running event loop, nested modal ones included. Before the main
    // loop has begun there is none to leave: start-up checks endRequested() instead.
    if (g_loopRunning && QCoreApplication::instance())
        QCoreApplication::exit(g_code);
}

bool endRequested()
{
    return g_requested;
}

int exitCode()
{
    return g_code;
}

void setEventLoopRunning(bool running)
{
    g_loopRunning = running;
}

void reset()
{
    g_requested = false;
    g_code = 0;
}

} // namespace rw::Program
