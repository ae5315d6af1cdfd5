// The Scheduling section's loads and paints at three sizes of agency (10,000, 1,000,000
// and 5,000,000 visits, 274 a day from 1 January 2024; 200 carers, 2,000 clients, one
// visit in ten shared), each beside the fewest statements that read the same rows, run
// directly in the same process (prepared once, each visit built once from its rows with
// its fields and the names of its links, as the views need it):
//   31-day load   - one carer's 31 days through the schedule manager and the store,
//                   beside NeedApptsQuery's statement for that carer and those days;
//   group day (20) - twenty carers' one day, beside that statement for the twenty;
//   month view    - one carer's month view read (beside its statement), and drawn
//                   (beside the same month drawn without appointments);
//   week view     - the same carer's week drawn, beside the week drawn empty;
//   date change   - the day view in group mode moved on a day: post, load, draw
//                   (beside the statement for the twenty carers' new day and the
//                   same twenty columns drawn empty);
//   paint         - the day view with 20 columns and 200 visits drawn, beside the same
//                   grid drawn empty.
// Every view marks the visits that overlap another on their schedule; the carer whose
// week and month are drawn is the one of the first twenty with the most such visits that
// month, and the marks drawn in each view are counted and printed.
//
// Every carer in the group, as the Scheduling section holds them:
//   group day (200)  - all 200 carers ticked in group mode (the day view showing one):
//                      the day view's 200 columns, the week and month views' 200
//                      schedules loaded, and the day drawn; beside one statement that
//                      reads the month view's days (which hold the week's and the day's),
//                      every visit with its links (kWindowSql, D1 and D2 the first and
//                      last day of the month view), each visit built once from its rows
//                      with its fields and the names of its links (readVisits);
//   month step (200) - Next Day in that group from 31 January onto 1 February: pending
//                      changes posted, the days the month view no longer shows let go,
//                      the 28 it adds loaded, the day drawn; beside the visits of the 28
//                      days let go (built untimed) dropped, and kWindowSql over the 28
//                      days it adds, its visits built the same way.
// Their small agency has 20,000 visits: the one of 10,000 holds five weeks, less than
// the month view's six, so the same days would not hold the same visits.
//
// With --server the agencies (10k and 1M; 20k and 1M for every carer in the group) are
// copied onto a private PostgreSQL cluster started for the run and stopped at its end,
// Rotawell works on the server, and the direct side runs the same statements, as the
// server engine words them, through libpq: prepared once on a connection of its own, the
// rows fetched whole and each visit built from their text as above.
#include "AgencyData.h"
#include "ServerAgency.h"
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
#include <memory>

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


// Every visit that touches the days from D1 to D2, whoever's schedules it is on, with
// each of its links: what a group of every carer shows, read as one statement.
const char* kWindowSql = R"(SELECT GroupAppt.*, GroupLink.SchedName FROM GroupAppt CROSS JOIN GroupLink
  ON (GroupLink.ApptID = GroupAppt.ApptID COLLATE NOCASE) AND (GroupLink.ApptID = GroupAppt.ApptID)
  WHERE StartDate >= date(:D1, '-1 day') AND StartDate <= :D2 AND EndDate >= :D1
UNION ALL
SELECT GroupAppt.*, GroupLink.SchedName FROM GroupAppt CROSS JOIN GroupLink
  ON (GroupLink.ApptID = GroupAppt.ApptID COLLATE NOCASE) AND (GroupLink.ApptID = GroupAppt.ApptID)
  WHERE "EndDate" > date("StartDate", '+1 day') AND StartDate < date(:D1, '-1 day') AND EndDate >= :D1)";

// A visit as the views need it, built straight from the rows of kWindowSql (GroupAppt's
// columns in their order, then SchedName): its fields once, and the names of all its links.
struct Visit
{
    QString id;
    QDate startDate, endDate;
    QTime startTime, endTime;
    QString description;
    bool alarmEnabled = false;
    int alarmAdvance = 0;
    QStringList names;
};

