#include "invoices/InvoiceQueries.h"

namespace rw::invoices {

Query* newInvoiceQuery(QObject* owner)
{
    auto* q = new Query(owner);
    q->setObjectName(QStringLiteral("QueryInvoice"));
    // Both bounds are on the start date, so the engine reads that range of the
    // start-date index as it stands; the engine form walks it first and finds each
    // visit's links through the defined index on ApptID (which ignores case), compared
    // exactly after.
    q->setSql(QStringList{QStringLiteral("Select * From GroupLink, GroupAppt, Appointment,Customer"),
                          QStringLiteral("Where ((GroupLink.ApptID = GroupAppt.ApptID) and (Appointment.ApptID = "
                                         "GroupLink.ApptID))"),
                          QStringLiteral("And ((StartDate >= :D1) and (StartDate < :D2))"),
                          QStringLiteral("And (appointment.clientID<>0)"),
                          QStringLiteral("And (customer.businessunique=appointment.clientID)"),
                          QStringLiteral("order by clientID,StartDate,StartTime")});
    q->setEngineSql(QStringLiteral(R"(Select GroupLink.*, GroupAppt.*, Appointment.*, Customer.*
  From GroupAppt Cross Join GroupLink Cross Join Appointment Cross Join Customer
Where (GroupLink.ApptID = GroupAppt.ApptID Collate NoCase) And (GroupLink.ApptID = GroupAppt.ApptID)
  And (Appointment.ApptID = GroupLink.ApptID)
  And ((StartDate >= :D1) and (StartDate < :D2))
  And (appointment.clientID<>0)
  And (customer.businessunique=appointment.clientID)
order by clientID,StartDate,StartTime)"));
    return q;
}

} // namespace rw::invoices
