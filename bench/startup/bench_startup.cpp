// Start-up time, measured from outside: each run starts a fresh process of this program
// (a child mode) and times from QProcess::start to the child's report that its main
// window is shown. Three kinds of child, interleaved in one run:
//   bare     - a Qt Widgets program that only shows a window;
//   empty    - Rotawell's start-up (steps 1 to 10 and the show steps) on a new working
//              folder, so the table check creates every table;
//   large    - the same on the 1,000,000-appointment database the table-check
//              benchmark builds (bench_startcheck builds it on first use).
// Prints the median and best of each and the goal: Rotawell within 1.5 x the bare
// program plus the table check's own time (measured here in-process on the same data).
#include "app/Application.h"
#include "app/ControlPanel.h"
#include "app/Startup.h"
#include "database/CheckTables.h"
#include "database/Database.h"
#include "database/Shared.h"
#include "platform/MessageService.h"
#include "platform/PrinterService.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 7;

void reportShown()
{
    std::printf("shown\n");
    std::fflush(stdout);
}

int childBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(689, 530);
    w.show();
    QTimer::singleShot(0, &app, [] {
        reportShown();
        QCoreApplication::exit(0);
    });
    return app.exec();
}

// For context: the same bare window with a line of text and the printer list read, the
// two things every start of Rotawell must do that the bare window never does (loading
// the fonts, asking the print service).
int childTextAndPrinters(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int printers = int(rw::SystemPrinterService().printerNames().size());
    QLabel w(QStringLiteral("Rotawell: %1 printer(s)").arg(printers));
    w.resize(689, 530);
    w.show();
    QTimer::singleShot(0, &app, [] {
        reportShown();
        QCoreApplication::exit(0);
    });
    return app.exec();
}

int childRotawell(int argc, char** argv, const QString& workingFolder)
{
    rw::RotawellApplication app(argc, argv);
    QDir::setCurrent(workingFolder);
    // Nothing may wait for a user: messages are recorded and printed afterwards.
    rw::ScriptedMessageService messages;
    rw::Messages::setService(&messages);
    rw::ScriptedPrinterService printers({QStringLiteral("Benchmark printer")});
    if (rw::SystemPrinterService().printerNames().isEmpty())
        rw::Printers::setService(&printers);

    QElapsedTimer phase;
    phase.start();
    TStartup startup(&rw::checkTablesIn);
    const bool ok = startup.run();
    const double runMs = phase.nsecsElapsed() / 1e6;
    if (!ok) {
        std::fprintf(stderr, "start-up ended: %s\n", qPrintable(messages.texts().join(QLatin1String(" | "))));
        return 1;
    }
    QObject::connect(startup.mainWindow, &TFrmControlPanel::started, &app, [&] {
        if (qEnvironmentVariableIsSet("RW_BENCH_PHASES"))
            std::fprintf(stderr, "steps 1-10 %.1f ms, to shown %.1f ms\n", runMs, phase.nsecsElapsed() / 1e6);
        reportShown();
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(0, &app, [&startup] { startup.showMainWindow(); });
    const int code = app.exec();
    for (const QString& t : messages.texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(t));
    return code;
}

double timeChild(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), args);
    while (p.waitForReadyRead(60000)) {
        if (p.readAll().contains("shown")) {
            const double ms = t.nsecsElapsed() / 1e6;
            p.waitForFinished(60000);
            return ms;
        }
    }
    p.waitForFinished(60000);
    std::fprintf(stderr, "child %s did not show its window\n", qPrintable(args.join(QLatin1Char(' '))));
    std::exit(1);
}

double timeCheck(const QString& dataFolder)
{
    QElapsedTimer t;
    t.start();
    rw::checkTablesIn(dataFolder);
    const double ms = t.nsecsElapsed() / 1e6;
    rw::Database::closeAll();
    return ms;
}

struct Figures
{
    double median, best;
};
Figures summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front()};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && QByteArray(argv[1]) == "--child") {
        if (QByteArray(argv[2]) == "bare")
            return childBare(argc, argv);
        if (QByteArray(argv[2]) == "text")
            return childTextAndPrinters(argc, argv);
        return childRotawell(argc, argv, QString::fromLocal8Bit(argv[3]));
    }

    QApplication app(argc, argv);
    const QString large = QStringLiteral(RW_LARGE_CACHE);
    if (!QFile::exists(QDir(large).filePath(QStringLiteral("complete")))) {
        std::printf("the large database is missing; running bench_startcheck to build it ...\n");
        std::fflush(stdout);
        const QString builder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_startcheck"));
        if (QProcess::execute(builder, {}) != 0) {
            std::fprintf(stderr, "could not build the large database with %s\n", qPrintable(builder));
            return 1;
        }
    }

    std::vector<double> bare, text, empty, full, checkEmpty, checkFull;
    for (int i = 0; i < kRuns; ++i) {
        bare.push_back(timeChild({QStringLiteral("--child"), QStringLiteral("bare")}));
        text.push_back(timeChild({QStringLiteral("--child"), QStringLiteral("text")}));
        {
            QTemporaryDir dir;
            empty.push_back(timeChild({QStringLiteral("--child"), QStringLiteral("rotawell"), dir.path()}));
        }
        full.push_back(timeChild({QStringLiteral("--child"), QStringLiteral("rotawell"), large}));
        {
            QTemporaryDir dir;
            checkEmpty.push_back(timeCheck(rw::dataFolderOf(dir.path())));
        }
        checkFull.push_back(timeCheck(rw::dataFolderOf(large)));
    }

    const Figures b = summarise(bare), t = summarise(text), e = summarise(empty), f = summarise(full);
    const Figures ce = summarise(checkEmpty), cf = summarise(checkFull);
    std::printf("%d runs each, times from process start to main window shown\n", kRuns);
    std::printf("bare Qt Widgets window            median %8.1f ms   best %8.1f ms\n", b.median, b.best);
    std::printf("bare + text + printer list        median %8.1f ms   best %8.1f ms\n", t.median, t.best);
    std::printf("Rotawell, empty data folder       median %8.1f ms   best %8.1f ms\n", e.median, e.best);
    std::printf("Rotawell, 1,000,000 appointments  median %8.1f ms   best %8.1f ms\n", f.median, f.best);
    std::printf("table check alone: empty %.1f ms, large %.1f ms (medians, in-process)\n", ce.median, cf.median);
    const double goalEmpty = 1.5 * b.median + ce.median, goalFull = 1.5 * b.median + cf.median;
    std::printf("goal 1.5 x bare + check: empty %.1f ms (%s), large %.1f ms (%s)\n", goalEmpty,
                e.median <= goalEmpty ? "met" : "missed", goalFull, f.median <= goalFull ? "met" : "missed");
    std::printf("against bare + text + printer list: empty %.2f x, large %.2f x (check time taken off)\n",
                (e.median - ce.median) / t.median, (f.median - cf.median) / t.median);
    return 0;
}