// The engine's "yyyy-MM-dd" and "HH:mm:ss", read as a hand-written reader would.
QDate isoDate(const QString& s)
{
    if (s.size() < 10)
        return {};
    const QStringView t(s);
    return QDate(t.first(4).toInt(), t.sliced(5, 2).toInt(), t.sliced(8, 2).toInt());
}
QTime isoTime(const QString& s)
{
    if (s.size() < 8)
        return {};
    const QStringView t(s);
    return QTime(t.first(2).toInt(), t.sliced(3, 2).toInt(), t.sliced(6, 2).toInt());
}

// The rows of one visit come together, as in the store's read.
QList<Visit> readVisits(QSqlQuery& q)
{
    QList<Visit> out;
    while (q.next()) {
        QString id = q.value(0).toString();
        if (out.isEmpty() || out.constLast().id != id)
            out.append(Visit{std::move(id), isoDate(q.value(1).toString()), isoDate(q.value(3).toString()),
                             isoTime(q.value(2).toString()), isoTime(q.value(4).toString()), q.value(5).toString(),
                             q.value(6).toBool(), q.value(7).toInt(), {}});
        out.last().names.append(q.value(8).toString());
    }
    g_sink += out.size();
    return out;
}

// The same from libpq's text: on the server GroupAppt.* ends with its rowid column, so
// the link's name is the last column.
QList<Visit> readVisits(const PgResult& r)
{
    QList<Visit> out;
    const int name = r.columns() - 1;
    for (int row = 0; row < r.rows(); ++row) {
        QString id = r.string(row, 0);
        if (out.isEmpty() || out.constLast().id != id)
            out.append(Visit{std::move(id), isoDate(r.string(row, 1)), isoDate(r.string(row, 3)),
                             isoTime(r.string(row, 2)), isoTime(r.string(row, 4)), r.string(row, 5),
                             std::atoi(r.text(row, 6)) != 0, std::atoi(r.text(row, 7)), {}});
        out.last().names.append(r.string(row, name));
    }
    g_sink += out.size();
    return out;
}

// The store's read done directly: the schedules' visits with their links, each visit
// built once as the views need it.
struct Direct
{
    QSqlQuery need;
    std::unique_ptr<PgConnection> pg;
    std::unique_ptr<PgStatement> pgNeed;
    Direct(const QSqlDatabase& db, const QString& needSql, ServerRun* server, const QString& data) : need(db)
    {
        if (server) {
            pg = std::make_unique<PgConnection>(server->conninfo(data));
            pgNeed = std::make_unique<PgStatement>(*pg, needSql);
            return;
        }
        need.setForwardOnly(true);
        need.prepare(needSql);
    }
    void load(const QStringList& names, const QDate& first, const QDate& last)
    {
        if (pgNeed) {
            pgNeed->bind(QStringLiteral("Names"), StoreQueries::namesParam(names).toUtf8());
            pgNeed->bind(QStringLiteral("D1"), first.toString(Qt::ISODate).toUtf8());
            pgNeed->bind(QStringLiteral("D2"), last.toString(Qt::ISODate).toUtf8());
            readVisits(pgNeed->exec());
            return;
        }
        need.bindValue(QStringLiteral(":Names"), StoreQueries::namesParam(names));
        need.bindValue(QStringLiteral(":D1"), first.toString(Qt::ISODate));
        need.bindValue(QStringLiteral(":D2"), last.toString(Qt::ISODate));
        need.exec();
        readVisits(need);
    }
};

// The store's statements pointed at the agency of that size; its data folder.
QString useAgency(StoreQueries& queries, int visits, ServerRun* server)
{
    const QString data = server ? server->agency(visits) : dataFolderOf(agencyFolder(visits));
    for (Query* q : queries.all())
        q->setDatabaseName(data);
    return data;
}

