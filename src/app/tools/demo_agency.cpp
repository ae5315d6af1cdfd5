// Usage: demo_agency <working folder>
// Writes a small agency into the working folder's data folder, for the README's
// pictures: four carers, five clients with their needs, and today's visits of the
// first carer (one of them shared with a second carer).
#include "database/Database.h"
#include "database/Shared.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

namespace {

// One demo visit: id keys its GroupAppt and appointment rows, from and to are times of day, client
// is a 1-based position in the clients list, and carers are 1-based positions in the carers list.
struct Visit
{
    const char* id;
    const char* from;
    const char* to;
    int client;
    const char* what;
    QList<int> carers;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exactly one argument beyond the program's own name is accepted.
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "Usage: demo_agency <working folder>\n";
        return 1;
    }
    const QString data = rw::dataFolderOf(app.arguments().at(1));
    rw::Database::createAll(data);
    const auto exec = [&data](const QString& sql) { rw::Database::exec(data, sql); };

    exec(QStringLiteral(
        "INSERT INTO settings (CompanyName, Address1, PostCode, PhoneNumber, PricePerHour, "
        "StartTime, EndTime) VALUES ('Riverside Home Care', '4 Mill Lane', 'YO1 7HH', "
        "'01904 555012', 21.5, '07:00:00', '20:00:00')"));
    // Each entry is "first|surname", split with section; the visits refer to a carer by its
    // position here, 1 being the first.
    const QStringList carers = {"Amelia|Clarke", "Daniel|Hughes", "Priya|Shah", "Tom|Walsh"};
    for (const QString& c : carers)
        exec(QStringLiteral("INSERT INTO personaldetails (Firstname, Surname, Joindate) VALUES "
                            "('%1', '%2', '2024-03-01')")
                 .arg(c.section(QLatin1Char('|'), 0, 0), c.section(QLatin1Char('|'), 1, 1)));
    const QStringList clients = {"Edith|Barnes|12 Orchard Road", "George|Patel|3 Station Street",
                                 "Margaret|Owen|27 Church View", "Arthur|Lewis|8 Ferry Close",
                                 "Joan|Fletcher|15 Abbey Walk"};
    for (const QString& c : clients) {
        exec(QStringLiteral(
                 "INSERT INTO customer (Firstname, Surname, Address1, Address2, Postcode) "
                 "VALUES ('%1', '%2', '%3', 'York', 'YO1 6AB')")
                 .arg(c.section(QLatin1Char('|'), 0, 0), c.section(QLatin1Char('|'), 1, 1),
                      c.section(QLatin1Char('|'), 2, 2)));
        // last_insert_rowid() is the customer row inserted just above, so each client gets one
        // needs row; its tasks of 30 and 15 minutes add up to the 45 stored as TotalMins.
        exec(QStringLiteral("INSERT INTO needs (CustomerID, N1, T1, N2, T2, TotalMins) "
                            "VALUES (last_insert_rowid(), 1, 30, 1, 15, 45)"));
    }
    // The visits are dated on the day the tool runs, so the schedule shows them on that day.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QList<Visit> visits = {
        {"DEMO1", "07:00:00", "08:00:00", 1, "Edith Barnes: breakfast, medication", {1}},
        {"DEMO2", "08:30:00", "09:30:00", 2, "George Patel: washing, dressing", {1}},
        {"DEMO3", "10:00:00", "11:00:00", 3, "Margaret Owen: hoist transfer", {1, 2}},
        {"DEMO4", "11:30:00", "12:30:00", 1, "Edith Barnes: lunch", {1}},
        {"DEMO5", "13:30:00", "14:30:00", 4, "Arthur Lewis: shopping", {1}},
        {"DEMO6", "17:00:00", "18:00:00", 5, "Joan Fletcher: tea, evening medication", {1}},
    };
    for (const Visit& v : visits) {
        // The placeholder %2 appears twice, so today fills two columns; the five values fill %1 to
        // %5 in a single arg call.
        exec(QStringLiteral(
                 "INSERT INTO GroupAppt VALUES ('%1', '%2', '%3', '%2', '%4', '%5', 0, 15)")
                 .arg(QLatin1String(v.id), today, QLatin1String(v.from), QLatin1String(v.to),
                      QString::fromUtf8(v.what)));
        // v.client is 1-based: client 3 reads clients.at(2), "Margaret|Owen|27 Church View", whose
        // first two sections give the name "Margaret Owen".
        const QString client = clients.at(v.client - 1);
        exec(QStringLiteral("INSERT INTO appointment VALUES ('%1', %2, '%3', %4)")
                 .arg(QLatin1String(v.id))
                 .arg(v.client)
                 .arg(client.section(QLatin1Char('|'), 0, 0) + QLatin1Char(' ') +
                      client.section(QLatin1Char('|'), 1, 1))
                 .arg(v.carers.first()));
        // Only the first carer goes into the appointment row, but every carer gets a GroupLink
        // row: DEMO3, with carers 1 and 2, gets two, one under each carer's schedule name.
        for (int carer : v.carers) {
            const QString c = carers.at(carer - 1);
            exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1', '%2')")
                     .arg(rw::schedName(c.section(QLatin1Char('|'), 0, 0),
                                        c.section(QLatin1Char('|'), 1, 1)),
                          QLatin1String(v.id)));
        }
    }
    rw::Database::close(data);
    return 0;
}
