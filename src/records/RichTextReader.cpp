// Reading RTF into a QTextDocument. The reader is a single forward pass over the text.
// Every group restores the state it opened with, at any depth: a destination skipped
// inside a group ends with that group, formatting set in it ends there too. The group
// stack holds one entry per distinct state with the number of groups that opened with
// it, so that a run of groups changing nothing costs one entry: malformed or hostile
// input costs time and memory in proportion to its length, however deep it nests.
#include "records/RichText.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace rw::rtf {
namespace {

// Word processors write \uc1 (or \uc2 for double-byte fallbacks); anything larger is
// treated as damage rather than allowed to swallow the text that follows.
constexpr int kMaxUnicodeSkip = 4;
// Upper bound for \fs values. The FontSize case clamps larger sizes to it, so the largest size
// buildFormat can set is 1638 points.
constexpr int kMaxHalfPoints = 3276;

// Bytes 0x80..0x9F of Windows code page 1252; all other bytes equal Latin-1.
constexpr char16_t kCp1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Fallback decoder used when no system decoder exists for a code page, or when the page is 1252.
// Each byte becomes exactly one character, so the output is as long as the input.
QString decodeCp1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += (b >= 0x80 && b < 0xA0) ? QChar(kCp1252[b - 0x80]) : QChar(b);
    }
    return out;
}

// Maps an \fcharset value to a code page for decode(). Returning -1 makes decode() read the bytes
// as Latin-1. Returning 0, for an unlisted charset, makes currentCodePage() fall back to
// m_ansiCodePage.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 2: return -1;   // symbol fonts: the byte is the glyph's code
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;   // ANSI / default: the document's code page
    }
}

// Where put() sends characters. Body goes into the document and Skip drops them. FontTable and
// ColorTable parse table entries, with ';' ending each entry.
enum class Dest { Body, Skip, FontTable, ColorTable };

// Character formatting of the current group. Runs are split wherever this state changes, and it is
// the key of the format cache.
struct CharState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;       // -1: the document's default font
    int halfPoints = 0;  // 0: not given
    int foreground = 0;  // colour table index; 0 is "automatic"
    int background = 0;
    int vertical = 0;    // 0 normal, 1 superscript, 2 subscript
    bool operator==(const CharState&) const = default;
};

// Found by argument-dependent lookup so that QHash<CharState, QTextCharFormat> can hash the state.
// It hashes exactly the fields that operator== compares, so equal states hash equally.
size_t qHash(const CharState& s, size_t seed = 0)
{
    return qHashMulti(seed, s.bold, s.italic, s.underline, s.strike, s.font, s.halfPoints, s.foreground,
                      s.background, s.vertical);
}

struct GroupState
{
    CharState chr;
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1;
    Dest dest = Dest::Body;
    bool operator==(const GroupState&) const = default;
};

// The states of the open groups, outermost first; equal neighbours are one entry.
struct OpenGroups
{
    // The state that was current when these groups opened. With state A, "{{{" pushes a single
    // entry {A, 3}.
    GroupState state;
    // How many nested groups share this entry. popGroup removes the entry only when this reaches
    // zero.
    size_t count = 1;
};

// One \fonttbl entry. The name collects the entry's text up to ';'. A positive codePage (from
// \cpg) takes precedence over the charset in currentCodePage().
struct FontEntry
{
    QString name;
    int charset = 0;
    int codePage = 0;
};

enum class Kw {
    SkipDest, FontTable, ColorTable, Font, FontCharset, FontCodePage, DefaultFont,
    AnsiCodePage, CharacterSet, Red, Green, Blue, Plain, Bold, Italic, Underline, UnderlineNone, Strike,
    FontSize, ColorFore, ColorBack, Super, Sub, NoSuperSub, Up, Down, Pard, AlignLeft,
    AlignCenter, AlignRight, AlignJustify, Par, Line, Tab, Unicode, UnicodeSkip, Bin, Char,
};

