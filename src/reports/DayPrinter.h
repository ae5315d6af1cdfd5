#pragma once
// The day printer: the day grid as the day view shows it (a column per schedule and
// date, a row per time increment, the appointments as boxes with their text), printed
// on pages through the banded report: the agency's name and a title head every page
// and its number ends it, the column headers head every page's grid, each time row is
// a band, and the appointments are drawn over the rows of each page.
//
// Its own settings are fixed (title, margins); the rest is the day view's grid
// (sched::DayGrid), handed to it before each print. The printed hours are the agency's
// working hours (the grid's prime time), widened to whole hours that hold every visit
// of the printed columns, a visit's part after midnight included. The printable width
// is shared by the columns, never narrower than the view's smallest column: columns
// that would be narrower go on further pages across. At most rowsPerPage rows go on a
// page; the rows are shared out evenly over as few pages as that allows, and fill the
// printable height.
//
// Every visit shows at least its client's name: with its times when there is room, in
// smaller type when the box is small, and beside a narrowed box when even the smallest
// type does not fit inside it.
//
// Printing runs on this thread and lets pending events through after every page, so
// that abort() (the progress dialog's Cancel) can act: it stops the assembly of pages,
// or, once pages are being sent, aborts the job.
#include "platform/PagedOutput.h"
#include "scheduling/core/DayGrid.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QMargins>
#include <QObject>
#include <QTime>
#include <functional>

namespace rw::sched {
class ScheduleManager;
} // namespace rw::sched

namespace rw::reports {

// Component name: TJvTFDaysPrinter.
class DayPrinter : public QObject
{
    Q_OBJECT
public:
    explicit DayPrinter(sched::ScheduleManager* manager, QObject* parent = nullptr);
    ~DayPrinter() override;

    // Progress while printing: the current step and the total.
    std::function<void(int current, int total)> onApptProgress;     // appointments processed (total estimated)
    std::function<void(int current, int total)> onAssembleProgress; // pages assembled
    std::function<void(int current, int total)> onPrintProgress;    // pages sent

    // Fixed settings.
    QString title() const { return QStringLiteral("Rotawell"); }
    // Left, top, right and bottom, in hundredths of an inch.
    QMargins pageMargins() const { return QMargins(25, 17, 25, 63); }
    // Millimetres: the agency's name and the page's title above the grid, the page
    // number below it.
    double headerHeight() const { return 12; }
    double footerHeight() const { return 5; }
    // The agency's name at the top of every page, asked for at each print.
    std::function<QString()> agencyName;
    // The paper is the printer's; the title and margins are the printer's own.
    PageSetup pageSetup() const;

    // Set before each print.
    int rowsPerPage() const { return m_rowsPerPage; }
    void setRowsPerPage(int rows) { m_rowsPerPage = qMax(1, rows); }
    int colsPerPage() const { return m_colsPerPage; } // 0: all columns on each page
    void setColsPerPage(int cols) { m_colsPerPage = qMax(0, cols); }
    QColor gridLineColor() const { return m_gridLineColor; }
    void setGridLineColor(const QColor& c) { m_gridLineColor = c; }

    // The day view's grid, as it stood when the print was asked for.
    void setGrid(const sched::DayGrid& grid) { m_grid = grid; }
    int colCount() const { return int(m_grid.columns.size()); }
    QString colSchedName(int col) const { return m_grid.columns.value(col).name; }
    QDate colSchedDate(int col) const { return m_grid.columns.value(col).date; }
    int granularity() const { return m_grid.granularity; }
    QFont font() const { return m_grid.font; }
    QTime gridStartTime() const { return m_grid.gridStart; }
    sched::DayGrid::Grouping grouping() const { return m_grid.grouping; }

    // Of the last print: the hours printed, the rows and the rows on each page, the
    // page's title, and what each visit's box showed.
    QTime firstRowTime() const { return QTime::fromMSecsSinceStartOfDay(m_firstMs); }
    QTime lastRowEnd() const; // 23:59:59.999 for midnight
    int rowCount() const { return m_geo.rows; }
    int rowsOnPage() const { return m_geo.rowsOnPage; }
    double rowHeightMm() const { return m_geo.rowHeight; }
    QString pageTitle() const { return m_pageTitle; }
    struct BoxText
    {
        int col;
        QString description; // the visit's text, its client's name
        QString text;        // as printed, line breaks included
        double points;       // its type size
        bool beside;         // beside a narrowed box, not inside it
        QRectF box;          // millimetres within its column, from the first row's top
        QRectF textRect;     // likewise
    };
    QList<BoxText> boxTexts() const;

    // Prints straight to the output; returns when printing has finished (true) or was
    // aborted (false). A failure of the output is thrown as PrintError.
    bool printDirect(PagedOutput& output);
    void abort() { m_aborted = true; }
    bool printing() const { return m_printing; }

private:
    // An appointment's box in one column, copied when printing starts, so that nothing
    // the user does meanwhile can pull it away.
    struct Box
    {
        int col;
        int startMs, endMs; // within the column's day
        int lane, lanes;
        QString times, text;
        // Where its text goes, once the page's geometry is known.
        QString shown;
        double points = 0;
        bool beside = false;
        QRectF rect, textRect; // millimetres within the column, from the first row's top
    };
    // Where everything goes on a page, in millimetres.
    struct Geometry
    {
        double rowHeaderWidth = 0, groupHeight = 0, columnHeight = 0;
        double colWidth = 0, rowHeight = 0;
        int colsPerPage = 1, colPages = 1, rows = 0, rowsOnPage = 1;
    };

    // The one lane layout of a column's boxes: side by side where they overlap.
    static void layLanesOut(QList<Box>& boxes);
    void processAppointments();
    void chooseRows();
    QString titleOfPage() const;
    Geometry geometryFor(const QSizeF& printable) const;
    void placeTexts();
    double mmOf(int viewPixels) const { return viewPixels * 25.4 / (m_grid.dpi > 0 ? m_grid.dpi : 96); }
    QString groupCaption(int col) const;
    QString columnCaption(int col) const;
    void drawHeaders(QPainter& p, const QRectF& band, double dpm, int colPage) const;
    void drawRow(QPainter& p, const QRectF& band, double dpm, int colPage, int row) const;
    void drawBoxes(QPainter& p, double dpm, int colPage, int firstRow, int lastRow, double rowsTopMm) const;

    sched::ScheduleManager* m_manager;
    int m_rowsPerPage = 48;
    int m_colsPerPage = 0;
    QColor m_gridLineColor = Qt::black;

    sched::DayGrid m_grid;

    // One print.
    QList<Box> m_boxes;
    Geometry m_geo;
    int m_firstMs = 0, m_endMs = 0; // the hours printed, in the day's milliseconds
    QString m_pageTitle;
    bool m_aborted = false;
    bool m_printing = false;
};

} // namespace rw::reports
