#pragma once
// The start-up table check: loads the table-scan library by path, hands it the run
// parameters and the ten table definitions, shows its progress in "Data Check" and
// turns any failure into an error for the caller.
#include "tblscn/TblScnApi.h"

#include <QByteArray>
#include <QString>
#include <deque>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace rw {

// A start-up table check that could not be completed; text() is the message for the user.
class CheckTablesError : public std::runtime_error {
public:
    explicit CheckTablesError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Verifies, creates, restructures and (after asking) repairs the ten tables of the
// database in dataFolder, showing progress. Throws CheckTablesError on any failure.
// When the folder's data lives on a server, checkTablesOnServer() runs in its place.
void checkTablesIn(const QString& dataFolder);

// The check of the tables on the server the folder's data lives on, through its
// catalog: a missing table, field or index is made, a field of another type changed
// to its defined type; the file's own steps are not run, which the first status line
// (serverCheckSkipLine()) says. Progress goes to callback as the library sends it.
// Returns the error text, empty when all is in order.
QString checkTablesOnServer(const QString& dataFolder, TblScnStatusCallback callback);
QString serverCheckSkipLine(const QString& service);

// A list of tagged values for the library, owning the texts it points to.
class TblScnValues
{
public:
    TblScnValues& integer(int32_t v);
    TblScnValues& boolean(bool v);
    TblScnValues& shortText(const QString& text); // at most 255 bytes are sent
    TblScnValues& longText(const QByteArray& text);
    TblScnValues& longText(const QString& text) { return longText(text.toUtf8()); }
    TblScnValues& routine(const void* address);
    std::span<const TblScnValue> span() const { return {m_items.data(), m_items.size()}; }
    int32_t last() const { return int32_t(m_items.size()) - 1; }
    const TblScnValue* data() const { return m_items.data(); }

private:
    TblScnValue& add(uint8_t tag);
    std::vector<TblScnValue> m_items;
    std::deque<QByteArray> m_texts; // stable addresses
};

// Runs the check with the given run parameters: a Boolean, the data folder as a long
// text and the status callback. Throws CheckTablesError with the library's error text,
// or passes on a failure of the program's own routines called during the run.
void runTableCheck(std::span<const TblScnValue> parameters);

// The standard status callback: drives the "Data Check" window and asks before a repair.
uint8_t statusEntry(const TblScnStatus* status);

// The library's file name by the platform's rule for shared libraries.
QString tableScanLibraryName();

} // namespace rw
