// Start-up time, measured from outside: each run starts a fresh process of this program
// (a child mode) and times from QProcess::start to the child's report that its main
// window is shown. The kinds of child, interleaved in one run:
//   bare     - a Qt Widgets program that only shows a window;
//   empty    - Rotawell's whole start-up on a new working folder, so the table check
//              creates every table;
//   10k, 1M  - the same on the agencies with 10,000 and 1,000,000 visits (200 carers
//              and 2,000 clients each).
// Prints the median and best of each, the table check's share, and the ratio of the
// large agency's start to the small one's: start-up must not grow with the history.
#include "AgencyData.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "dataui/CheckTables.h"
#include "support/ScriptedMessages.h"
#include "support/ScriptedPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using rw::MainWindow;
using rw::Startup;

namespace {

constexpr int kRuns = 7;

// With RW_BENCH_PHASES set, a child tells how far from its start it got at each stage.
// The parent hands over its clock at the start (both read CLOCK_MONOTONIC).
void phase(const char* what)
{
    if (!qEnvironmentVariableIsSet("RW_BENCH_PHASES"))
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 t0 = qgetenv("RW_BENCH_T0").toLongLong();
    const double ms = t0 > 0 ? (qint64(now.tv_sec) * 1000000000 + now.tv_nsec - t0) / 1e6 : 0.0;
    std::fprintf(stderr, "%8.1f ms  %s\n", ms, what);
}

void reportShown()
{
    std::printf("shown\n");
    std::fflush(stdout);
}

int childBare(int argc, char** argv)
{
    phase("main entered");
    QApplication app(argc, argv);
    phase("application object made");
    QWidget w;
    w.resize(689, 530);
    w.show();
    QTimer::singleShot(0, &app, [] {
        phase("window shown");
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

int childRotawell(int argc, char** argv, const QString& workingFolder, bool systemPrinters)
{
    phase("main entered");
    rw::RotawellApplication app(argc, argv);
    phase("application object made");
    QDir::setCurrent(workingFolder);
    // Nothing may wait for a user: messages are recorded and printed afterwards.
    rwtest::ScriptedMessageService messages;
    rw::Messages::setService(&messages);
    // The parent asked the print system once; asking again here would add a query to
    // every start that Rotawell itself does not make.
    rwtest::ScriptedPrinterService printers({QStringLiteral("Benchmark printer")});
    if (!systemPrinters)
        rw::Printers::setService(&printers);

    // The table check as this start pays for it: the library loaded into a fresh
    // process, its progress window shown.
    double checkMs = 0;
    Startup startup([&checkMs](const QString& dataFolder) {
        QElapsedTimer t;
        t.start();
        rw::checkTablesIn(dataFolder);
        checkMs = t.nsecsElapsed() / 1e6;
    });
    const bool ok = startup.run();
    phase("start-up steps 1 to 10 done");
    if (!ok) {
        std::fprintf(stderr, "start-up ended: %s\n",
                     qPrintable(messages.texts().join(QLatin1String(" | "))));
        return 1;
    }
    QObject::connect(startup.mainWindow(), &MainWindow::started, &app, [&] {
        phase("main window shown");
        std::printf("check %.3f\n", checkMs);
        reportShown();
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(0, &app, [&startup] { startup.showMainWindow(); });
    const int code = app.exec();
    for (const QString& t : messages.texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(t));
    return code;
}

struct ChildRun
{
    double shownMs = 0;
    double checkMs = 0; // Rotawell only
};

ChildRun timeChild(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RW_BENCH_T0"),
               QString::number(qint64(start.tv_sec) * 1000000000 + start.tv_nsec));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), args);
    QByteArray out;
    while (p.waitForReadyRead(60000)) {
        out += p.readAll();
        if (out.contains("shown")) {
            ChildRun run;
            run.shownMs = t.nsecsElapsed() / 1e6;
            p.waitForFinished(60000);
            for (const QByteArray& line : out.split('\n'))
                if (line.startsWith("check "))
                    run.checkMs = line.mid(6).toDouble();
            return run;
        }
    }
    p.waitForFinished(60000);
    std::fprintf(stderr, "child %s did not show its window\n",
                 qPrintable(args.join(QLatin1Char(' '))));
    std::exit(1);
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
        return childRotawell(argc, argv, QString::fromLocal8Bit(argv[3]),
                             argc >= 5 && QByteArray(argv[4]) == "system");
    }

    QApplication app(argc, argv);
    const QString small = rwbench::agencyFolder(10000);
    const QString large = rwbench::agencyFolder(1000000);
    // Without an installed printer Rotawell would end at once; it is then given one.
    const QString printers = rw::SystemPrinterService().printerNames().isEmpty()
                                 ? QStringLiteral("scripted")
                                 : QStringLiteral("system");
    const QString child = QStringLiteral("--child");

    std::vector<double> bare, text, empty, tenThousand, million, checkSmall, checkLarge;
    for (int i = 0; i < kRuns; ++i) {
        bare.push_back(timeChild({child, QStringLiteral("bare")}).shownMs);
        text.push_back(timeChild({child, QStringLiteral("text")}).shownMs);
        {
            QTemporaryDir dir;
            empty.push_back(timeChild({child, QStringLiteral("rotawell"), dir.path(), printers}).shownMs);
        }
        ChildRun run = timeChild({child, QStringLiteral("rotawell"), small, printers});
        tenThousand.push_back(run.shownMs);
        checkSmall.push_back(run.checkMs);
        run = timeChild({child, QStringLiteral("rotawell"), large, printers});
        million.push_back(run.shownMs);
        checkLarge.push_back(run.checkMs);
    }

    const Figures b = summarise(bare), t = summarise(text), e = summarise(empty), s = summarise(tenThousand),
                  l = summarise(million), cs = summarise(checkSmall), cl = summarise(checkLarge);
    std::printf("%d runs each, times from process start to main window shown (%s printers)\n", kRuns,
                qPrintable(printers));
    std::printf("bare Qt Widgets window            median %8.1f ms   best %8.1f ms\n", b.median, b.best);
    std::printf("bare + text + printer list        median %8.1f ms   best %8.1f ms\n", t.median, t.best);
    std::printf("Rotawell, empty data folder       median %8.1f ms   best %8.1f ms\n", e.median, e.best);
    std::printf("Rotawell, 10,000 visits           median %8.1f ms   best %8.1f ms   (check %.1f ms)\n", s.median,
                s.best, cs.median);
    std::printf("Rotawell, 1,000,000 visits        median %8.1f ms   best %8.1f ms   (check %.1f ms)\n", l.median,
                l.best, cl.median);
    std::printf("ratio 1,000,000 / 10,000          median %8.2f      best %8.2f\n", l.median / s.median,
                l.best / s.best);
    return 0;
}