Twins measure(int visits, ServerRun* server)
{
    QApplication::processEvents();
    Twins out;
    StoreQueries queries;
    const QString data = useAgency(queries, visits, server);
    const QStringList carers = carerNames();
    // The same days at both sizes, within the smaller agency's five weeks: what is shown is
    // the same, only the history around it grows.
    const QDate last(2024, 1, 31);
    Direct direct(Database::connection(data), queries.needApptsQuery->runSql(), server, data);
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
        [&] { direct.load({carers[7]}, last.addDays(-30), last); });

    QList<SchedKey> group;
    for (int c = 0; c < 20; ++c)
        group.append({carers[c], last});
    out["group day (20)"] = paired(
        kRuns, [&] { fresh([&](ScheduleManager& m) { m.setNeeds(&view, group); }); },
        [&] { direct.load(carers.mid(0, 20), last, last); });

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
        [&] { direct.load({marked}, monthFrom, monthFrom.addDays(41)); });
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
        // The twin draws the same twenty columns empty: a manager with no store loads nothing.
        ScheduleManager bare;
        DayView grid(&bare);
        grid.resize(1400, 900);
        grid.setActiveTemplate(DayView::Template::Comparative);
        grid.setCompDate(at2);
        grid.setCompNames(names);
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
                direct.load(names, at2, at2);
                grid.setCurrentDate(at2);
                QPainter p(&canvas);
                grid.render(p, canvas.size());
            });
    }
    return out;
}

// The Scheduling section's three views over one manager and its store, as it holds
// them in group mode: the week and month views follow the day view's date.
struct GroupViews
{
    ScheduleManager manager;
    AppointmentStore store;
    DayView day;
    GlanceView week, month;
    GroupViews(StoreQueries* queries, const QDate& date, const QStringList& names)
        : store(queries, &manager), day(&manager), week(GlanceView::Span::Week, &manager),
          month(GlanceView::Span::Month, &manager)
    {
        day.resize(1400, 900);
        day.onDateChanging = [this](const QDate&) { manager.postAllAppointments(); };
        day.onDateChanged = [this](const QDate& d) {
            week.setDisplayDate(d);
            month.setDisplayDate(d);
        };
        day.setActiveTemplate(DayView::Template::Comparative);
        day.setCompDate(date);
        week.setDisplayDate(date);
        month.setDisplayDate(date);
        show(names);
    }
    // What OK in the visible-schedules dialog does.
    void show(const QStringList& names)
    {
        day.setCompNames(names);
        week.setScheduleNames(names);
        month.setScheduleNames(names);
    }
    void draw(QImage& canvas) const
    {
        QPainter p(&canvas);
        day.render(p, canvas.size());
    }
};

// Ours on a fresh set of views each run (made and let go untimed), its twin in turn
// (what it starts from made untimed too).
Twin pairedFresh(int runs, const std::function<std::unique_ptr<GroupViews>()>& make,
                 const std::function<void(GroupViews&)>& ours, const std::function<void()>& directFrom,
                 const std::function<void()>& direct)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<GroupViews> views = make();
        a.push_back(timeMs([&] { ours(*views); }));
        views.reset();
        directFrom();
        b.push_back(timeMs(direct));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

std::map<int, qsizetype> g_held; // visits held after the group day, by agency size

