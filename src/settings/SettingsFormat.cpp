/*
 * Converts the hourly rate between the edit box's text and a number, and formats it for the
 * display page, each in the locale passed in. The parser takes off one currency symbol from either
 * end and refuses letters, negatives and non-finite values. The edit text leaves out grouping, so
 * the parser reads it back.
 */
#include "settings/SettingsFormat.h"

#include <QRegularExpression>
#include <cmath>

namespace rw::settings {

std::optional<double> parseHourlyRate(const QString& text, const QLocale& locale)
{
    QString s = text.trimmed();
    const QString symbol = locale.currencySymbol();
    if (!symbol.isEmpty()) {
        if (s.startsWith(symbol))
            s = s.mid(symbol.size()).trimmed();
        else if (s.endsWith(symbol)) {
            s.chop(symbol.size());
            s = s.trimmed();
        }
    }
    if (s.isEmpty())
        return std::nullopt;
    // Qt also reads "inf", "nan" and exponents; none of them is an amount of money.
    for (const QChar c : s)
        if (c.isLetter())
            return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(s, &ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value == 0 ? 0.0 : value; // never a negative zero
}

QString hourlyRateEditText(double rate, const QLocale& locale)
{
    QLocale plain = locale;
    // Grouping is left out: in an English locale 1234.5 becomes "1234.50", with no thousands
    // separator, and two decimals always.
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(rate, 'f', 2);
}

QString hourlyRateDisplayText(double rate, const QLocale& locale)
{
    return locale.toCurrencyString(rate);
}

} // namespace rw::settings
