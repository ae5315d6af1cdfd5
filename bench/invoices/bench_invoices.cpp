// The Invoices section's month search at two sizes of agency (10,000 and 1,000,000
// visits over ten years; 200 carers, 2,000 clients, one visit in ten shared), the same
// month at both, so that only the history around it grows:
//   month search - FIND APPOINTMENTS for January 2024 through the section (the query
//                  opened, its rows held, the results grid's model reset), beside the
//                  quoted statement prepared once and run directly, every value read;
//   grid shown   - from the search's end to the results grid laid out and painted.
// Prints the medians, the rows found, the ratio of each search to its direct twin and
// the ratio of the large agency's figures to the small one's.
#include "AgencyData.h"
#include "database/Database.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "invoices/InvoicesSection.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rw;
using namespace rwbench;

namespace {

constexpr int kRuns = 7;
qint64 g_sink = 0;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures
{
    int rows = 0;
    double search = 0, direct = 0, grid = 0;
};

Figures measure(int visits)
{
    Figures f;
    const QString data = dataFolderOf(agencyFolder(visits));
    DataModule module;
    module.setDataFolder(data);
    InvoicesServices services;
    services.data = &module;
    InvoicesSection section(services);
    section.resize(1000, 700);
    section.show();
    QApplication::processEvents();
    if (!section.enter())
        std::exit(2);
    section.onInsertInvoiceClicked();
    section.findChild<QComboBox*>(QStringLiteral("cbmonths1"))->setCurrentIndex(0);
    section.findChild<QSpinBox*>(QStringLiteral("seYear1"))->setValue(2024);
    auto* grid = section.findChild<QTableView*>(QStringLiteral("dbgInvoiceResults"));
    QApplication::processEvents();

    // The search, then the grid shown: the two parts of one press, timed apart.
    std::vector<double> searches, grids;
    for (int i = 0; i < kRuns; ++i) {
        section.onInvoiceCancelClicked();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        section.onSearchInvoicesClicked();
        const qint64 searched = t.nsecsElapsed();
        QApplication::processEvents();
        grid->viewport()->repaint();
        const qint64 shown = t.nsecsElapsed();
        searches.push_back(searched / 1e6);
        grids.push_back((shown - searched) / 1e6);
        f.rows = grid->model()->rowCount();
    }
    f.search = median(searches);
    f.grid = median(grids);

    QSqlQuery direct(Database::connection(data));
    direct.setForwardOnly(true);
    direct.prepare(section.invoiceQuery()->runSql());
    int directRows = 0;
    f.direct = medianMs(kRuns, [&] {
        direct.bindValue(QStringLiteral(":D1"), QStringLiteral("2024-01-01"));
        direct.bindValue(QStringLiteral(":D2"), QStringLiteral("2024-02-01"));
        direct.exec();
        const int columns = direct.record().count();
        directRows = 0;
        while (direct.next()) {
            ++directRows;
            for (int c = 0; c < columns; ++c)
                g_sink += direct.value(c).isNull() ? 0 : 1;
        }
    });
    if (directRows != f.rows) {
        std::fprintf(stderr, "the section found %d rows, the statement %d\n", f.rows, directRows);
        std::exit(3);
    }
    section.onHomeClicked();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No box is shown: a search that found nothing would stop the run here.
    rwtest::ScriptedMessageService messages;
    Messages::setService(&messages);
    agencyFolder(10000);
    agencyFolder(1000000);
    const Figures small = measure(10000);
    const Figures large = measure(1000000);
    std::printf("\nmedians of %d runs; direct: the quoted statement prepared once, run in this process\n", kRuns);
    std::printf("%-14s %8s %11s %11s %7s %11s\n", "", "rows", "search", "direct", "ratio", "grid shown");
    for (const auto& [name, f] : {std::pair{"10,000", small}, std::pair{"1,000,000", large}})
        std::printf("%-14s %8d %8.2f ms %8.2f ms %7.2f %8.2f ms\n", name, f.rows, f.search, f.direct,
                    f.search / f.direct, f.grid);
    std::printf("1M / 10k: search %.2f, direct %.2f, rows %.2f, grid %.2f\n", large.search / small.search,
                large.direct / small.direct, double(large.rows) / small.rows, large.grid / small.grid);
    std::printf("messages shown: %lld; (checksum %lld)\n", static_cast<long long>(messages.shown.size()),
                static_cast<long long>(g_sink));
    Messages::setService(nullptr);
    Database::closeAll();
    return 0;
}
