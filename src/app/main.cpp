// Rotawell: the home-care agency's desktop program.
#include "app/Application.h"
#include "app/Log.h"
#include "app/MainWindow.h"
#include "app/DataVerifier.h"
#include "app/Program.h"
#include "app/Startup.h"
#include "database/Shared.h"
#include "dataui/CheckTables.h"
#include "platform/LogFile.h"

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
    // The log lies in the working folder, beside the data it speaks of.
    rw::LogFile::install(rw::currentWorkingFolder());
    qCInfo(rw::lcApp) << "started, process" << QCoreApplication::applicationPid();
    const auto ended = [](int code) {
        qCInfo(rw::lcApp) << "ended with code" << code;
        return code;
    };

    Startup startup(&rw::checkTablesIn);
    if (!startup.run())
        return ended(rw::Program::exitCode());

    // Once the window is up, the whole data file is checked beside the user's work.
    rw::DataVerifier verifier;
    QObject::connect(startup.mainWindow(), &MainWindow::started, &verifier,
                     [&verifier, &startup] { verifier.start(startup.mainWindow()->dataFolder()); });
    QTimer::singleShot(0, &app, [&startup] {
        rw::Program::setEventLoopRunning(true);
        startup.showMainWindow();
    });
    const int code = app.exec();
    return ended(rw::Program::endRequested() ? rw::Program::exitCode() : code);
}
