// Compares the table class with direct SQLite queries on 10,000 employees: walking in
// name order, locating by key and nearest-key positioning. Prints each pair of times
// and their ratio (table / direct).
#include "database/Database.h"
#include "database/Shared.h"
#include "database/Table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace rw;

namespace {
constexpr int kPeople = 10000;
constexpr int kLookups = 2000;

double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

QString randomName(QRandomGenerator& rng)
{
    static const char* syllables[] = {"an", "ber", "col", "dor", "el", "fin", "gar", "hol", "is", "jo",
                                      "kel", "lin", "mor", "nor", "ost", "pen", "quin", "ros", "sm", "tay"};
    QString s;
    const int n = 2 + int(rng.bounded(3));
    for (int i = 0; i < n; ++i)
        s += QString::fromLatin1(syllables[rng.bounded(20)]);
    s[0] = s[0].toUpper();
    return s;
}

void report(const char* what, double table, double direct)
{
    std::printf("%-28s table %9.2f ms   direct %9.2f ms   ratio %5.2f\n", what, table, direct, table / direct);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString data = dataFolderOf(dir.path());
    Database::createAll(data);
    {
    QSqlDatabase db = Database::connection(data);
    QRandomGenerator rng(42);
    QStringList surnames;
    {
        db.transaction();
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO personaldetails (Firstname, Surname, Address1, Postcode, DOB) "
                                   "VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kPeople; ++i) {
            const QString surname = randomName(rng);
            surnames << surname;
            ins.addBindValue(randomName(rng));
            ins.addBindValue(surname);
            ins.addBindValue(QStringLiteral("%1 High Street").arg(i));
            ins.addBindValue(QStringLiteral("AB1 2CD"));
            ins.addBindValue(QStringLiteral("1980-01-01"));
            ins.exec();
        }
        db.commit();
    }
    std::printf("%d employees\n", kPeople);

    Table people;
    people.setTableName(QStringLiteral("personaldetails.DB"));
    people.setIndexName(QStringLiteral("surnamefirstname"));
    people.setDatabaseName(data);

    // Walking: open, read every row's name in name order, close.
    qint64 sink = 0;
    const double walkTable = bestOf(5, [&] {
        people.open();
        for (people.first(); !people.eof(); people.next())
            sink += people.field(QStringLiteral("Surname")).asString().size();
        people.close();
    });
    const double walkDirect = bestOf(5, [&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM personaldetails "
                              "ORDER BY Surname COLLATE NOCASE, Firstname COLLATE NOCASE"));
        // Fetch every column, as the table does.
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                sink += q.value(c).isNull() ? 0 : 1;
            sink += q.value(2).toString().size();
        }
    });
    report("walk in name order", walkTable, walkDirect);

    people.open();
    QList<int> keys;
    for (int i = 0; i < kLookups; ++i)
        keys << 1 + int(rng.bounded(kPeople));
    const double locTable = bestOf(3, [&] {
        for (int k : keys) {
            people.locate(QStringLiteral("PersonalUnique"), k);
            sink += people.field(QStringLiteral("Surname")).asString().size();
        }
    });
    const double locDirect = bestOf(3, [&] {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT * FROM personaldetails WHERE PersonalUnique = ?"));
        for (int k : keys) {
            q.addBindValue(k);
            q.exec();
            if (q.next())
                sink += q.value(2).toString().size();
        }
    });
    report("locate by key (x2000)", locTable, locDirect);

    QStringList prefixes;
    for (int i = 0; i < kLookups; ++i)
        prefixes << surnames[rng.bounded(kPeople)].left(1 + int(rng.bounded(4))).toLower();
    const double nearTable = bestOf(3, [&] {
        for (const QString& p : prefixes) {
            people.findNearest({p, QString()});
            sink += people.field(QStringLiteral("Surname")).asString().size();
        }
    });
    const double nearDirect = bestOf(3, [&] {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT * FROM personaldetails WHERE Surname >= ? COLLATE NOCASE "
                                 "ORDER BY Surname COLLATE NOCASE, Firstname COLLATE NOCASE LIMIT 1"));
        for (const QString& p : prefixes) {
            q.addBindValue(p);
            q.exec();
            if (q.next())
                sink += q.value(2).toString().size();
        }
    });
    report("nearest key (x2000)", nearTable, nearDirect);
    people.close();
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    }
    Database::closeAll();
    return 0;
}
