// The banded report's page rules on numbered rows: headers and footers on every page,
// a new page per group, a group header printed again over a page break, a band taller
// than a page, and stopping while laying out or while sending pages; an output that
// refuses the job names the printer or file that refused it.
#include "reports/BandedReport.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QTest>

using namespace rw;
using namespace rw::report;

namespace {

// A page 100 mm high: a 10 mm header, an 8 mm footer, 10 mm rows, groups of `perGroup`
// rows under a 12 mm header.
struct Small
{
    NumberedSource rows;
    BandedReport report;
    // The group break and its reprint can be switched off per instance; the page header, footer
    // and row heights stay fixed.
    explicit Small(int count, int perGroup, bool forceNewPage = true, bool reprint = true) : rows(count)
    {
        report.setSource(&rows);
        ReportElement label;
        label.name = QStringLiteral("label");
        report.addBand(QStringLiteral("header"), BandType::PageHeader, 10).elements << label;
        ReportBand& group = report.addBand(QStringLiteral("group"), BandType::GroupHeader, 12);
        // The lambda holds `this`, so the key is read from this object's own rows at the current
        // row: with perGroup 2, rows 0 and 1 give key 0 and row 2 gives key 1, which starts a new
        // group.
        group.groupKey = [this, perGroup] { return QVariant(rows.value({}).toInt() / perGroup); };
        group.forceNewPage = forceNewPage;
        group.reprintOnNewPage = reprint;
        ReportElement row;
        row.name = QStringLiteral("row");
        row.kind = ReportElement::Kind::DataField;
        row.dataField = QStringLiteral("n");
        // Prefixes the field's text, so a detail's first element reads "row 0", the form that
        // pagesOf and the expected pages use.
        row.onPrint = [](QString& text) { text = QStringLiteral("row ") + text; };
        report.addBand(QStringLiteral("detail"), BandType::Detail, 10).elements << row;
        report.addBand(QStringLiteral("footer"), BandType::PageFooter, 8);
    }
};

// Each page as its bands' names, a detail with its row's printed text.
QStringList pagesOf(const ReportDocument& d)
{
    QStringList pages;
    for (const LaidOutPage& p : d.pages) {
        QStringList bands;
        for (const LaidOutBand& b : p.bands)
            bands << (b.band->type == BandType::Detail ? b.elements.first().text : b.band->name);
        pages << bands.join(QLatin1Char(','));
    }
    return pages;
}

// Pages in memory that a printer or a file, named as the user knows it, refuses at one
// step of the job.
struct RefusingOutput : ImageOutput
{
    enum Step { Begin, Page, End };
    // A 120 mm square page with 10 mm margins leaves 100 by 100 mm, the size the reports here are
    // laid out for.
    RefusingOutput(Step refused, const QString& printer, const QString& file)
        : ImageOutput(QPageLayout(QPageSize(QSizeF(120, 120), QPageSize::Millimeter), QPageLayout::Portrait,
                                  QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter),
                      30),
          refused(refused), printer(printer), file(file)
    {
    }
    QString printerName() const override { return printer; }
    QString fileName() const override { return file; }
    // Begin and Page refuse before the base class is called, so the refused step never reaches the
    // image output.
    bool beginJob(QPainter& painter) override { return refused != Begin && ImageOutput::beginJob(painter); }
    bool nextPage(QPainter& painter) override { return refused != Page && ImageOutput::nextPage(painter); }
    // The base call comes first, so the job is ended and the output closed before the refusal is
    // reported; the test then checks that it is no longer active.
    bool endJob(QPainter& painter) override { return ImageOutput::endJob(painter) && refused != End; }
    Step refused;
    QString printer, file;
};

} // namespace

class TestBandedReport : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs pagination once for each row added here, fetching the columns by name.
    void pagination_data();
    void pagination();
    void footerSitsAtTheBottom();
    void bandTallerThanAPageStandsAlone();
    void drawingsCoverTheirBandOrThePage();
    void stoppingWhileLayingOutOrSending();
    void refusalNamesThePrinterOrTheFile_data();
    void refusalNamesThePrinterOrTheFile();
};

