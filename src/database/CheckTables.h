#pragma once

#include <QString>
#include <stdexcept>
#include <string>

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
void checkTablesIn(const QString& dataFolder);

} // namespace rw
