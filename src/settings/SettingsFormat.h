#pragma once
// How the settings pages read and show the hourly rate and the working hours, in the
// user's locale (QLocale() at the moment of the call, so a changed default applies).
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

namespace rw::settings {

// The rate typed into the edit page: an amount in the locale's own number form,
// optionally with its currency symbol, 0 or more. nullopt for anything else (text,
// a negative amount, the other decimal separator, infinities), so that a typing
// mistake is refused instead of being stored as 0.
std::optional<double> parseHourlyRate(const QString& text, const QLocale& locale = QLocale());

// The rate as the edit box shows it: plain number, two decimals, no grouping, so
// that parseHourlyRate reads it back unchanged.
QString hourlyRateEditText(double rate, const QLocale& locale = QLocale());

// The rate on the display page: the locale's currency format.
QString hourlyRateDisplayText(double rate, const QLocale& locale = QLocale());

} // namespace rw::settings
