// Rotawell: the home-care agency's desktop program.
#include "app/Application.h"
#include "app/Program.h"
#include "app/Startup.h"
#include "dataui/CheckTables.h"

#include <QTimer>

int main(int argc, char** argv)
{
    rw::RotawellApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the program ends through its own close steps

    TStartup startup(&rw::checkTablesIn);
    if (!startup.run())
        return rw::Program::exitCode();

    QTimer::singleShot(0, &app, [&startup] {
        rw::Program::setEventLoopRunning(true);
        startup.showMainWindow();
    });
    const int code = app.exec();
    return rw::Program::endRequested() ? rw::Program::exitCode() : code;
}
