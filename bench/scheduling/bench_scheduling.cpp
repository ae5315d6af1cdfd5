// The Scheduling section's loads and paints at two sizes of agency (10,000 and
// 1,000,000 visits over ten years; 200 carers, 2,000 clients, one visit in ten shared),
// each beside the same statements run directly in the same process:
//   31-day load   - one carer's 31 days through the schedule manager and the store;
//   group day     - twenty carers' one day;
//   month view    - one carer's month view read (beside its statements), and drawn
//                   (beside the same month drawn without appointments);
//   week view     - the same carer's week drawn, beside the week drawn empty;
//   date change   - the day view in group mode moved on a day: post, load, draw
//                   (beside the loads alone);
//   paint         - the day view with 20 columns and 200 visits drawn, beside the same
//                   grid drawn empty.
// Every view marks the visits that overlap another on their schedule; the carer whose
// week and month are drawn is the one of the first twenty with the most such visits that
// month, and the marks drawn in each view are counted and printed.
#include "AgencyData.h"
#include "database/Database.h"
#include "database/Shared.h"
#include "scheduling/DayView.h"
#include "scheduling/GlanceView.h"
#include "scheduling/core/AppointmentStore.h"
#include "scheduling/core/StoreQueries.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <map>

using namespace rw;
using namespace rw::sched;
using namespace rwbench;

namespace {

constexpr int kRuns = 15;
qint64 g_sink = 0;

// Ours and its twin, a run of each in turn: a machine that slows down or speeds up
// while the figures are taken weighs on both alike.
Twin paired(int runs, const std::function<void()>& ours, const std::function<void()>& direct)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(timeMs(ours));
        b.push_back(timeMs(direct));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

// The clash marks a view draws.
struct Marks
{
    int day = 0, week = 0, month = 0;
};
std::map<int, Marks> g_marks;

int marksOf(const GlanceView& view)
{
    int n = 0;
    for (int i = 0; i < view.visitCount(); ++i)
        if (view.visitDescription(i).contains(QLatin1String("Clashes with")))
            ++n;
    return n;
}

int marksOf(const DayView& view)
{
    int n = 0;
    for (int i = 0; i < view.visitCount(); ++i)
        if (view.visitDescription(i).contains(QLatin1String("Clashes with")))
            ++n;
    return n;
}

// The store's reads done directly: the schedule's appointments, then each one's links.
struct Direct
{
    QSqlQuery need, links;
    explicit Direct(const QSqlDatabase& db, const QString& needSql) : need(db), links(db)
    {
        need.setForwardOnly(true);
        links.setForwardOnly(true);
        need.prepare(needSql);
        links.prepare(QStringLiteral("SELECT rowid, * FROM GroupLink WHERE ApptID = ?"));
    }
    void load(const QString& name, const QDate& first, const QDate& last)
    {
        QSet<QString> seen;
        need.bindValue(QStringLiteral(":SchedName"), name);
        need.bindValue(QStringLiteral(":D1"), first.toString(Qt::ISODate));
        need.bindValue(QStringLiteral(":D2"), last.toString(Qt::ISODate));
        need.exec();
        const int columns = need.record().count();
        QStringList ids;
        while (need.next()) {
            for (int c = 0; c < columns; ++c)
                g_sink += need.value(c).isNull() ? 0 : 1;
            ids << need.value(1).toString();
        }
        for (const QString& id : ids) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            links.addBindValue(id);
            links.exec();
            while (links.next())
                g_sink += links.value(1).toString().size();
        }
    }
};