void TestBandedReport::pagination_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perGroup");
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QStringList>("pages");
    // Body: 100 - 10 - 8 = 82 mm: a group header and seven rows.
    QTest::newRow("no rows: one page of header and footer") << 0 << 5 << true << QStringList{"header,footer"};
    // Keys 0, 0, 1 put rows 0 and 1 under one group; row 2's new key forces a new page.
    QTest::newRow("a new page per group")
        << 3 << 2 << true << QStringList{"header,group,row 0,row 1,footer", "header,group,row 2,footer"};
    // A group header of 12 mm and seven rows of 10 mm fill the 82 mm body exactly, so rows 7 and 8
    // go to a second page under the reprinted group header.
    QTest::newRow("a long group repeats its header")
        << 9 << 100 << true
        << QStringList{"header,group,row 0,row 1,row 2,row 3,row 4,row 5,row 6,footer", "header,group,row 7,row 8,footer"};
    QTest::newRow("without reprint the next page starts with rows")
        << 9 << 100 << false
        << QStringList{"header,group,row 0,row 1,row 2,row 3,row 4,row 5,row 6,footer", "header,row 7,row 8,footer"};
}

void TestBandedReport::pagination()
{
    QFETCH(int, rows);
    QFETCH(int, perGroup);
    QFETCH(bool, reprint);
    QFETCH(QStringList, pages);
    // forceNewPage stays on; only the reprint varies between rows.
    Small s(rows, perGroup, true, reprint);
    const std::optional<ReportDocument> d = s.report.layout(QSizeF(100, 100));
    QVERIFY(d);
    QCOMPARE(pagesOf(*d), pages);
}

void TestBandedReport::footerSitsAtTheBottom()
{
    Small s(2, 10);
    const std::optional<ReportDocument> d = s.report.layout(QSizeF(100, 100));
    QVERIFY(d);
    const LaidOutPage& page = d->pages.first();
    QCOMPARE(page.bands.last().band->name, QStringLiteral("footer"));
    // The footer's top is 100 - 8 = 92 however little the body holds; here the body ends at 10 +
    // 12 + 2 × 10 = 42.
    QCOMPARE(page.bands.last().top, 92.0);
    QCOMPARE(page.bands[1].top, 10.0); // the group under the header
    // Row indexes start at 0, and both bounds are inclusive: two rows give 0 and 1.
    QCOMPARE(page.firstRow, 0);
    QCOMPARE(page.lastRow, 1);
}

void TestBandedReport::bandTallerThanAPageStandsAlone()
{
    NumberedSource rows(2);
    BandedReport r;
    r.setSource(&rows);
    // A 150 mm detail with no header or footer cannot fit a 100 mm page, and two rows give it
    // twice.
    r.addBand(QStringLiteral("detail"), BandType::Detail, 150);
    const std::optional<ReportDocument> d = r.layout(QSizeF(100, 100));
    QVERIFY(d);
    QCOMPARE(d->pages.size(), 2); // one to a page, not a page without end
}

void TestBandedReport::drawingsCoverTheirBandOrThePage()
{
    NumberedSource rows(3);
    BandedReport r;
    r.setSource(&rows);
    QList<std::pair<int, QRectF>> drawn; // row, place in millimetres
    ReportElement draw;
    draw.kind = ReportElement::Kind::Drawing;
    draw.draw = [&](const DrawContext& c) {
        // Dividing by dotsPerMm turns the device rectangle back into millimetres, so the checks do
        // not depend on resolution.
        drawn.append({c.row, QRectF(c.rect.topLeft() / c.dotsPerMm, c.rect.size() / c.dotsPerMm)});
    };
    r.addBand(QStringLiteral("row"), BandType::Detail, 12.5).elements << draw;
    // An overlay of height 0 is drawn once over the whole page, not per row.
    r.addBand(QStringLiteral("over"), BandType::Overlay, 0).elements << draw;
    // The laid-out width of 80 mm matches the printable width of the 100 mm page with 10 mm
    // margins.
    const std::optional<ReportDocument> d = r.layout(QSizeF(80, 100));
    QVERIFY(d && d->pages.size() == 1);
    ImageOutput out(QPageLayout(QPageSize(QSizeF(100, 120), QPageSize::Millimeter), QPageLayout::Portrait,
                                QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter),
                    254); // ten dots a millimetre
    QVERIFY(BandedReport::render(*d, out));
    // Three detail draws and one overlay draw make four.
    QCOMPARE(drawn.size(), 4);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(drawn[i].first, i);
        // Rows sit at 0, 12.5 and 25 mm, measured from the printable area's corner, not from the
        // paper's edge.
        QCOMPARE(drawn[i].second, QRectF(0, 12.5 * i, 80, 12.5));
    }
    // The overlay is drawn with row -1, since it belongs to no row.
    QCOMPARE(drawn[3].first, -1);
    QCOMPARE(drawn[3].second, QRectF(0, 0, 80, 100));
}

