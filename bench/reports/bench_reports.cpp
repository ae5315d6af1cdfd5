// The daily appointment list at two sizes of agency (10,000 and 1,000,000 visits over
// ten years; 200 carers, 2,000 clients), for one day with 300 visits across the carers
// (the agency's 274 of that day and 26 more, added for the run and taken back after):
//   query   - QueryReport2 opened (it reads and holds every row and value) and closed,
//             beside the statement it runs (its engine form) and the quoted statement,
//             each prepared once and run directly, every value read;
//   layout  - the pages laid out: the rows walked, the settings row, the employee and
//             client look-ups;
//   render  - the laid-out pages drawn into a PDF file, beside the same texts and the
//             logo drawn straight onto a QPdfWriter.
#include "AgencyData.h"
#include "database/Database.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "platform/PagedOutput.h"
#include "reports/BandedReport.h"
#include "reports/ReportForms.h"

#include <QApplication>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rw;
using namespace rwbench;

namespace {

constexpr int kRuns = 7;
constexpr int kExtraVisits = 26;
const QDate kDay(2024, 1, 20); // within the smaller agency's five weeks
qint64 g_sink = 0;

struct Figures
{
    double query = 0, engineDirect = 0, quotedDirect = 0;
    double layout = 0, render = 0, straight = 0;
    int rows = 0, engineRows = 0, quotedRows = 0, pages = 0;
};

QPageLayout a4()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 12.7),
                       QPageLayout::Millimeter);
}