Twins measure(int visits)
{
    QApplication::processEvents();
    Twins out;
    const QString data = dataFolderOf(agencyFolder(visits));
    StoreQueries queries;
    for (Query* q : queries.all())
        q->setDatabaseName(data);
    const QStringList carers = carerNames();
    // The same days at both sizes, within the smaller agency's five weeks: what is shown is
    // the same, only the history around it grows.
    const QDate last(2024, 1, 31);
    Direct direct(Database::connection(data), queries.needApptsQuery->runSql());
    QObject view;

    auto fresh = [&](const std::function<void(ScheduleManager&)>& work) {
        ScheduleManager manager;
        AppointmentStore store(&queries, &manager);
        work(manager);
    };
    auto days = [&](const QString& name, const QDate& first, int n) {
        QList<SchedKey> keys;
        for (int d = 0; d < n; ++d)
            keys.append({name, first.addDays(d)});
        return keys;
    };

    out["31-day load"] = paired(
        kRuns, [&] { fresh([&](ScheduleManager& m) { m.setNeeds(&view, days(carers[7], last.addDays(-30), 31)); }); },
        [&] { direct.load(carers[7], last.addDays(-30), last); });

    QList<SchedKey> group;
    for (int c = 0; c < 20; ++c)
        group.append({carers[c], last});
    out["group day (20)"] = paired(
        kRuns, [&] { fresh([&](ScheduleManager& m) { m.setNeeds(&view, group); }); },
        [&] {
            for (int c = 0; c < 20; ++c)
                direct.load(carers[c], last, last);
        });

    QImage canvas(1400, 900, QImage::Format_ARGB32_Premultiplied);
    // The carer of the first twenty with the most clashing visits in the month: their
    // week and month are drawn with marks.
    QString marked = carers[3];
    {
        ScheduleManager m;
        AppointmentStore store(&queries, &m);
        int most = -1;
        for (int c = 0; c < 20; ++c) {
            GlanceView month(GlanceView::Span::Month, &m);
            month.resize(1400, 4000);
            month.setDisplayDate(last);
            month.setScheduleNames({carers[c]});
            const int n = marksOf(month);
            if (n > most) {
                most = n;
                marked = carers[c];
            }
        }
    }
    const QDate firstOfMonth(last.year(), last.month(), 1);
    const QDate monthFrom = firstOfMonth.addDays(-(firstOfMonth.dayOfWeek() % 7));
    out["month view load"] = paired(
        kRuns,
        [&] {
            fresh([&](ScheduleManager& m) {
                GlanceView month(GlanceView::Span::Month, &m);
                month.setDisplayDate(last);
                month.setScheduleNames({marked});
            });
        },
        [&] { direct.load(marked, monthFrom, monthFrom.addDays(41)); });
    {
        ScheduleManager m;
        AppointmentStore store(&queries, &m);
        GlanceView month(GlanceView::Span::Month, &m);
        month.resize(1000, 700);
        month.setDisplayDate(last);
        month.setScheduleNames({marked});
        // Drawn, beside the same month with nobody's schedule.
        GlanceView empty(GlanceView::Span::Month, &m);
        empty.resize(1000, 700);
        empty.setDisplayDate(last);
        out["month view drawn"] = paired(kRuns, [&] { month.render(&canvas); }, [&] { empty.render(&canvas); });
        g_marks[visits].month = marksOf(month);

        GlanceView week(GlanceView::Span::Week, &m);
        week.resize(1000, 700);
        week.setDisplayDate(last);
        week.setScheduleNames({marked});
        GlanceView emptyWeek(GlanceView::Span::Week, &m);
        emptyWeek.resize(1000, 700);
        emptyWeek.setDisplayDate(last);
        out["week view drawn"] = paired(kRuns, [&] { week.render(&canvas); }, [&] { emptyWeek.render(&canvas); });
        g_marks[visits].week = marksOf(week);
    }

    {
        ScheduleManager m;
        AppointmentStore store(&queries, &m);
        DayView day(&m);
        day.resize(1400, 900);
        day.onDateChanging = [&m](const QDate&) { m.postAllAppointments(); };
        QStringList names = carers.mid(0, 20);
        day.setActiveTemplate(DayView::Template::Comparative);
        day.setCompDate(last.addDays(-20));
        day.setCompNames(names);
        QDate at = last.addDays(-20), at2 = at;
        out["date change (20)"] = paired(
            kRuns,
            [&] {
                at = at.addDays(1);
                day.setCurrentDate(at);
                QPainter p(&canvas);
                day.render(p, canvas.size());
            },
            [&] {
                at2 = at2.addDays(1);
                for (const QString& n : names)
                    direct.load(n, at2, at2);
            });
    }
    return out;
}

// Drawing 20 columns with 200 visits against the same grid empty.
Twin paint()
{
    ScheduleManager m;
    DayView day(&m);
    day.resize(1400, 900);
    const QDate d(2025, 3, 9);
    QStringList names;
    for (int c = 0; c < 20; ++c)
        names << QStringLiteral("Carer %1").arg(c);
    day.setActiveTemplate(DayView::Template::Comparative);
    day.setCompDate(d);
    day.setCompNames(names);
    QImage canvas(1400, 900, QImage::Format_ARGB32_Premultiplied);
    Twin p;
    p.direct = medianMs(kRuns, [&] {
        QPainter painter(&canvas);
        day.render(painter, canvas.size());
    });
    // Ten visits a column, some overlapping, held by the manager as after a load (no
    // store is attached, so nothing is written).
    for (int i = 0; i < 200; ++i) {
        Appointment* a = m.makeAppointment(QStringLiteral("Q%1").arg(i));
        const QTime start = QTime(7, 0).addSecs((i % 10) * 3600 + (i % 3) * 900);
        a->setPeriod(d, start, d, start.addSecs(50 * 60));
        a->setDescription(QStringLiteral("Visit to client %1 with a longer text").arg(i));
        a->addScheduleName(names[i % 20]);
        a->setPersistent(true);
    }
    day.setCompNames(names);
    p.ours = medianMs(kRuns, [&] {
        QPainter painter(&canvas);
        day.render(painter, canvas.size());
    });
    g_marks[0].day = marksOf(day);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    agencyFolder(10000);
    agencyFolder(1000000);
    const auto small = measure(10000);
    const auto large = measure(1000000);
    const Twin painted = paint();
    std::printf("\nmedians of %d runs, ours and direct in turn; direct: the same statements prepared once, run in this process\n", kRuns);
    printTwins(small, large);
    std::printf("paint, 20 columns: 200 visits %.2f ms, empty grid %.2f ms, ratio %.2f\n", painted.ours, painted.direct,
                painted.ours / painted.direct);
    std::printf("clash marks drawn: day view %d of 200 visits; week view %d and %d, month view %d and %d (10k, 1M)\n",
                g_marks[0].day, g_marks[10000].week, g_marks[1000000].week, g_marks[10000].month,
                g_marks[1000000].month);
    std::printf("(checksum %lld)\n", static_cast<long long>(g_sink));
    Database::closeAll();
    return 0;
}
