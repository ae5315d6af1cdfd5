#pragma once
// Texts and checks the employee and client record pages share.
#include <QString>

namespace rw {

// Leading and trailing spaces and control characters (every code up to 32) removed.
QString trimBlanksAndControls(const QString& text);
// "Do you want to save the Updated Record?" or "... New Record?".
QString saveRecordQuestion(bool updating);
// "n entry has" / "n entries have" " invalid data! please correct and try again [RWL:<location>]".
QString invalidEntriesMessage(int count, const QString& location);
// "Delete <first> <surname>: Are you sure?" with both names trimmed.
QString deleteRecordQuestion(const QString& firstName, const QString& surname);

} // namespace rw
