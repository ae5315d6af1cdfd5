#pragma once
// Rich text fields (health notes and comments) are stored as RTF text. Qt reads and
// writes no RTF, so this is Rotawell's own small codec.
#include <QString>

class QTextDocument;
class QTextEdit;

namespace rw {

class DataSource;
class FieldLink;

namespace rtf {
// RTF for the document: paragraphs, bold, italic, underline, font and size, colour,
// and any Unicode character (as \uN escapes).
QString fromDocument(const QTextDocument& document);
// Loads stored text: RTF (ours or a word processor's) is parsed; anything that is not
// RTF is shown as the plain text it is. Malformed RTF loses formatting, never text.
void toDocument(const QString& stored, QTextDocument* document);
bool looksLikeRtf(const QString& stored);
} // namespace rtf

// Binds a rich text box to a memo field: the box shows the stored text and every edit
// stores the box's RTF as a pending change. A memo the user did not change (or whose
// change was undone) keeps its stored text exactly, never the box's rewriting of it.
FieldLink* bindRichTextEdit(QTextEdit* edit, DataSource* source, const QString& fieldName);

} // namespace rw
