/*
 * Sets up the Invoices section for tests on a real database in a temporary folder, with two
 * customers and an optional run of invoices for the first. The rows are written before the data
 * folder is set and the section is built, so the section sees them when it is entered. The helpers
 * insert appointments into the three appointment tables, find controls by object name, click only
 * what a user could click, run a month search and read grid columns as strings. Any setup failure
 * ends the run with qFatal instead of failing one test.
 */
#pragma once
// The Invoices section on a real database in a temporary folder, shown offscreen, with
// two clients and the appointments a test adds as the editor and the store write them.
#include "TestSupport.h"
#include "database/DataModule.h"
#include "dataui/Section.h"
#include "invoices/InvoicesSection.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using rw::DataModule;
using rw::InvoicesSection;

// An appointment as the editor and the store write it: its row in each of the three
// appointment tables, one link per schedule.
struct Appt
{
    // The same id is written to GroupAppt, appointment and every GroupLink row.
    const char* id;
    // The date and time must be separated by one space. add() splits on it and appends seconds, so
    // "09:30" is stored as "09:30:00".
    const char* start; // "yyyy-MM-dd HH:mm"
    const char* end;
    // A client of 0 writes a staff meeting with 0 in the last appointment column. Any other number
    // writes "Client N" and 7.
    int client;
    // Each name gets its own GroupLink row, so two names show the appointment on two schedules.
    QStringList scheds = {QStringLiteral("Ann Lee")};
};

struct Fixture
{
    rwtest::TempAgency agency;
    rwtest::ScriptedServices services;
    DataModule data;
    rw::InvoicesServices context;
    std::unique_ptr<InvoicesSection> section;

    // Invoices go to customer 1 with codes X1, X2 and so on, and their month is i % 12 + 1 padded
    // to two digits: invoice 1 gets "02", 11 gets "12", 12 gets "01". Passing enter=false leaves
    // the section shown but not entered.
    explicit Fixture(int invoices = 0, bool enter = true)
    {
        agency.createDatabase();
        exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Firstname, Surname, Address1, Address2, Address3, "
                            "County, Postcode) VALUES "
                            "(1, 'Cy', 'Cole', '1 Mill Lane', 'Upton', 'Leeds', 'Yorkshire', 'LS1 1AA'), "
                            "(2, 'Di', 'Dent', '2 Mill Lane', '', 'York', 'Yorkshire', 'YO1 1BB')"));
        for (int i = 1; i <= invoices; ++i)
            exec(QStringLiteral("INSERT INTO invoices (InvoiceCustNumber, InvoiceDateYear, InvoiceDateMonth, "
                                "InvoiceUniqueCode) VALUES (1, '2019', '%1', 'X%2')")
                     .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                     .arg(i));
        data.setDataFolder(agency.data());
        context.data = &data;
        context.workingFolder = agency.working();
        section = std::make_unique<InvoicesSection>(context);
        section->resize(900, 600);
        section->show();
        if (enter && !section->enter())
            qFatal("the section could not be entered");
    }

    void exec(const QString& sql) const
    {
        QSqlQuery q(rw::Database::connection(agency.data()));
        // A failing statement stops the whole run and prints the SQL with the database's error.
        if (!rwtest::exec(q, sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }

    void add(const Appt& a) const
    {
        const QStringList start = QString::fromLatin1(a.start).split(QLatin1Char(' '));
        const QStringList end = QString::fromLatin1(a.end).split(QLatin1Char(' '));
        exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('%1', '%2', '%3:00', '%4', '%5:00', 'visit', 0, 0)")
                 .arg(QLatin1String(a.id), start[0], start[1], end[0], end[1]));
        exec(QStringLiteral("INSERT INTO appointment VALUES ('%1', %2, '%3', %4)")
                 .arg(QLatin1String(a.id))
                 .arg(a.client)
                 .arg(a.client ? QStringLiteral("Client %1").arg(a.client) : QStringLiteral("staff meeting"))
                 .arg(a.client ? 7 : 0));
        for (const QString& s : a.scheds)
            exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1', '%2')").arg(s, QLatin1String(a.id)));
    }

    template<class T>
    T* w(const char* name) const
    {
        // A missing control is fatal, so callers never receive null.
        T* found = section->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // Clicks a button the way a user can: only when it is shown and enabled.
    bool click(const char* name) const
    {
        auto* b = w<QPushButton>(name);
        // A hidden or disabled button returns false without a click, which lets tests check what
        // is offered.
        if (!b->isVisible() || !b->isEnabled())
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }

    // The tabs shown, the one in front first.
    QStringList pages() const
    {
        auto* tabs = w<QTabWidget>("PageControl6");
        // The front tab comes first, then the other visible tabs in tab order; hidden tabs are
        // left out.
        QStringList out{tabs->currentWidget()->objectName()};
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i) && tabs->widget(i) != tabs->currentWidget())
                out << tabs->widget(i)->objectName();
        return out;
    }

    void search(const QString& month, int year) const
    {
        auto* months = w<QComboBox>("cbmonths1");
        months->setEditText(month);
        w<QSpinBox>("seYear1")->setValue(year);
        // The search is fatal if its button is hidden or disabled after the month and year are
        // set.
        if (!click("btnSearchInvoices"))
            qFatal("FIND APPOINTMENTS is not offered");
    }

    // Each row of the results grid as "ApptID SchedName", in the grid's order.
    QStringList found() const
    {
        auto* grid = w<QTableView>("dbgInvoiceResults");
        const QAbstractItemModel* m = grid->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 2).data().toString() + QLatin1Char(' ') + m->index(r, 13).data().toString();
        return out;
    }

    QStringList gridColumn(const char* grid, int column) const
    {
        const QAbstractItemModel* m = w<QTableView>(grid)->model();
        QStringList out;
        // All pending rows are fetched first, so rowCount covers the whole result and not only the
        // first batch. The cast is needed because only a const pointer to the model is held.
        while (m->canFetchMore({}))
            const_cast<QAbstractItemModel*>(m)->fetchMore({});
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, column).data().toString();
        return out;
    }

    QStringList messages() const { return services.messages.texts(); }
};

} // namespace