struct KwInfo
{
    Kw kind;
    // For Kw::CharacterSet this field holds the code page that \mac, \pc or \pca selects, not a
    // character.
    char16_t ch = 0; // the character a symbol word stands for, or a code page
};

const QHash<QStringView, KwInfo>& keywords()
{
    // Built once on first use. The keys are views of string literals, which have static storage,
    // so they stay valid for the program's lifetime. Lookups use slices of the source text.
    static const QHash<QStringView, KwInfo> table = [] {
        QHash<QStringView, KwInfo> t;
        // Destinations whose content is not body text.
        for (QStringView w : {u"stylesheet", u"info", u"pict", u"header", u"headerl", u"headerr",
                              u"headerf", u"footer", u"footerl", u"footerr", u"footerf", u"footnote",
                              u"annotation", u"atnid", u"atnauthor", u"atnref", u"fldinst", u"pn",
                              u"nonshppict", u"shp", u"shpinst", u"shprslt", u"object_data", u"objdata",
                              u"objclass", u"objname", u"listtable", u"listoverridetable", u"revtbl",
                              u"rsidtbl", u"filetbl", u"xmlnstbl", u"themedata", u"colorschememapping",
                              u"latentstyles", u"datastore", u"generator", u"pgdsctbl", u"userprops",
                              u"docvar", u"template", u"bkmkstart", u"bkmkend", u"xe", u"tc", u"txe",
                              u"rxe", u"private", u"fontemb", u"fontfile", u"falt", u"panose",
                              u"ftnsep", u"ftnsepc", u"ftncn", u"aftnsep", u"aftnsepc", u"aftncn",
                              u"do", u"mmathPr", u"protusertbl", u"wgrffmtfilter", u"blipuid",
                              u"picprop", u"sp", u"sn", u"sv", u"macpict", u"passwordhash",
                              u"author", u"operator", u"title", u"subject", u"keywords", u"comment",
                              u"doccomm", u"company", u"category", u"manager", u"hlinkbase", u"ud"})
            t.insert(w, {Kw::SkipDest});
        t.insert(u"fonttbl", {Kw::FontTable});
        t.insert(u"colortbl", {Kw::ColorTable});
        t.insert(u"f", {Kw::Font});
        t.insert(u"fcharset", {Kw::FontCharset});
        t.insert(u"cpg", {Kw::FontCodePage});
        t.insert(u"deff", {Kw::DefaultFont});
        t.insert(u"ansicpg", {Kw::AnsiCodePage});
        // These three words set the document code page directly from the table, with no parameter
        // needed.
        t.insert(u"mac", {Kw::CharacterSet, 10000});
        t.insert(u"pc", {Kw::CharacterSet, 437});
        t.insert(u"pca", {Kw::CharacterSet, 850});
        t.insert(u"red", {Kw::Red});
        t.insert(u"green", {Kw::Green});
        t.insert(u"blue", {Kw::Blue});
        t.insert(u"plain", {Kw::Plain});
        t.insert(u"b", {Kw::Bold});
        t.insert(u"i", {Kw::Italic});
        for (QStringView w : {u"ul", u"uld", u"uldash", u"uldashd", u"uldashdd", u"uldb", u"ulhwave",
                              u"ulldash", u"ulth", u"ulthd", u"ulthdash", u"ulthdashd", u"ulthdashdd",
                              u"ulthldash", u"ululdbwave", u"ulw", u"ulwave"})
            t.insert(w, {Kw::Underline});
        t.insert(u"ulnone", {Kw::UnderlineNone});
        t.insert(u"strike", {Kw::Strike});
        t.insert(u"striked", {Kw::Strike});
        t.insert(u"fs", {Kw::FontSize});
        t.insert(u"cf", {Kw::ColorFore});
        // \highlight and \cb both select the background colour index.
        t.insert(u"highlight", {Kw::ColorBack});
        t.insert(u"cb", {Kw::ColorBack});
        t.insert(u"super", {Kw::Super});
        t.insert(u"sub", {Kw::Sub});
        t.insert(u"nosupersub", {Kw::NoSuperSub});
        t.insert(u"up", {Kw::Up});
        t.insert(u"dn", {Kw::Down});
        t.insert(u"pard", {Kw::Pard});
        t.insert(u"ql", {Kw::AlignLeft});
        t.insert(u"qc", {Kw::AlignCenter});
        t.insert(u"qr", {Kw::AlignRight});
        t.insert(u"qj", {Kw::AlignJustify});
        // A table's rows and a section's or page's end keep their text on lines of their own.
        for (QStringView w : {u"par", u"sect", u"page", u"row", u"nestrow"})
            t.insert(w, {Kw::Par});
        t.insert(u"line", {Kw::Line});
        t.insert(u"lbr", {Kw::Line});
        for (QStringView w : {u"tab", u"cell", u"nestcell"})
            t.insert(w, {Kw::Tab});
        t.insert(u"u", {Kw::Unicode});
        t.insert(u"uc", {Kw::UnicodeSkip});
        t.insert(u"bin", {Kw::Bin});
        const std::pair<QStringView, char16_t> chars[] = {
            {u"emdash", 0x2014}, {u"endash", 0x2013}, {u"emspace", 0x2003}, {u"enspace", 0x2002},
            {u"qmspace", 0x2005}, {u"bullet", 0x2022}, {u"lquote", 0x2018}, {u"rquote", 0x2019},
            {u"ldblquote", 0x201C}, {u"rdblquote", 0x201D}, {u"zwj", 0x200D}, {u"zwnj", 0x200C},
            {u"ltrmark", 0x200E}, {u"rtlmark", 0x200F},
        };
        for (const auto& [w, c] : chars)
            t.insert(w, {Kw::Char, c});
        return t;
    }();
    return table;
}

