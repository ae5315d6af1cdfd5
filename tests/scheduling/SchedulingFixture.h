/*
 * Builds one whole Scheduling section over a fresh agency database for each test. The constructor
 * creates the database, lets the caller store rows, points the data module and every store query
 * at that database and opens three tables. It then wires the manager, store and dialogs into the
 * services the section is built from. The section receives the three names, picks its first ones
 * and sets up its views before the owner is shown. The helpers reach child widgets by object name,
 * run SQL on the same database and find where the day view drew an appointment.
 */
#pragma once
// The Scheduling section on a temporary agency: a real database, the data module, the
// schedule manager with its store, the section's dialogs and the section itself, shown
// offscreen, with messages scripted. Three employees, in this order: Ann Lee (1),
// Bob Bell (2), Cy Cole (3).
#include "TestSupport.h"
#include "database/Database.h"
#include "database/DataModule.h"
#include "dataui/Section.h"
#include "scheduling/DayView.h"
#include "scheduling/GlanceView.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/SchedulingSection.h"
#include "scheduling/core/AppointmentStore.h"
#include "scheduling/core/StoreQueries.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

using namespace rw;
using namespace rw::sched;
using Days = DayView;

namespace rwtest {

// Fields are built in the order written and destroyed in reverse, so the owner, and with it the
// section and dialogs it parents, goes before the store, manager and data module they were given
// pointers to.
struct Scheduling
{
    rwtest::TempAgency agency;
    rwtest::ScriptedServices scripted;
    DataModule data;
    StoreQueries queries;
    ScheduleManager manager;
    std::unique_ptr<AppointmentStore> store;
    QWidget owner;
    SchedulingServices services;
    SchedulingSection* view = nullptr;

    // stored: writes the appointments the views find when they first load.
    // employeeNumbers: false when the names came from the link table (no employees).
    explicit Scheduling(const std::function<void(Scheduling&)>& stored = {}, bool employeeNumbers = true)
    {
        const QStringList employees{QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell"), QStringLiteral("Cy Cole")};
        agency.createDatabase();
        // Runs after the database exists but before any table is opened or any view loads, so
        // whatever it writes is there at the first load.
        if (stored)
            stored(*this);
        data.setDataFolder(agency.data());
        for (Query* q : queries.all())
            q->setDatabaseName(agency.data());
        data.settingsTable()->open();
        data.customerTable()->open();
        data.needsTable()->open();
        // Made only after every query has the database name, since it is handed the queries and
        // the manager.
        store = std::make_unique<AppointmentStore>(&queries, &manager);
        services.data = &data;
        services.manager = &manager;
        services.appointmentEditor = new AppointmentEditor(&data, &manager, &owner);
        services.visibleResources = new VisibleSchedulesDialog(&owner);
        services.share = new ShareDialog(&owner);
        view = new SchedulingSection(services, &owner);
        QList<ScheduleName> names;
        int n = 1;
        // Numbers count up in list order, so Ann is 1, Bob 2 and Cy 3; with employeeNumbers false
        // every name carries no number.
        for (const QString& e : employees)
            names.append({e, employeeNumbers ? std::optional<int>(n++) : std::nullopt});
        // The section is told its initial choice, given the names, picks its first ones and only
        // then builds its views; the tests rely on that state.
        view->chooseInitial();
        view->receiveScheduleNames(names);
        view->selectFirstNames();
        view->setUpViews();
        owner.resize(900, 700);
        view->resize(900, 700);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
    }
    Days* days() const { return view->dayView(); }
    template <class T>
    T* ui(const char* name) const
    {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    void choose(const char* combo, int index)
    {
        auto* c = ui<QComboBox>(combo);
        c->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // it is emitted by hand to make the section react as to a click.
        emit c->activated(index);
    }
    void exec(const QString& sql) const { Database::exec(agency.data(), sql); }
    QString value(const QString& sql) const
    {
        QSqlQuery q(Database::connection(agency.data()));
        return rwtest::exec(q, sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    void addStored(const QString& id, const QDate& day, const QString& from, const QString& to,
                   const QStringList& scheds) const
    {
        // The date goes in twice, as start and end date, with the text "visit <id>", the alarm off
        // and a lead of 15.
        exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('%1', '%2', '%3', '%2', '%4', 'visit %1', 0, 15)")
                 .arg(id, day.toString(Qt::ISODate), from, to));
        for (const QString& s : scheds)
            exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1', '%2')").arg(s, id));
    }
    QRect rectOf(const QString& id) const
    {
        // A null rectangle comes back when the day view drew no rectangle for that id.
        for (const auto& [a, r] : days()->apptRects())
            if (a->id() == id)
                return r;
        return {};
    }
};

inline QStringList columns(const Days* d)
{
    QStringList out;
    for (int c = 0; c < d->colCount(); ++c)
        out << d->colSchedName(c) + QLatin1Char(' ') + d->colSchedDate(c).toString(QStringLiteral("d/M"));
    return out;
}

} // namespace rwtest
