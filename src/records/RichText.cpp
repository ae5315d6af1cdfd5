#include "records/RichText.h"

#include "dataui/DataControls.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace rw {
namespace rtf {
namespace {

// The formatting our writer carries for one run of text, resolved against the
// document's default font so that every run states its font and size.
struct RunFormat
{
    QString family;
    // RTF gives sizes in half points: 24 is 12 pt.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QColor foreground; // invalid: automatic
    QColor background; // invalid: none
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
};

QString familyOf(const QTextCharFormat& format, const QFont& fallback)
{
    // The list of families is preferred to the single family property; when neither names one, the
    // document's font family is used.
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    const QString single = format.property(QTextFormat::FontFamily).toString();
    return single.isEmpty() ? fallback.family() : single;
}

int halfPointsOf(qreal points)
{
    // A size that is not positive, as pixel-sized fonts report, is taken as 12 pt. 10.5 pt gives
    // 21, and the result is held between 2 and 3276.
    if (points <= 0)
        points = 12;
    return std::clamp(int(std::lround(points * 2)), 2, 3276);
}

RunFormat resolve(const QTextCharFormat& format, const QFont& documentFont)
{
    RunFormat r;
    r.family = familyOf(format, documentFont);
    r.halfPoints = halfPointsOf(format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                                              : documentFont.pointSizeF());
    // Weights from DemiBold up count as bold, so a medium weight is written as plain.
    r.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                         : documentFont.bold();
    r.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : documentFont.italic();
    // Either underline property marks the run's underline as set on the run itself; without one,
    // the default font decides.
    r.underline = format.hasProperty(QTextFormat::FontUnderline) || format.hasProperty(QTextFormat::TextUnderlineStyle)
                      ? format.fontUnderline()
                      : documentFont.underline();
    r.strike = format.hasProperty(QTextFormat::FontStrikeOut) ? format.fontStrikeOut() : documentFont.strikeOut();
    // A NoBrush foreground or background is treated as unset, so no colour word is written for it.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        r.foreground = format.foreground().color();
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        r.background = format.background().color();
    r.vertical = format.verticalAlignment();
    return r;
}

// Appends text as 7-bit RTF: specials escaped, anything beyond ASCII as \uN with a
// '?' for readers that know no Unicode (\uc1 is declared in the header).
void appendText(QString& out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += u"\\\\"; continue;
        case u'{': out += u"\\{"; continue;
        case u'}': out += u"\\}"; continue;
        case u'\t': out += u"\\tab "; continue;
        case 0x2028: out += u"\\line "; continue;       // Shift+Enter in the box
        case 0x00A0: out += u"\\~"; continue;
        case 0xFFFC:                                    // embedded object: not carried
        case 0xFDD0:                                    // frame and table markers
        case 0xFDD1: continue;
        default: break;
        }
        // All other control characters are dropped, including carriage returns and line feeds.
        if (u < 0x20)
            continue;
        if (u < 0x80) {
            out += c;
            continue;
        }
        out += u"\\u";
        out += QString::number(int(qint16(u))); // RTF numbers are signed 16-bit
        out += u'?';
    }
}

QString fontName(const QString& family)
{
    QString name = family;
    // A ';' is removed from the name because it would end the font table entry early, and the rest
    // is escaped like body text.
    name.remove(u';'); // ';' ends a font table entry
    QString out;
    appendText(out, name);
    return out;
}

class Writer
{
public:
    explicit Writer(const QTextDocument& document) : m_doc(document), m_font(document.defaultFont())
    {
        // The default font is entry 0, which the header names as \deff0 and selects with \f0.
        m_fonts << m_font.family();
    }

    QString write()
    {
        QString body;
        // Resolving an empty format gives the default font's own values, the base that every run
        // is compared against.
        m_base = resolve(QTextCharFormat(), m_font);
        Qt::Alignment previousAlignment = Qt::AlignLeft;
        bool first = true;
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
            const Qt::Alignment alignment = horizontal(block.blockFormat().alignment());
            // \pard is written only for the first block and when the alignment changes. Left
            // alignment has no word of its own, since \pard resets to left.
            if (first || alignment != previousAlignment) {
                body += u"\\pard";
                body += alignmentWord(alignment);
                body += u' ';
                previousAlignment = alignment;
            }
            first = false;
            if (QTextList* list = block.textList()) {
                // Lists are not carried as lists; keep what the reader saw in front of the item.
                QString marker;
                switch (list->format().style()) {
                case QTextListFormat::ListDisc: marker = QChar(0x2022); break;
                case QTextListFormat::ListCircle: marker = QChar(0x25E6); break;
                case QTextListFormat::ListSquare: marker = QChar(0x25AA); break;
                // Other list styles take the list's own item text, e.g. a number and dot for a
                // numbered list.
                default: marker = list->itemText(block); break;
                }
                appendText(body, marker);
                body += u"\\tab ";
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                const QString& words = wordsFor(fragment);
                // A run that matches the base needs no group and is written bare.
                if (words.isEmpty()) {
                    appendText(body, fragment.text());
                } else {
                    // The braces limit the run's words to that run, so the next run starts again
                    // from the base format.
                    body += u'{';
                    body += words;
                    body += u' ';
                    appendText(body, fragment.text());
                    body += u'}';
                }
            }
            // Each block, the last one included, ends with \par and a CRLF.
            body += u"\\par\r\n";
        }

