// Rotawell: the home-care agency's desktop program.
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/DataVerifier.h"
#include "app/Program.h"
#include "app/Startup.h"
#include "dataui/CheckTables.h"

#include <QTimer>

using rw::MainWindow;
using rw::Startup;

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--verify-data") {
        QCoreApplication verifying(argc, argv);
        return rw::DataVerifier::verifyMain(QString::fromLocal8Bit(argv[2]));
    }
    rw::RotawellApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the program ends through its own close steps

    Startup startup(&rw::checkTablesIn);
    if (!startup.run())
        return rw::Program::exitCode();

    // Once the window is up, the whole data file is checked beside the user's work.
    rw::DataVerifier verifier;
    QObject::connect(startup.mainWindow(), &MainWindow::started, &verifier,
                     [&verifier, &startup] { verifier.start(startup.mainWindow()->dataFolder()); });
    QTimer::singleShot(0, &app, [&startup] {
        rw::Program::setEventLoopRunning(true);
        startup.showMainWindow();
    });
    const int code = app.exec();
    return rw::Program::endRequested() ? rw::Program::exitCode() : code;
}
