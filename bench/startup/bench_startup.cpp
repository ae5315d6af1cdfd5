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
#include "ChildStart.h"
#include "platform/PrinterService.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using rwbench::ChildRun;
using rwbench::phase;
using rwbench::reportShown;
using rwbench::timeChild;

namespace {

constexpr int kRuns = 7;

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
        return rwbench::rotawellChild(argc, argv, QString::fromLocal8Bit(argv[3]),
                                      argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString());
    }

    QApplication app(argc, argv);
    const QString small = rwbench::agencyFolder(10000);
    const QString large = rwbench::agencyFolder(1000000);
    // Without an installed printer Rotawell would end at once; it is then given one.
    const QString printers = rwbench::printersForChildren();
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
