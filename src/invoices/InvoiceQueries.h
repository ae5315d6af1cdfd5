#pragma once
// The invoice month search, as Rotawell quotes it.
#include "database/Query.h"

namespace rw::invoices {

// One row per schedule link of every appointment that starts in [D1, D2) and has a
// client that still exists, ordered by client, start date and start time.
Query* newInvoiceQuery(QObject* owner);

} // namespace rw::invoices
