/*
 * Times the program's start from outside. On the child side, rotawellChild runs the whole start-up
 * in the working folder with recorded messages and, optionally, a scripted printer. It times the
 * table check through the Startup hook, and once the main window reports started it prints "check
 * <ms>" and then "shown" and quits. On the parent side, timeChild starts this same executable with
 * the given arguments, hands over its monotonic clock in RW_BENCH_T0, and reads the child's output
 * until "shown" appears.
 */
#include "ChildStart.h"

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "dataui/CheckTables.h"
#include "platform/PrinterService.h"
#include "support/ScriptedMessages.h"
#include "support/ScriptedPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace rwbench {

void phase(const char* what)
{
    if (!qEnvironmentVariableIsSet("RW_BENCH_PHASES"))
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 t0 = qgetenv("RW_BENCH_T0").toLongLong();
    // CLOCK_MONOTONIC is shared by parent and child on one machine, so now minus the parent's T0
    // is the time since the parent launched the child; without T0 it prints 0.0.
    const double ms = t0 > 0 ? (qint64(now.tv_sec) * 1000000000 + now.tv_nsec - t0) / 1e6 : 0.0;
    std::fprintf(stderr, "%8.1f ms  %s\n", ms, what);
}

void reportShown()
{
    std::printf("shown\n");
    // Flushed so the parent, reading a pipe, sees the word at once rather than when the child
    // exits.
    std::fflush(stdout);
}

int rotawellChild(int argc, char** argv, const QString& workingFolder, const QString& printers)
{
    phase("main entered");
    rw::RotawellApplication app(argc, argv);
    phase("application object made");
    QDir::setCurrent(workingFolder);
    rwtest::ScriptedMessageService messages;
    // Messages are recorded instead of waiting on a user, and they are printed after the event
    // loop ends.
    rw::Messages::setService(&messages);
    // The parent asked the print system once; asking again here would add a query to
    // every start that Rotawell itself does not make.
    rwtest::ScriptedPrinterService scripted({QStringLiteral("Benchmark printer")});
    if (printers != QLatin1String("system"))
        rw::Printers::setService(&scripted);

    // The table check as this start pays for it: the library loaded into a fresh
    // process, its progress window shown.
    double checkMs = 0;
    // The hook replaces the plain table check with a timed call; checkMs is read later, in the
    // started handler.
    rw::Startup startup([&checkMs](const QString& dataFolder) {
        QElapsedTimer t;
        t.start();
        rw::checkTablesIn(dataFolder);
        checkMs = t.nsecsElapsed() / 1e6;
    });
    const bool ok = startup.run();
    phase("start-up steps 1 to 10 done");
    if (!ok) {
        // On failure the recorded messages are printed and the child returns 1 without printing
        // "shown", so the parent reports it and ends.
        std::fprintf(stderr, "start-up ended: %s\n", qPrintable(messages.texts().join(QLatin1String(" | "))));
        return 1;
    }
    QObject::connect(startup.mainWindow(), &rw::MainWindow::started, &app, [&] {
        phase("main window shown");
        // "check" is printed unflushed before reportShown flushes both lines, so the parent always
        // holds the check line by the time it sees "shown".
        std::printf("check %.3f\n", checkMs);
        reportShown();
        QCoreApplication::exit(0);
    });
    // Deferred to the running event loop, so showing the window and its started signal are handled
    // inside app.exec().
    QTimer::singleShot(0, &app, [&startup] { startup.showMainWindow(); });
    const int code = app.exec();
    for (const QString& t : messages.texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(t));
    return code;
}

QString printersForChildren()
{
    // Asked once in the parent and passed to every child as an argument.
    return rw::SystemPrinterService().printerNames().isEmpty() ? QStringLiteral("scripted")
                                                               : QStringLiteral("system");
}

ChildRun timeChild(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The start time is taken right before QProcess::start, so phase offsets in the child count
    // from the launch.
    env.insert(QStringLiteral("RW_BENCH_T0"), QString::number(qint64(start.tv_sec) * 1000000000 + start.tv_nsec));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), args);
    QByteArray out;
    // A start after an unclean stop on a large file may take long on a busy machine.
    while (p.waitForReadyRead(300000)) {
        out += p.readAll();
        if (out.contains("shown")) {
            ChildRun run;
            // The shown time runs from the elapsed timer started just before the launch to the
            // chunk that holds "shown".
            run.shownMs = t.nsecsElapsed() / 1e6;
            p.waitForFinished(60000);
            // Only output already read is searched for "check "; the child's order of printing
            // guarantees it is there.
            for (const QByteArray& line : out.split('\n'))
                if (line.startsWith("check "))
                    run.checkMs = line.mid(6).toDouble();
            return run;
        }
    }
    p.waitForFinished(60000);
    std::fprintf(stderr, "child %s did not show its window\n", qPrintable(args.join(QLatin1Char(' '))));
    std::exit(1);
}

} // namespace rwbench