// Runs a statement directly and reads every value; rows: how many it returned.
double readAll(QSqlQuery& q, const QDate& day, int& rows)
{
    return timeMs([&] {
        q.bindValue(QStringLiteral(":d1"), day.toString(Qt::ISODate));
        q.bindValue(QStringLiteral(":d2"), day.toString(Qt::ISODate));
        q.exec();
        const int columns = q.record().count();
        rows = 0;
        while (q.next()) {
            ++rows;
            for (int c = 0; c < columns; ++c)
                g_sink += q.value(c).isNull() ? 0 : 1;
        }
    });
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The same texts and pictures in the same places, drawn without the report.
struct Line
{
    QFont font;
    QColor colour;
    QRectF rect;
    Qt::Alignment alignment;
    QString text;
    QImage picture;
};

QList<QList<Line>> linesOf(const report::ReportDocument& d, double dotsPerMm)
{
    QList<QList<Line>> pages;
    for (const report::LaidOutPage& p : d.pages) {
        QList<Line> lines;
        for (const report::LaidOutBand& b : p.bands)
            for (const report::LaidOutElement& e : b.elements) {
                const QRectF r(e.rect.x() * dotsPerMm, e.rect.y() * dotsPerMm, e.rect.width() * dotsPerMm,
                               e.rect.height() * dotsPerMm);
                lines.append({e.element->font, e.element->colour, r, e.element->alignment, e.text, e.picture});
            }
        pages.append(lines);
    }
    return pages;
}

void drawStraight(const QList<QList<Line>>& pages, const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageLayout(a4());
    QPainter p(&writer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        for (const Line& l : pages[i]) {
            if (!l.picture.isNull()) {
                p.drawImage(l.rect, l.picture);
                p.setPen(QPen(Qt::black, 0.25 * writer.resolution() / 25.4, Qt::DashLine));
                p.drawRect(l.rect);
            } else if (!l.text.isEmpty()) {
                p.setFont(l.font);
                p.setPen(l.colour);
                p.drawText(l.rect, int(l.alignment) | Qt::TextSingleLine, l.text);
            }
        }
    }
}

Figures measure(int visits)
{
    Figures f;
    const QString working = agencyFolder(visits);
    const QString data = dataFolderOf(working);
    QSqlDatabase db = Database::connection(data);
    // The day's extra visits and the agency's settings row (with its logo) stand only
    // for this run.
    db.transaction();
    {
        QSqlQuery a(db), g(db), s(db);
        a.prepare(QStringLiteral("INSERT INTO appointment VALUES (?, ?, ?, ?)"));
        g.prepare(QStringLiteral("INSERT INTO GroupAppt VALUES (?, ?, ?, ?, ?, ?, 0, 15)"));
        for (int i = 0; i < kExtraVisits; ++i) {
            const QString id = QStringLiteral("EXTRA%1").arg(i);
            a.addBindValue(id);
            a.addBindValue(1 + i * 37);
            a.addBindValue(QStringLiteral("Extra Client %1").arg(i));
            a.addBindValue(1 + (i * 7) % kCarers);
            a.exec();
            g.addBindValue(id);
            g.addBindValue(kDay.toString(Qt::ISODate));
            g.addBindValue(QStringLiteral("19:00:00"));
            g.addBindValue(kDay.toString(Qt::ISODate));
            g.addBindValue(QStringLiteral("19:30:00"));
            g.addBindValue(QStringLiteral("Extra visit"));
            g.exec();
        }
        QImage logo(200, 200, QImage::Format_RGB32);
        logo.fill(QColor(0x2f, 0x78, 0xc4));
        s.prepare(QStringLiteral("INSERT INTO settings (CompanyName, Address1, PostCode, PhoneNumber, Logo) "
                                 "VALUES ('Acme Care', '1 High St', 'LS1 4AB', '0113 496 0000', ?)"));
        s.addBindValue(pictureFieldFromImage(logo));
        s.exec();
    }

    DataModule tables;
    tables.setDataFolder(data);
    tables.personnelTable()->open();
    tables.customerTable()->open();
    tables.settingsTable()->open();
    AppointmentListReport form(working, &tables);
    Query* q = form.listQuery();
    q->setParam(QStringLiteral("d1"), kDay);
    q->setParam(QStringLiteral("d2"), kDay);

    QSqlQuery engine(db), quoted(db);
    engine.setForwardOnly(true);
    quoted.setForwardOnly(true);
    engine.prepare(q->runSql());
    quoted.prepare(Query::translate(q->sql(), false));
    std::vector<double> ours, direct, quotedMs;
    for (int i = 0; i < kRuns; ++i) {
        // Opening reads and holds every row and value, as the direct run reads them;
        // walking the rows is the layout's.
        ours.push_back(timeMs([&] {
            q->open();
            f.rows = q->rowCount();
            g_sink += q->valueAt(f.rows - 1, q->fieldCount() - 1).isNull() ? 0 : 1;
            q->close();
        }));
        direct.push_back(readAll(engine, kDay, f.engineRows));
        quotedMs.push_back(readAll(quoted, kDay, f.quotedRows));
    }
    f.query = median(ours);
    f.engineDirect = median(direct);
    f.quotedDirect = median(quotedMs);

    QTemporaryDir dir;
    const QSizeF printable = a4().paintRect(QPageLayout::Millimeter).size();
    form.setTitleDay(kDay);
    q->open();
    std::optional<report::ReportDocument> document;
    f.layout = medianMs(kRuns, [&] { document = form.layOut(printable); });
    f.pages = int(document->pages.size());
    const QString ourFile = dir.filePath(QStringLiteral("ours.pdf"));
    f.render = medianMs(kRuns, [&] {
        PdfOutput out(ourFile, a4(), form.title());
        report::BandedReport::render(*document, out);
    });
    q->close();
    const QList<QList<Line>> lines = linesOf(*document, QPdfWriter(dir.filePath(QStringLiteral("probe.pdf"))).resolution() / 25.4);
    const QString straightFile = dir.filePath(QStringLiteral("straight.pdf"));
    f.straight = medianMs(kRuns, [&] { drawStraight(lines, straightFile); });
    std::printf("  %d visits: %d rows (direct %d, quoted %d) on %d pages; PDF %lld bytes (straight %lld)\n", visits,
                f.rows, f.engineRows, f.quotedRows, f.pages,
                static_cast<long long>(QFileInfo(ourFile).size()), static_cast<long long>(QFileInfo(straightFile).size()));

    tables.personnelTable()->close();
    tables.customerTable()->close();
    tables.settingsTable()->close();
    db.rollback();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    agencyFolder(10000);
    agencyFolder(1000000);
    const Figures s = measure(10000);
    const Figures l = measure(1000000);
    std::printf("\nmedians of %d runs, in ms; direct: the statement prepared once and run in this process\n", kRuns);
    std::printf("%-34s %10s %10s %10s\n", "", "10k", "1M", "1M / 10k");
    auto row = [](const char* name, double a, double b) {
        std::printf("%-34s %10.2f %10.2f %10.2f\n", name, a, b, b / a);
    };
    row("query (QueryReport2)", s.query, l.query);
    row("  direct, the statement it runs", s.engineDirect, l.engineDirect);
    row("  direct, the quoted statement", s.quotedDirect, l.quotedDirect);
    row("layout", s.layout, l.layout);
    row("render to PDF", s.render, l.render);
    row("  straight drawing onto QPdfWriter", s.straight, l.straight);
    std::printf("\nratios                                    10k        1M\n");
    std::printf("query / direct (statement it runs)  %10.2f %10.2f\n", s.query / s.engineDirect, l.query / l.engineDirect);
    std::printf("query / direct (quoted statement)   %10.2f %10.2f\n", s.query / s.quotedDirect, l.query / l.quotedDirect);
    std::printf("render / straight                   %10.2f %10.2f\n", s.render / s.straight, l.render / l.straight);
    std::printf("(layout + render) / straight        %10.2f %10.2f\n", (s.layout + s.render) / s.straight,
                (l.layout + l.render) / l.straight);
    std::printf("(checksum %lld)\n", static_cast<long long>(g_sink));
    Database::closeAll();
    return 0;
}
