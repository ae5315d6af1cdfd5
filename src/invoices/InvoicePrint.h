#pragma once
// Invoices on paper or in a PDF: drawn on whichever paged output they are handed, so
// that the printer, a PDF file and a test read the same pages. Each invoice starts on
// a page of its own and runs over as many as its lines need.
#include "invoices/Invoicing.h"
#include "platform/PagedOutput.h"

namespace rw::invoices {

// A4 portrait, the margins the reports use, the job's name.
PageSetup invoicePageSetup(const QString& title);

// Draws the invoices one after another on the output (begun here, ended by the
// caller). Throws PrintError when the output refuses a page.
void paintInvoices(PagedOutput& output, const AgencyHeading& agency, const QList<StoredInvoice>& invoices);

// Writes the invoices to a PDF file at path. Throws PrintError when it cannot.
void saveInvoicesPdf(const QString& path, const AgencyHeading& agency, const QList<StoredInvoice>& invoices);

} // namespace rw::invoices