class Reader
{
public:
    Reader(QStringView source, QTextDocument* document) : m_src(source), m_cursor(document) {}

    void run()
    {
        // All insertions form a single edit block, closed by endEditBlock() after the loop.
        m_cursor.beginEditBlock();
        const qsizetype n = m_src.size();
        while (m_pos < n) {
            const QChar c = m_src.at(m_pos);
            // A hex escape is handled before flushBytes(), so consecutive \'hh bytes collect in
            // m_bytes and decode together. Two escapes that form one double-byte character
            // therefore become one character.
            if (c == u'\\' && m_pos + 1 < n && m_src.at(m_pos + 1) == u'\'') {
                // A hex byte counts as its group's first token, so a destination word after it is
                // no longer honoured.
                m_groupStart = false;
                hexEscape();
                continue;
            }
            // Any other token ends the pending byte run and decodes it first, so its text lands
            // before whatever this token produces.
            flushBytes();
            // The first-token flag moves from the next token onto this one. Only pushGroup(), a \*
            // or a source line break sets it again.
            m_atGroupStart = std::exchange(m_groupStart, false);
            if (c == u'{') {
                ++m_pos;
                m_unicodeToSkip = 0;
                pushGroup();
            } else if (c == u'}') {
                ++m_pos;
                m_unicodeToSkip = 0;
                popGroup();
            } else if (c == u'\\') {
                ++m_pos;
                control();
            } else {
                ++m_pos;
                if (c == u'\r' || c == u'\n') {
                    // Restoring the flag means "{" followed by a newline and then "\fonttbl" still
                    // honours the destination.
                    m_groupStart = m_atGroupStart; // line breaks in RTF source are not tokens
                    continue;
                }
                if (m_unicodeToSkip > 0) {
                    --m_unicodeToSkip;
                    continue;
                }
                // Control characters other than tab are dropped. CR and LF were already handled
                // above.
                if (c.unicode() < 0x20 && c != u'\t')
                    continue;
                put(c);
            }
        }
        // Bytes and a run left open at the end of the input are written out, so an unterminated
        // document keeps its text.
        flushBytes();
        flushRun();
        // If a break is pending, paragraph() has already aligned the last block. Otherwise the
        // final block still needs its alignment.
        if (!m_pendingPar)
            applyAlignment();
        m_cursor.endEditBlock();
    }

private:
    void pushGroup()
    {
        m_groupStart = true;
        // Compares the state at this brace with the state the innermost open entry recorded. If
        // they are equal, only the count grows, which bounds the stack by the number of state
        // changes rather than by the nesting depth.
        if (!m_stack.empty() && m_stack.back().state == m_st)
            ++m_stack.back().count;
        else
            m_stack.push_back({m_st, 1});
    }