        // The header is built only after the body, since writing the body is what fills the font
        // and colour tables.
        QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2057{\\fonttbl");
        for (int i = 0; i < m_fonts.size(); ++i)
            out += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(i).arg(fontName(m_fonts.at(i)));
        // The table starts with an empty entry that stands for automatic, which is why colorIndex
        // counts from 1.
        out += u"}\r\n{\\colortbl ;";
        for (const QColor& c : std::as_const(m_colors))
            out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
        out += u"}\r\n{\\*\\generator Rotawell;}\\viewkind4\\uc1\r\n";
        // The base size is set once, after the tables; runs then state a size only when it differs
        // from this one.
        out += QStringLiteral("\\f0\\fs%1 ").arg(m_base.halfPoints);
        out += body;
        out += u"}";
        return out;
    }

private:
    static Qt::Alignment horizontal(Qt::Alignment a)
    {
        // When several horizontal bits are set, justified wins, then centred, then right.
        if (a & Qt::AlignJustify)
            return Qt::AlignJustify;
        if (a & Qt::AlignHCenter)
            return Qt::AlignHCenter;
        if (a & Qt::AlignRight)
            return Qt::AlignRight;
        return Qt::AlignLeft;
    }

    static QStringView alignmentWord(Qt::Alignment a)
    {
        if (a == Qt::AlignJustify)
            return u"\\qj";
        if (a == Qt::AlignHCenter)
            return u"\\qc";
        if (a == Qt::AlignRight)
            return u"\\qr";
        return u"";
    }

    int fontIndex(const QString& family)
    {
        // Fonts are found by exact family name; a family met for the first time is added at the
        // end and gets the next index.
        int i = m_fonts.indexOf(family);
        if (i < 0) {
            m_fonts << family;
            i = m_fonts.size() - 1;
        }
        return i;
    }

    int colorIndex(const QColor& color)
    {
        // Colours are compared by their RGB value, so the same colour given in another colour
        // model reuses the same entry.
        const QColor rgb = color.toRgb();
        for (int i = 0; i < m_colors.size(); ++i)
            if (m_colors.at(i).rgb() == rgb.rgb())
                return i + 1; // entry 0 is "automatic"
        m_colors << rgb;
        return int(m_colors.size());
    }

    // A document's fragments share a few formats: each is turned into words once.
    const QString& wordsFor(const QTextFragment& fragment)
    {
        // Fragments with the same format index share one format within the document, so the index
        // keys the cache of words.
        const int index = fragment.charFormatIndex();
        auto it = m_words.constFind(index);
        if (it == m_words.constEnd())
            it = m_words.insert(index, controlWords(resolve(fragment.charFormat(), m_font)));
        return *it;
    }

    // Control words for how a run differs from the body's base format.
    QString controlWords(const RunFormat& r)
    {
        QString w;
        // The \f and \fs words are written only when they differ from the base, while \b, \i and
        // the rest are written whenever the run has them.
        if (r.family != m_base.family)
            w += QStringLiteral("\\f%1").arg(fontIndex(r.family));
        if (r.halfPoints != m_base.halfPoints)
            w += QStringLiteral("\\fs%1").arg(r.halfPoints);
        if (r.bold)
            w += u"\\b";
        if (r.italic)
            w += u"\\i";
        if (r.underline)
            w += u"\\ul";
        if (r.strike)
            w += u"\\strike";
        if (r.foreground.isValid())
            w += QStringLiteral("\\cf%1").arg(colorIndex(r.foreground));
        if (r.background.isValid())
            w += QStringLiteral("\\highlight%1").arg(colorIndex(r.background));
        if (r.vertical == QTextCharFormat::AlignSuperScript)
            w += u"\\super";
        else if (r.vertical == QTextCharFormat::AlignSubScript)
            w += u"\\sub";
        return w;
    }

    const QTextDocument& m_doc;
    QFont m_font;
    RunFormat m_base;
    QStringList m_fonts;
    QList<QColor> m_colors;
    QHash<int, QString> m_words;
};

} // namespace

QString fromDocument(const QTextDocument& document)
{
    // A new Writer is made for each call, so font and colour tables never carry over from one
    // document to the next.
    return Writer(document).write();
}

bool looksLikeRtf(const QString& stored)
{
    QStringView s(stored);
    qsizetype i = 0;
    // Leading white space and a byte order mark are skipped, so "  {\rtf1..." counts as RTF.
    while (i < s.size() && (s.at(i).isSpace() || s.at(i) == QChar(0xFEFF)))
        ++i;
    return s.sliced(i).startsWith(u"{\\rtf");
}

} // namespace rtf

FieldLink* bindRichTextEdit(QTextEdit* edit, DataSource* source, const QString& fieldName)
{
    // Rich text is accepted so that pasted formatting stays in the box and is written with the
    // rest.
    edit->setAcceptRichText(true);
    return bindTextEdit(
        edit, source, fieldName,
        [](QTextEdit* e, const QString& stored) {
            rtf::toDocument(stored, e->document());
            // The cursor goes to the start after loading, so the box shows the beginning of the
            // text.
            e->moveCursor(QTextCursor::Start);
        },
        [](QTextEdit* e) { return rtf::fromDocument(*e->document()); });
}

} // namespace rw
