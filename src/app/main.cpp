// Rotawell: the home-care agency's desktop program.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/MainWindow.h"
#include "app/DataVerifier.h"
#include "app/Program.h"
#include "app/Startup.h"
#include "database/Database.h"
#include "dataui/CheckTables.h"

#include <QTimer>

using rw::MainWindow;
using rw::Startup;

int main(int argc, char** argv)
{
    // Help, the version, the data check and a wrong argument need no window, nor a
    // display: they are answered before the windowing system is reached.
    std::optional<rw::ServerChoice> dataChoice;
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        rw::CommandLine line;
        if (line.read(arguments) != rw::CommandLine::Action::Start) {
            QCoreApplication bare(argc, argv);
            rw::CommandLine::nameApplication();
            return line.runWithoutWindow();
        }
        dataChoice = line.dataChoice();
    }
    rw::RotawellApplication app(argc, argv);
    rw::CommandLine::nameApplication();
    app.setQuitOnLastWindowClosed(false); // the program ends through its own close steps
    const auto ended = [](int code) {
        qCInfo(rw::lcApp) << "ended with code" << code;
        return code;
    };

    const int code = [&] {
        Startup startup(&rw::checkTablesIn);
        startup.setWritesLog(true);
        startup.setDataChoice(dataChoice);
        if (!startup.run())
            return ended(rw::Program::exitCode());

        // Once the window is up, the whole data file is checked beside the user's work,
        // when that is due. Its process is stopped before the forms go.
        rw::DataVerifier verifier;
        QObject::connect(startup.mainWindow(), &MainWindow::started, &verifier,
                         [&verifier, &startup] { verifier.startIfDue(startup.mainWindow()->dataFolder()); });
        QTimer::singleShot(0, &app, [&startup] {
            rw::Program::setEventLoopRunning(true);
            startup.showMainWindow();
        });
        const int result = app.exec();
        return ended(rw::Program::endRequested() ? rw::Program::exitCode() : result);
    }();
    // Closed last, once nothing reads through it: the write-ahead log is carried into the
    // file and removed, so that the next start finds the file closed cleanly.
    rw::Database::closeAll();
    return code;
}
