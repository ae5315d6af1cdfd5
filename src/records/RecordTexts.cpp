/*
 * Builds the texts the record pages show in their questions and error messages, and trims names
 * for them.
 */
#include "records/RecordTexts.h"

namespace rw {

QString trimBlanksAndControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code up to 32 counts as blank, so spaces, tabs and line breaks go, while a
    // non-breaking space (160) stays; "  Ann\t" gives "Ann", and an all-blank text gives an empty
    // one.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString saveRecordQuestion(bool updating)
{
    return updating ? QStringLiteral("Do you want to save the Updated Record?")
                    : QStringLiteral("Do you want to save the New Record?");
}

QString invalidEntriesMessage(int count, const QString& location)
{
    // Only a count of exactly 1 takes the singular: 1 gives "1 entry has", while 0 and 2 give "0
    // entries have" and "2 entries have".
    return QString::number(count) + QStringLiteral(" entr") +
           (count == 1 ? QStringLiteral("y has") : QStringLiteral("ies have")) +
           QStringLiteral(" invalid data! please correct and try again [RWL:") + location + QLatin1Char(']');
}

QString deleteRecordQuestion(const QString& firstName, const QString& surname)
{
    return QStringLiteral("Delete ") + trimBlanksAndControls(firstName) + QLatin1Char(' ') +
           trimBlanksAndControls(surname) + QStringLiteral(": Are you sure?");
}

} // namespace rw