void TestBandedReport::stoppingWhileLayingOutOrSending()
{
    // Seven rows fit each page under the group header, so 30 rows make five pages: 4 × 7 = 28,
    // then 2.
    Small s(30, 100);
    int told = 0;
    // Returning false from the callback ends the layout, and layout then returns an empty
    // optional.
    QVERIFY(!s.report.layout(QSizeF(100, 100), [&](int page) {
        told = page;
        return page < 2;
    }));
    QCOMPARE(told, 2); // stopped at the page after the one that asked

    const std::optional<ReportDocument> d = s.report.layout(QSizeF(100, 100));
    QVERIFY(d && d->pages.size() == 5);
    ImageOutput out(QPageLayout(QPageSize(QSizeF(120, 120), QPageSize::Millimeter), QPageLayout::Portrait,
                                QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter),
                    30);
    // Returning false at page 3 aborts the render after three pages were started.
    QVERIFY(!BandedReport::render(*d, out, [](int page, int) { return page < 3; }));
    QVERIFY(out.aborted());
    QCOMPARE(out.pagesStarted(), 3); // what was sent stays sent
    QCOMPARE(out.pages().size(), 3);
    // Rendering again on the same output clears the abort and starts afresh: five pages, not three
    // plus five.
    QVERIFY(BandedReport::render(*d, out));
    QVERIFY(!out.aborted());
    QCOMPARE(out.pages().size(), 5);
}

void TestBandedReport::refusalNamesThePrinterOrTheFile_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    const QString laser = QStringLiteral("Office Laser"), pdf = QStringLiteral("/home/office/list.pdf");
    QTest::newRow("printer refuses the job") << int(RefusingOutput::Begin) << laser << QString()
                                             << QStringLiteral("The printer \"Office Laser\" could not start the print job.");
    QTest::newRow("printer refuses a page") << int(RefusingOutput::Page) << laser << QString()
                                            << QStringLiteral("The printer \"Office Laser\" could not start a new page.");
    QTest::newRow("printer refuses the pages drawn") << int(RefusingOutput::End) << laser << QString()
                                                     << QStringLiteral("The printer \"Office Laser\" did not take the print job.");
    // When a file is given, the message names the file even though a printer name is also known.
    QTest::newRow("printing to a file names the file") << int(RefusingOutput::Page) << laser << pdf
                                                        << QStringLiteral("The file \"%1\" could not be written.").arg(pdf);
    QTest::newRow("neither known") << int(RefusingOutput::Begin) << QString() << QString()
                                   << QStringLiteral("The print job could not start.");
}

void TestBandedReport::refusalNamesThePrinterOrTheFile()
{
    QFETCH(int, step);
    QFETCH(QString, printer);
    QFETCH(QString, file);
    QFETCH(QString, message);
    // Five pages ensure that a new page is requested, so the Page step is reached.
    Small s(30, 100);
    const std::optional<ReportDocument> d = s.report.layout(QSizeF(100, 100));
    QVERIFY(d);
    RefusingOutput out(RefusingOutput::Step(step), printer, file);
    try {
        // The refusal is expected as a PrintError thrown out of runPaintJob, so render's own
        // return value is not checked.
        runPaintJob(out, [&](PagedOutput& o) { BandedReport::render(*d, o); });
        QFAIL("the refusal was not reported");
    } catch (const PrintError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    QVERIFY(!out.active()); // stopped, nothing left half open
}

// The moc output is included because TestBandedReport declares Q_OBJECT in this source file.
QTEST_MAIN(TestBandedReport)
#include "tst_bandedreport.moc"
