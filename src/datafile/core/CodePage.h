#pragma once
// The character sets of the Paradox language drivers Rotawell's tables use: "DBWINUS0"
// keeps its alpha fields and memos in Windows-1252, "ascii" in the DOS code page 437.
#include <QByteArray>
#include <QString>

namespace rw::paradox {

enum class CodePage { Windows1252, Dos437 };

// The character set of a table definition's language driver.
CodePage codePageOf(const QString& languageDriver);
// The number a Paradox table header gives its code page (1252, 437).
int codePageNumber(CodePage page);

// Text as the table holds it; every byte is one character.
QString decode(const char* bytes, qsizetype size, CodePage page);
// The bytes a table of that character set holds for the text; a character the set has
// not is written as '?'.
QByteArray encode(const QString& text, CodePage page);

} // namespace rw::paradox
