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
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(rate, 'f', 2);
}

QString hourlyRateDisplayText(double rate, const QLocale& locale)
{
    return locale.toCurrencyString(rate);
}

QString longTimeText(const QTime& time, const QLocale& locale)
{
    if (!time.isValid())
        return {};
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Working hours belong to no zone: drop the zone section ("t") and its spacing.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    format.replace(zone, QStringLiteral(" "));
    format = format.trimmed();
    return locale.toString(time, format);
}

} // namespace rw::settings