Twins measureGroup(int visits, ServerRun* server)
{
    QApplication::processEvents();
    Twins out;
    StoreQueries queries;
    const QString data = useAgency(queries, visits, server);
    const QStringList carers = carerNames();
    QSqlQuery window(Database::connection(data));
    std::unique_ptr<PgConnection> pg(server ? new PgConnection(server->conninfo(data)) : nullptr);
    std::unique_ptr<PgStatement> pgWindow(pg ? new PgStatement(*pg, QString::fromLatin1(kWindowSql)) : nullptr);
    if (!pg) {
        window.setForwardOnly(true);
        window.prepare(QString::fromLatin1(kWindowSql));
    }
    auto readWindow = [&](const QDate& first, const QDate& last) {
        if (pgWindow) {
            pgWindow->bind(QStringLiteral("D1"), first.toString(Qt::ISODate).toUtf8());
            pgWindow->bind(QStringLiteral("D2"), last.toString(Qt::ISODate).toUtf8());
            return readVisits(pgWindow->exec());
        }
        window.bindValue(QStringLiteral(":D1"), first.toString(Qt::ISODate));
        window.bindValue(QStringLiteral(":D2"), last.toString(Qt::ISODate));
        window.exec();
        return readVisits(window);
    };
    QImage canvas(1400, 900, QImage::Format_ARGB32_Premultiplied);
    // What the direct side holds: the visits it built, and those it lets go.
    QList<Visit> held, dropped;

    // Wednesday 17 January 2024: its month view shows 31 December to 10 February.
    const QDate day(2024, 1, 17);
    out["group day (200)"] = pairedFresh(
        kRuns, [&] { return std::make_unique<GroupViews>(&queries, day, QStringList{carers[0]}); },
        [&](GroupViews& v) {
            v.show(carers);
            v.draw(canvas);
            g_held[visits] = v.manager.appts().size();
        },
        [&] { held.clear(); }, [&] { held = readWindow(QDate(2023, 12, 31), QDate(2024, 2, 10)); });

    // From 31 January onto 1 February: the month view moves from 31 December - 10 February
    // to 28 January - 9 March: it lets go of 31 December to 27 January and takes up
    // 11 February to 9 March.
    out["month step (200)"] = pairedFresh(
        kRuns, [&] { return std::make_unique<GroupViews>(&queries, QDate(2024, 1, 31), carers); },
        [&](GroupViews& v) {
            v.day.nextDate();
            v.draw(canvas);
        },
        [&] {
            held.clear();
            dropped = readWindow(QDate(2023, 12, 31), QDate(2024, 1, 27));
        },
        [&] {
            dropped.clear();
            held = readWindow(QDate(2024, 2, 11), QDate(2024, 3, 9));
        });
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
    // "--group": only the figures of every carer in the group; "--server": on a
    // PostgreSQL server, at the two smaller sizes.
    const bool groupOnly = app.arguments().contains(QStringLiteral("--group"));
    const bool onServer = app.arguments().contains(QStringLiteral("--server"));
    std::vector<std::pair<int, std::string>> groupSizes{{20000, "20k"}, {1000000, "1M"}, {5000000, "5M"}};
    std::vector<std::pair<int, std::string>> sizes{{10000, "10k"}, {1000000, "1M"}, {5000000, "5M"}};
    if (onServer) {
        groupSizes.pop_back();
        sizes.pop_back();
    }
    for (const auto& s : sizes)
        agencyFolder(s.first);
    for (const auto& s : groupSizes)
        agencyFolder(s.first);
    std::unique_ptr<ServerRun> server(onServer ? new ServerRun : nullptr);
    if (groupOnly) {
        std::vector<SizedTwins> group;
        for (const auto& [visits, label] : groupSizes)
            group.push_back({label, measureGroup(visits, server.get())});
        std::printf("\nmedians of %d runs, ours and direct in turn\n", kRuns);
        printTwins(group);
        Database::closeAll();
        return 0;
    }
    std::vector<SizedTwins> each, group;
    for (const auto& [visits, label] : sizes)
        each.push_back({label, measure(visits, server.get())});
    for (const auto& [visits, label] : groupSizes)
        group.push_back({label, measureGroup(visits, server.get())});
    const Twin painted = paint();
    std::printf("\nmedians of %d runs, ours and direct in turn; direct: the fewest statements that read the same rows,"
                " prepared once, run in this process%s\n",
                kRuns, onServer ? " through libpq on a PostgreSQL server" : "");
    printTwins(each);
    std::printf("\nevery carer in the group (the small agency holds the month views' days whole):\n");
    printTwins(group);
    std::printf("visits held after the group day:");
    for (const auto& [visits, label] : groupSizes)
        std::printf(" %lld (%s)", static_cast<long long>(g_held[visits]), label.c_str());
    std::printf("\npaint, 20 columns: 200 visits %.2f ms, empty grid %.2f ms, ratio %.2f\n", painted.ours, painted.direct,
                painted.ours / painted.direct);
    std::printf("clash marks drawn: day view %d of 200 visits; week view", g_marks[0].day);
    for (const auto& [visits, label] : sizes)
        std::printf(" %d (%s)", g_marks[visits].week, label.c_str());
    std::printf("; month view");
    for (const auto& [visits, label] : sizes)
        std::printf(" %d (%s)", g_marks[visits].month, label.c_str());
    std::printf("\n(checksum %lld)\n", static_cast<long long>(g_sink));
    Database::closeAll();
    return 0;
}
