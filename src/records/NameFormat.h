#pragma once
// Formatting applied when the user leaves a name, address or post code box.
#include <QString>

class QLineEdit;

namespace rw {

// Only A–Z/a–z change case; the first character and every character straight after a
// space (code 32) become upper case, all other letters lower case. Hyphens,
// apostrophes, tabs and digits do not start a word: "mcDONALD" → "Mcdonald",
// "anne-marie o'brien" → "Anne-marie O'brien", "  ann" → "  Ann".
QString titleCase(const QString& text);
// Every a–z becomes A–Z; nothing else changes.
QString upperCase(const QString& text);

} // namespace rw
