// The data layer at two sizes of agency (10,000 and 1,000,000 visits, 200 carers and
// 2,000 clients each), every figure beside the same work done directly with prepared
// statements on the same connection, in one run:
//   edit cycle  - open "Appointment.db", locate a visit by ApptID, change one field,
//                 post, close (what the appointment editor does on each save);
//   walk        - 10,000 rows in index order;
//   first/last  - jumping to the first and to the last row;
//   nearest     - nearest-key positioning by a partial ApptID;
//   week load   - one carer's seven days through NeedApptsQuery, twenty carers in turn;
//   group load  - twenty carers' one day through one NeedApptsQuery;
//   memory      - resident memory after opening and walking 10,000 rows, in a process
//                 of its own, against the same on an empty table.
// Prints the medians, the ratio of each to its direct twin, and the ratio of the large
// agency's figure to the small one's.
//
// With --server the same agencies are copied onto a private PostgreSQL cluster started for
// the run (and stopped at its end), the data layer works on the server, and the direct
// side runs the same statements (as the server engine words them) through libpq, prepared
// once on a connection of its own, each value read as Qt's driver reads it; no memory
// figure is taken there, and the sizes are measured in turn three times, each figure's
// median kept.
#include "AgencyData.h"
#include "ServerAgency.h"
#include "database/Database.h"
#include "database/Shared.h"
#include "database/Table.h"
#include "scheduling/core/StoreQueries.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <algorithm>
#include <map>
#include <vector>

using namespace rw;
using namespace rwbench;

