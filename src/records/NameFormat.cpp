#include "records/NameFormat.h"

namespace rw {

namespace {
// Only the ASCII letters change: accented letters and everything else stay as typed.
QChar asciiLower(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
}

QChar asciiUpper(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}
} // namespace

QString titleCase(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool startsWord = i == 0 || out.at(i - 1) == QLatin1Char(' ');
        out[i] = startsWord ? asciiUpper(out.at(i)) : asciiLower(out.at(i));
    }
    return out;
}

QString upperCase(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = asciiUpper(out.at(i));
    return out;
}

} // namespace rw