    void popGroup()
    {
        // A closing brace with no open group changes nothing, so extra "}" characters cost no
        // text.
        if (m_stack.empty())
            return; // a stray closing brace: keep reading with what we have
        // Every closing brace restores the recorded state. From A, "{\b{" pushes {A,1} and then
        // {bold,1}. The first "}" restores bold and pops its entry; the second restores A.
        m_st = m_stack.back().state;
        if (--m_stack.back().count == 0)
            m_stack.pop_back();
    }

    // Reads a control word or symbol; the backslash is already consumed.
    void control()
    {
        const qsizetype n = m_src.size();
        if (m_pos >= n)
            return;
        const QChar c = m_src.at(m_pos);
        if (!isAsciiLetter(c)) {
            ++m_pos;
            if (m_unicodeToSkip > 0) {
                --m_unicodeToSkip;
                return;
            }
            switch (c.unicode()) {
            case u'\\':
            case u'{':
            case u'}': put(c); break;
            case u'~': put(QChar(0x00A0)); break;
            case u'_': put(QChar(0x2011)); break;
            case u'*':
                // "{\*\word": a destination the reader may skip when it does not know it;
                // we carry none of them.
                if (m_atGroupStart) {
                    // Marks the group as skippable. If the word that follows is a destination this
                    // reader knows, keyword() replaces Skip with that destination.
                    m_st.dest = Dest::Skip;
                    m_groupStart = true; // the word that follows still opens the group
                }
                break;
            case u'\r':
            // A backslash before a source line break is treated as \par.
            case u'\n': paragraph(); break;
            case u'\t': put(u'\t'); break;
            default: break; // \- optional hyphen, \: index subentry, \| formula: no text
            }
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < n && isAsciiLetter(m_src.at(m_pos)))
            ++m_pos;
        const QStringView word = m_src.sliced(start, m_pos - start);
        bool hasParam = false;
        qint64 param = 0;
        bool negative = false;
        // A minus sign belongs to the parameter only when a digit follows. Otherwise "\b-" ends
        // the word at "b" and the '-' is read as text.
        if (m_pos + 1 < n && m_src.at(m_pos) == u'-' && isAsciiDigit(m_src.at(m_pos + 1))) {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < n && isAsciiDigit(m_src.at(m_pos))) {
            // Only the first ten digits accumulate, so a qint64 cannot overflow; further digits
            // are consumed but ignored. For example, "\fs99999999999" keeps 9999999999, the clamp
            // below turns that into INT_MAX, and the FontSize case then lowers it to
            // kMaxHalfPoints.
            if (digits < 10)
                param = param * 10 + (m_src.at(m_pos).unicode() - u'0');
            ++digits;
            ++m_pos;
            hasParam = true;
        }
        if (negative)
            param = -param;
        param = std::clamp<qint64>(param, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        // Only one space is consumed here. A second space is text.
        if (m_pos < n && m_src.at(m_pos) == u' ')
            ++m_pos; // the delimiting space belongs to the control word

        const auto found = keywords().constFind(word);
        if (found == keywords().constEnd()) {
            // Unknown words carry no text; an unknown destination's text is kept unless \* marked it.
            if (m_unicodeToSkip > 0)
                --m_unicodeToSkip;
            return;
        }
        if (found->kind == Kw::Bin) {
            // Binary data is skipped whatever the state: it is never text.
            const qint64 length = std::max<qint64>(param, 0);
            // \binN skips N characters of the source, limited to what remains, so a huge N ends
            // the read rather than indexing past the end.
            m_pos += qsizetype(std::min<qint64>(length, n - m_pos));
            if (m_unicodeToSkip > 0)
                --m_unicodeToSkip;
            return;
        }
        if (m_unicodeToSkip > 0) {
            --m_unicodeToSkip;
            return;
        }
        const bool destination =
            found->kind == Kw::SkipDest || found->kind == Kw::FontTable || found->kind == Kw::ColorTable;
        // A destination word anywhere but at the start of its group is damage; honouring
        // it would hide the rest of the group's text.
        if (destination && !m_atGroupStart)
            return;
        // The parameter was clamped to int's range above, so this narrowing is exact.
        keyword(*found, hasParam, int(param));
    }

    void keyword(const KwInfo& kw, bool hasParam, int param)
    {
        // A bare toggle word or any non-zero parameter means on: "\b" and "\b1" turn bold on, and
        // "\b0" turns it off.
        const bool on = !hasParam || param != 0;
        CharState& chr = m_st.chr;
        switch (kw.kind) {
        case Kw::SkipDest: m_st.dest = Dest::Skip; break;
        case Kw::FontTable:
            m_st.dest = Dest::FontTable;
            // No font is current until an \f appears inside the table, so \fcharset or \cpg
            // written before it are ignored.
            m_currentFont = -1;
            break;
        case Kw::ColorTable:
            m_st.dest = Dest::ColorTable;
            // A new colour table replaces the old one. Cached formats contain the old colours, so
            // the cache is cleared too.
            m_colors.clear();
            m_formats.clear();
            resetColorComponents();
            break;
        case Kw::Font:
            if (m_st.dest == Dest::FontTable) {
                m_currentFont = param;
                // Redefining a font number starts a fresh entry. Cached formats may contain the
                // old family, so they are dropped.
                m_fonts[param] = FontEntry();
                m_formats.clear();
            } else if (m_st.dest == Dest::Body) {
                // In Skip or ColorTable destinations, \f changes nothing.
                chr.font = param;
            }
            break;
        case Kw::FontCharset:
            if (m_st.dest == Dest::FontTable && m_fonts.count(m_currentFont))
                m_fonts[m_currentFont].charset = param;
            break;
        case Kw::FontCodePage:
            if (m_st.dest == Dest::FontTable && m_fonts.count(m_currentFont))
                m_fonts[m_currentFont].codePage = param;
            break;
        case Kw::DefaultFont:
            m_defaultFont = param;
            // The default font is looked up when a format is built, so cached formats depend on
            // it.
            m_formats.clear();
            break;
        case Kw::AnsiCodePage: m_ansiCodePage = param; break;
        case Kw::CharacterSet: m_ansiCodePage = kw.ch; break;
        case Kw::Red: m_red = std::clamp(param, 0, 255); m_anyComponent = true; break;
        case Kw::Green: m_green = std::clamp(param, 0, 255); m_anyComponent = true; break;
        case Kw::Blue: m_blue = std::clamp(param, 0, 255); m_anyComponent = true; break;
        case Kw::Plain: chr = CharState(); break;
        case Kw::Bold: chr.bold = on; break;
        case Kw::Italic: chr.italic = on; break;
        case Kw::Underline: chr.underline = on; break;
        case Kw::UnderlineNone: chr.underline = false; break;
        case Kw::Strike: chr.strike = on; break;
        // \fs0 or a negative size means that no size is set. buildFormat then leaves the point
        // size alone.
        case Kw::FontSize: chr.halfPoints = param > 0 ? std::min(param, kMaxHalfPoints) : 0; break;
        case Kw::ColorFore: chr.foreground = std::max(param, 0); break;
        case Kw::ColorBack: chr.background = std::max(param, 0); break;
        case Kw::Super: chr.vertical = 1; break;
        case Kw::Sub: chr.vertical = 2; break;
        case Kw::NoSuperSub: chr.vertical = 0; break;
        case Kw::Up: chr.vertical = (!hasParam || param > 0) ? 1 : 0; break;
        case Kw::Down: chr.vertical = (!hasParam || param > 0) ? 2 : 0; break;
        // \pard resets only the alignment; character formatting is untouched.
        case Kw::Pard: m_st.alignment = Qt::AlignLeft; break;
        case Kw::AlignLeft: m_st.alignment = Qt::AlignLeft; break;
        case Kw::AlignCenter: m_st.alignment = Qt::AlignHCenter; break;
        case Kw::AlignRight: m_st.alignment = Qt::AlignRight; break;
        case Kw::AlignJustify: m_st.alignment = Qt::AlignJustify; break;
        case Kw::Par: paragraph(); break;
        case Kw::Line: put(QChar(0x2028)); break;
        case Kw::Tab: put(u'\t'); break;
        case Kw::Char: put(QChar(kw.ch)); break;
        case Kw::Unicode: {
            int v = param;
            if (v < 0)
                v += 65536;
            // A value of zero, or one above 0xFFFF, produces no character. The fallback skip is
            // still armed.
            if (v > 0 && v <= 0xFFFF)
                put(QChar(char16_t(v)));
            m_unicodeToSkip = m_st.unicodeSkip;
            break;
        }
        case Kw::UnicodeSkip: m_st.unicodeSkip = std::clamp(param, 0, kMaxUnicodeSkip); break;
        case Kw::Bin: break;
        }
    }

    void hexEscape()
    {
        // "\'hh": a byte in the current code page.
        m_pos += 2;
        const qsizetype n = m_src.size();
        int value = 0;
        int digits = 0;
        // At most two hex digits are read. One valid digit is accepted as the whole byte.
        while (digits < 2 && m_pos < n) {
            const int d = hexDigit(m_src.at(m_pos));
            if (d < 0)
                break;
            value = value * 16 + d;
            ++digits;
            ++m_pos;
        }
        // "\'" with no hex digit after it produces nothing.
        if (digits == 0)
            return;
        if (m_unicodeToSkip > 0) {
            --m_unicodeToSkip;
            return;
        }
        // In the font table the byte is kept and becomes part of the font name through
        // flushBytes().
        if (m_st.dest == Dest::Skip || m_st.dest == Dest::ColorTable)
            return;
        const int codePage = currentCodePage();
        // A change of code page in the middle of a run flushes the earlier bytes, so each byte run
        // decodes with a single page.
        if (!m_bytes.isEmpty() && codePage != m_bytesCodePage)
            flushBytes();
        m_bytesCodePage = codePage;
        m_bytes.append(char(value));
    }

    int currentCodePage() const
    {
        // Inside the font table, bytes belong to the font being defined. Elsewhere they use the
        // group's font, or the default font if none is set.
        const int font = m_st.dest == Dest::FontTable ? m_currentFont
                                                      : (m_st.chr.font >= 0 ? m_st.chr.font : m_defaultFont);
        const auto it = m_fonts.find(font);
        if (it != m_fonts.end()) {
            // A \cpg code page takes precedence over the charset. An unknown font, or a charset
            // that maps to 0, uses the document's \ansicpg.
            if (it->second.codePage > 0)
                return it->second.codePage;
            const int cp = codePageOfCharset(it->second.charset);
            if (cp != 0)
                return cp;
        }
        return m_ansiCodePage;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        // The decoded text goes through put(), so it obeys the current destination and run
        // splitting like any other character.
        const QString text = decode(m_bytes, m_bytesCodePage);
        m_bytes.clear();
        for (const QChar c : text)
            put(c);
    }

    QString decode(const QByteArray& bytes, int codePage)
    {
        // The symbol charset's -1 lands here: each byte becomes the character with the same code.
        if (codePage < 0)
            return QString::fromLatin1(bytes);
        if (codePage != 1252) {
            // Decoders are cached per code page. A page with no decoder is cached as null, so the
            // name search runs only once per page.
            auto it = m_decoders.find(codePage);
            if (it == m_decoders.end()) {
                std::unique_ptr<QStringDecoder> d;
                for (const QString& name : {QStringLiteral("windows-%1").arg(codePage),
                                            QStringLiteral("cp%1").arg(codePage),
                                            codePage == 10000 ? QStringLiteral("macintosh") : QString()}) {
                    if (name.isEmpty())
                        continue;
                    // Stateless, so each flushed run decodes independently of the bytes before it.
                    d = std::make_unique<QStringDecoder>(name.toLatin1().constData(),
                                                         QStringConverter::Flag::Stateless);
                    if (d->isValid())
                        break;
                    d.reset();
                }
                it = m_decoders.emplace(codePage, std::move(d)).first;
            }
            if (it->second)
                return it->second->decode(bytes);
        }
        // Code page 1252, and any page with no system decoder, use the built-in table.
        return decodeCp1252(bytes);
    }

    // One character of text in the current destination.
    void put(QChar c)
    {
        switch (m_st.dest) {
        case Dest::Skip: return;
        // Colour entries end at ';'. An entry with no \red, \green or \blue stays an invalid
        // QColor, which buildFormat treats as automatic.
        case Dest::ColorTable:
            if (c == u';') {
                m_colors << (m_anyComponent ? QColor(m_red, m_green, m_blue) : QColor());
                resetColorComponents();
            }
            return;
        case Dest::FontTable:
            // Font-name text that appears before any \f in the table is dropped.
            if (!m_fonts.count(m_currentFont))
                return;
            if (c == u';')
                m_fonts[m_currentFont].name = m_fonts[m_currentFont].name.trimmed();
            else
                m_fonts[m_currentFont].name += c;
            return;
        case Dest::Body: break;
        }
        // The break that paragraph() left pending is made only now, when text follows. The new
        // block starts with default block format and takes the current character format.
        if (m_pendingPar) {
            m_cursor.insertBlock(QTextBlockFormat(), charFormat(m_st.chr));
            m_pendingPar = false;
        }
        // A run is written out whenever the character state changes, so each insertText call
        // carries one format.
        if (!m_run.isEmpty() && !(m_runState == m_st.chr))
            flushRun();
        if (m_run.isEmpty())
            m_runState = m_st.chr;
        m_run += c;
    }

    void paragraph()
    {
        // Breaks outside the body, such as \par inside a skipped header, add no paragraph.
        if (m_st.dest != Dest::Body)
            return;
        flushRun();
        // A break that is still pending means an empty paragraph, as in "\par\par", so it is
        // inserted now.
        if (m_pendingPar)
            m_cursor.insertBlock(QTextBlockFormat(), charFormat(m_st.chr));
        // The alignment applies to the paragraph being ended. "\qc Hi\par" centres the block
        // holding "Hi".
        applyAlignment();
        // The break is made only when more follows: a final \par ends the last paragraph.
        m_pendingPar = true;
    }

    void applyAlignment()
    {
        // The block format is written only when the alignment actually differs from the block's
        // current one.
        if (m_st.alignment == m_cursor.blockFormat().alignment())
            return;
        QTextBlockFormat format = m_cursor.blockFormat();
        format.setAlignment(m_st.alignment);
        m_cursor.setBlockFormat(format);
    }

    void flushRun()
    {
        if (m_run.isEmpty())
            return;
        m_cursor.insertText(m_run, charFormat(m_runState));
        m_run.clear();
    }

    // Formats are built once per distinct state: long documents repeat a handful of them.
    QTextCharFormat charFormat(const CharState& s)
    {
        // Cached formats stay valid until a font or colour table change clears m_formats.
        auto it = m_formats.constFind(s);
        if (it == m_formats.constEnd())
            it = m_formats.insert(s, buildFormat(s));
        return *it;
    }

    QTextCharFormat buildFormat(const CharState& s) const
    {
        QTextCharFormat f;
        // A state with no \f uses the \deff font. An unknown or unnamed font leaves the family
        // unset.
        const auto font = m_fonts.find(s.font >= 0 ? s.font : m_defaultFont);
        if (font != m_fonts.end() && !font->second.name.isEmpty())
            f.setFontFamilies({font->second.name});
        // RTF sizes are in half points: \fs24 gives 12 points.
        if (s.halfPoints > 0)
            f.setFontPointSize(s.halfPoints / 2.0);
        // Weight, italic, underline and strike-out are always set explicitly, so a plain run never
        // inherits them from neighbouring text.
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        // Index 0 and indexes beyond the table's length leave the colour unset.
        if (s.foreground > 0 && s.foreground < m_colors.size() && m_colors.at(s.foreground).isValid())
            f.setForeground(m_colors.at(s.foreground));
        if (s.background > 0 && s.background < m_colors.size() && m_colors.at(s.background).isValid())
            f.setBackground(m_colors.at(s.background));
        if (s.vertical == 1)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (s.vertical == 2)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        return f;
    }

    void resetColorComponents()
    {
        m_red = m_green = m_blue = 0;
        m_anyComponent = false;
    }

    static bool isAsciiLetter(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    }

    static bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

    static int hexDigit(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    QStringView m_src;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;

    GroupState m_st;
    // Open groups, outermost first, with equal neighbouring states merged.
    std::vector<OpenGroups> m_stack;
    int m_unicodeToSkip = 0;
    bool m_groupStart = false;   // the next token is the first of its group
    bool m_atGroupStart = false; // the token being read is the first of its group

    // Text gathered under m_runState, waiting to be inserted by flushRun().
    QString m_run;
    CharState m_runState;
    // Set by paragraph(). The block break is inserted only when more body text arrives, so
    // trailing breaks add no empty blocks.
    bool m_pendingPar = false;

    // Raw \'hh bytes not yet decoded, all in m_bytesCodePage.
    QByteArray m_bytes;
    int m_bytesCodePage = 1252;
    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;

    // Font table by \f number. An ordered map keeps lookups valid for any int number, including
    // negative ones.
    std::map<int, FontEntry> m_fonts;
    int m_currentFont = -1;
    // Set by \deff. Font 0 is used when the document gives none.
    int m_defaultFont = 0;
    int m_ansiCodePage = 1252;

    // Colour table in index order. Index 0 is normally the automatic entry, and buildFormat never
    // reads it.
    QList<QColor> m_colors;
    QHash<CharState, QTextCharFormat> m_formats;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    // True once any colour component appears in the current colour table entry.
    bool m_anyComponent = false;
};

} // namespace

void toDocument(const QString& stored, QTextDocument* document)
{
    // With no document there is nothing to fill, and the call returns at once.
    if (!document)
        return;
    // The caller's undo setting is remembered and restored after loading.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false); // loading is not an edit the user can undo
    // Text that is not RTF is shown verbatim.
    if (!looksLikeRtf(stored)) {
        document->setPlainText(stored);
    } else {
        // The reader only inserts text, so the old content is removed first.
        document->clear();
        // Blank lines or a byte order mark before the RTF are not text.
        Reader(QStringView(stored).sliced(stored.indexOf(u'{')), document).run();
    }
    // The undo history does not include the load, so the user's first undo cannot empty the box.
    document->setUndoRedoEnabled(undo);
}

} // namespace rw::rtf