namespace {

constexpr int kRuns = 5;
constexpr int kCycles = 100;
constexpr int kWalk = 10000;
constexpr int kJumps = 1000;
constexpr int kServerRounds = 3;

qint64 g_sink = 0;

void readAll(QSqlQuery& q)
{
    const int columns = q.record().count();
    while (q.next())
        for (int c = 0; c < columns; ++c)
            g_sink += q.value(c).isNull() ? 0 : 1;
}

struct Pair
{
    double table = 0, direct = 0;
};

struct Figures
{
    std::map<std::string, Pair> pairs;
    double memory = 0, emptyMemory = 0;
};

// The memory child: opens the visit table of a data folder, walks up to 10,000 rows
// and prints its resident memory.
int memoryChild(const QString& data)
{
    Table t;
    t.setTableName(QStringLiteral("Appointment.db"));
    t.setDatabaseName(data);
    t.open();
    int n = 0;
    for (t.first(); !t.eof() && n < kWalk; t.next(), ++n)
        g_sink += t.field(QStringLiteral("ClientName")).asString().size();
    std::printf("%.2f\n", residentMb());
    t.close();
    Database::closeAll();
    return 0;
}

double memoryOf(const QString& data)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), data});
    p.waitForFinished(300000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

void readAll(const PgResult& r)
{
    for (int row = 0; row < r.rows(); ++row)
        for (int c = 0; c < r.columns(); ++c)
            g_sink += r.value(row, c).isNull() ? 0 : 1;
}

// The direct side's own statements on the server are written as one would for it (the
// key's index walked as it is ordered); the store's statement is the server engine's
// wording of Rotawell's text, as Rotawell runs it.
constexpr PgStatement::Words kServer = PgStatement::Words::Server;

// The data folder's work measured; on a server (server given) its twin runs through libpq.
Figures measure(int visits, ServerRun* server)
{
    Figures f;
    const QString data = server ? server->agency(visits) : dataFolderOf(agencyFolder(visits));
    std::unique_ptr<PgConnection> pg(server ? new PgConnection(server->conninfo(data)) : nullptr);
    QSqlDatabase db = Database::connection(data);
    QRandomGenerator rng(7);
    QStringList ids, prefixes;
    for (int i = 0; i < kCycles; ++i)
        ids << visitId(int(rng.bounded(visits)));
    for (int i = 0; i < kJumps; ++i)
        prefixes << visitId(int(rng.bounded(visits))).left(4 + int(rng.bounded(8)));

    // Edit cycle.
    int round = 0;
    f.pairs["edit cycle (x100)"].table = medianMs(kRuns, [&] {
        ++round;
        for (const QString& id : ids) {
            Table t;
            t.setTableName(QStringLiteral("Appointment.db"));
            t.setDatabaseName(data);
            t.open();
            if (!t.locate(QStringLiteral("ApptID"), id))
                std::exit(2);
            t.edit();
            t.setValue(QStringLiteral("ClientName"), QStringLiteral("Client t%1").arg(round));
            t.post();
            t.close();
        }
    });
    if (pg) {
        PgStatement sel(*pg, QStringLiteral("SELECT rowid, * FROM appointment WHERE apptid = ?"), kServer);
        PgStatement upd(*pg, QStringLiteral("UPDATE appointment SET clientname = ? WHERE rowid = ?"), kServer);
        f.pairs["edit cycle (x100)"].direct = medianMs(kRuns, [&] {
            ++round;
            for (const QString& id : ids) {
                sel.bind(0, id.toUtf8());
                const PgResult r = sel.exec();
                if (r.rows() != 1)
                    std::exit(2);
                upd.bind(0, QStringLiteral("Client d%1").arg(round).toUtf8());
                upd.bind(1, QByteArray::number(r.value(0, 0).toLongLong()));
                upd.exec();
            }
        });
    } else {
        QSqlQuery sel(db), upd(db);
        sel.setForwardOnly(true);
        sel.prepare(QStringLiteral("SELECT rowid, * FROM appointment WHERE ApptID = ?"));
        upd.prepare(QStringLiteral("UPDATE appointment SET ClientName = ? WHERE rowid = ?"));
        f.pairs["edit cycle (x100)"].direct = medianMs(kRuns, [&] {
            ++round;
            for (const QString& id : ids) {
                sel.addBindValue(id);
                sel.exec();
                if (!sel.next())
                    std::exit(2);
                const qint64 rowid = sel.value(0).toLongLong();
                sel.finish();
                upd.addBindValue(QStringLiteral("Client d%1").arg(round));
                upd.addBindValue(rowid);
                upd.exec();
            }
        });
    }

    // Walk.
    Table t;
    t.setTableName(QStringLiteral("Appointment.db"));
    t.setDatabaseName(data);
    f.pairs["walk 10,000 rows"].table = medianMs(kRuns, [&] {
        t.open();
        int n = 0;
        for (t.first(); !t.eof() && n < kWalk; t.next(), ++n)
            g_sink += t.field(QStringLiteral("ClientName")).asString().size();
        t.close();
    });
    if (pg) {
        // A statement of its own each time, as the file's twin prepares one each time.
        f.pairs["walk 10,000 rows"].direct = medianMs(kRuns, [&] {
            PgStatement q(*pg, QStringLiteral("SELECT rowid, * FROM appointment ORDER BY apptid, rowid LIMIT ?"), kServer);
            q.bind(0, QByteArray::number(kWalk));
            readAll(q.exec());
        });
    } else f.pairs["walk 10,000 rows"].direct = medianMs(kRuns, [&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT rowid, * FROM appointment ORDER BY ApptID, rowid LIMIT ?"));
        q.addBindValue(kWalk);
        q.exec();
        readAll(q);
    });

    // First and last.
    t.open();
    f.pairs["first+last (x1000)"].table = medianMs(kRuns, [&] {
        for (int i = 0; i < kJumps; ++i) {
            t.first();
            g_sink += t.field(QStringLiteral("ClientID")).asInteger();
            t.last();
            g_sink += t.field(QStringLiteral("ClientID")).asInteger();
        }
    });
    if (pg) {
        PgStatement first(*pg, QStringLiteral("SELECT rowid, * FROM appointment ORDER BY apptid, rowid LIMIT 1"), kServer);
        PgStatement last(*pg, QStringLiteral("SELECT rowid, * FROM appointment ORDER BY apptid DESC, rowid DESC LIMIT 1"),
                         kServer);
        f.pairs["first+last (x1000)"].direct = medianMs(kRuns, [&] {
            for (int i = 0; i < kJumps; ++i) {
                readAll(first.exec());
                readAll(last.exec());
            }
        });
    } else {
        QSqlQuery first(db), last(db);
        first.setForwardOnly(true);
        last.setForwardOnly(true);
        first.prepare(QStringLiteral("SELECT rowid, * FROM appointment ORDER BY ApptID, rowid LIMIT 1"));
        last.prepare(QStringLiteral("SELECT rowid, * FROM appointment ORDER BY ApptID DESC, rowid DESC LIMIT 1"));
        f.pairs["first+last (x1000)"].direct = medianMs(kRuns, [&] {
            for (int i = 0; i < kJumps; ++i) {
                first.exec();
                readAll(first);
                last.exec();
                readAll(last);
            }
        });
    }

    // Nearest key.
    f.pairs["nearest (x1000)"].table = medianMs(kRuns, [&] {
        for (const QString& p : prefixes) {
            t.findNearest({p});
            g_sink += t.field(QStringLiteral("ClientID")).asInteger();
        }
    });
    if (pg) {
        PgStatement q(*pg, QStringLiteral("SELECT rowid, * FROM appointment WHERE apptid >= ? ORDER BY apptid, rowid "
                                          "LIMIT 1"),
                      kServer);
        f.pairs["nearest (x1000)"].direct = medianMs(kRuns, [&] {
            for (const QString& p : prefixes) {
                q.bind(0, p.toUtf8());
                readAll(q.exec());
            }
        });
    } else {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT rowid, * FROM appointment WHERE ApptID >= ? ORDER BY ApptID, rowid LIMIT 1"));
        f.pairs["nearest (x1000)"].direct = medianMs(kRuns, [&] {
            for (const QString& p : prefixes) {
                q.addBindValue(p);
                q.exec();
                readAll(q);
            }
        });
    }
    t.close();

    // Schedule loads through the store's query, against its statement run directly.
    QObject owner;
    sched::StoreQueries store(&owner);
    Query* load = store.needApptsQuery;
    load->setDatabaseName(data);
    const QStringList carers = carerNames();
    const QDate day = lastDay(visits);
    auto loadQuery = [&](const QStringList& names, const QDate& from, const QDate& to) {
        load->setParam(QStringLiteral("Names"), sched::StoreQueries::namesParam(names));
        load->setParam(QStringLiteral("D1"), QDateTime(from, QTime(0, 0)));
        load->setParam(QStringLiteral("D2"), QDateTime(to, QTime(23, 59, 59)));
        load->open();
        for (load->first(); !load->eof(); load->next())
            g_sink += load->field(QStringLiteral("StartTime")).asTime().hour();
        load->close();
    };
    QSqlQuery direct(db);
    std::unique_ptr<PgStatement> pgDirect(pg ? new PgStatement(*pg, load->runSql()) : nullptr);
    if (!pg) {
        direct.setForwardOnly(true);
        direct.prepare(load->runSql());
    }
    auto loadDirect = [&](const QStringList& names, const QDate& from, const QDate& to) {
        if (pgDirect) {
            pgDirect->bind(QStringLiteral("Names"), sched::StoreQueries::namesParam(names).toUtf8());
            pgDirect->bind(QStringLiteral("D1"), Query::bindable(QDateTime(from, QTime(0, 0))).toString().toUtf8());
            pgDirect->bind(QStringLiteral("D2"),
                           Query::bindable(QDateTime(to, QTime(23, 59, 59))).toString().toUtf8());
            readAll(pgDirect->exec());
            return;
        }
        direct.bindValue(QStringLiteral(":Names"), sched::StoreQueries::namesParam(names));
        direct.bindValue(QStringLiteral(":D1"), Query::bindable(QDateTime(from, QTime(0, 0))));
        direct.bindValue(QStringLiteral(":D2"), Query::bindable(QDateTime(to, QTime(23, 59, 59))));
        direct.exec();
        readAll(direct);
    };
    f.pairs["carer's week (x20)"].table = medianMs(kRuns, [&] {
        for (int c = 0; c < 20; ++c)
            loadQuery({carers[c]}, day.addDays(-6), day);
    });
    f.pairs["carer's week (x20)"].direct = medianMs(kRuns, [&] {
        for (int c = 0; c < 20; ++c)
            loadDirect({carers[c]}, day.addDays(-6), day);
    });
    f.pairs["20 carers' day"].table = medianMs(kRuns, [&] { loadQuery(carers.mid(0, 20), day, day); });
    f.pairs["20 carers' day"].direct = medianMs(kRuns, [&] { loadDirect(carers.mid(0, 20), day, day); });
    direct = QSqlQuery();
    db = QSqlDatabase();
    Database::closeAll();

    if (!server)
        f.memory = memoryOf(data);
    return f;
}

// Each figure's median over several rounds.
Figures medianOf(const std::vector<Figures>& rounds)
{
    Figures out = rounds.front();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (auto& [name, pair] : out.pairs) {
        std::vector<double> table, direct;
        for (const Figures& r : rounds) {
            table.push_back(r.pairs.at(name).table);
            direct.push_back(r.pairs.at(name).direct);
        }
        pair = {median(table), median(direct)};
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--memory")
        return memoryChild(QString::fromLocal8Bit(argv[2]));

    // "--server": the agencies on a PostgreSQL server, the direct side through libpq.
    const bool onServer = app.arguments().contains(QStringLiteral("--server"));
    double emptyMemory = 0;
    if (!onServer) {
        QTemporaryDir emptyDir;
        const QString emptyData = dataFolderOf(emptyDir.path());
        Database::createAll(emptyData);
        Database::closeAll();
        emptyMemory = memoryOf(emptyData);
    }

    const int small = 10000, large = 1000000;
    agencyFolder(small);
    agencyFolder(large);
    std::unique_ptr<ServerRun> server(onServer ? new ServerRun : nullptr);
    // On a server, where each figure rides on another process's turns of the processor,
    // the sizes are measured in turn several times and each figure's median kept.
    const int rounds = onServer ? kServerRounds : 1;
    std::vector<Figures> smalls, larges;
    for (int i = 0; i < rounds; ++i) {
        smalls.push_back(measure(small, server.get()));
        larges.push_back(measure(large, server.get()));
    }
    const Figures s = medianOf(smalls);
    const Figures l = medianOf(larges);

    if (onServer)
        std::printf("\nmedians of %d rounds of %d runs on a PostgreSQL server; direct: the same statements through "
                    "libpq, prepared once, on a connection of their own\n",
                    kServerRounds, kRuns);
    else
        std::printf("\nmedians of %d runs; direct: the same statements prepared once on the same connection\n", kRuns);
    std::printf("%-22s %12s %12s %8s   %12s %12s %8s   %10s\n", "", "10k table", "10k direct", "ratio",
                "1M table", "1M direct", "ratio", "1M / 10k");
    for (const auto& [name, sp] : s.pairs) {
        const Pair& lp = l.pairs.at(name);
        std::printf("%-22s %9.2f ms %9.2f ms %8.2f   %9.2f ms %9.2f ms %8.2f   %10.2f\n", name.c_str(), sp.table,
                    sp.direct, sp.table / sp.direct, lp.table, lp.direct, lp.table / lp.direct, lp.table / sp.table);
    }
    if (!onServer)
        std::printf("resident memory after opening and walking 10,000 rows: empty table %.1f MB, 10k %.1f MB, "
                "1M %.1f MB (1M - empty: %.1f MB)\n",
                emptyMemory, s.memory, l.memory, l.memory - emptyMemory);
    std::printf("(checksum %lld)\n", static_cast<long long>(g_sink));
    return 0;
}
