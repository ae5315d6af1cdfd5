// The RTF codec of the memo fields and the data-bound rich text box.
#include "TestSupport.h"

#include "database/DataSource.h"
#include "database/Table.h"
#include "dataui/DataControls.h"
#include "records/RichText.h"

#include <QSqlQuery>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace rw;

namespace {

// QTextDocument keeps a line break inside a block as U+2028, so the expected texts use this
// character wherever RTF has \line.
const QChar kLine(0x2028);

// The document's text with paragraphs joined by '\n' and line breaks kept as U+2028.
QString textOf(const QTextDocument& doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    // With '\n' between blocks, n blocks give n-1 separators: the single empty block of an empty
    // document gives an empty string, and "\n\nmiddle\n\n" stands for five blocks.
    return blocks.join(u'\n');
}

QString load(const QString& stored)
{
    QTextDocument doc;
    rtf::toDocument(stored, &doc);
    return textOf(doc);
}

// The character format at the first occurrence of word.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& word)
{
    // find() returns a cursor that selects the word, or a null cursor when the word is absent.
    const QTextCursor found = doc.find(word);
    // A word that is not found yields a default QTextCharFormat, which callers reject through
    // isValid().
    if (found.isNull())
        return {};
    // QTextCursor needs a non-const document, but this cursor only reads.
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // A cursor's charFormat() is the format of the character before its position, so one past the
    // start reads the word's first character and not the one in front of it.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

bool isSevenBit(const QString& s)
{
    // Checks each UTF-16 unit, so any non-ASCII character fails, either half of a surrogate pair
    // included, while an empty string passes.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A RTF header as word processors commonly write it (font table with a Cyrillic
// font as \f2, colour table red, green, blue).
const QString kHeader = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang2057"
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}"
    "{\\f2\\fnil\\fcharset204 Courier Cyr;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\r\n");

// The final brace closes the group that kHeader opens with "{\rtf1".
QString rtfBody(const QString& body) { return kHeader + body + QStringLiteral("}"); }

} // namespace

class TestRichText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void writesPlainSevenBitRtf();
    void roundTripText_data();
    void roundTripText();
    void roundTripFormatting();
    void pastedContentKeepsText();
    void foreignText_data();
    void foreignText();
    void foreignFormatting_data();
    void foreignFormatting();
    void plainMemo_data();
    void plainMemo();
    void malformedKeepsText_data();
    void malformedKeepsText();
    void damagedInputNeverHangs();
    void enormousInput();
    void deepNestingKeepsState_data();
    void deepNestingKeepsState();
    void boundBoxLoadsAndStores();
    void unchangedMemoIsNeverRewritten();
};

void TestRichText::writesPlainSevenBitRtf()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat red;
    red.setForeground(QColor(200, 10, 20));
    c.insertText(QStringLiteral("Caf\u00e9 \u20ac5 \u4e2d "), red);
    c.insertText(QStringLiteral("\U0001F600"));
    const QString out = rtf::fromDocument(doc);
    QVERIFY2(isSevenBit(out), qPrintable(out));
    QVERIFY(out.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0")));
    QVERIFY(out.endsWith(u'}'));
    QVERIFY(out.contains(QStringLiteral("{\\fonttbl{\\f0")));
    // The colour table starts with an empty entry for the automatic colour, then holds only the
    // one colour used.
    QVERIFY(out.contains(QStringLiteral("{\\colortbl ;\\red200\\green10\\blue20;}")));
    // In decimal, é is 233, the euro sign is 8364 and the CJK character is 20013.
    QVERIFY(out.contains(QStringLiteral("Caf\\u233?")));
    QVERIFY(out.contains(QStringLiteral("\\u8364?5")));
    QVERIFY(out.contains(QStringLiteral("\\u20013?")));
    // Beyond the 16-bit range: a surrogate pair, each half a signed \uN.
    QVERIFY(out.contains(QStringLiteral("\\u-10179?\\u-8704?")));
    // The writer's own output must pass the same check that tells RTF memos from plain ones.
    QVERIFY(rtf::looksLikeRtf(out));
}

void TestRichText::roundTripText_data()
{
    QTest::addColumn<QString>("text"); // '\n' between paragraphs, U+2028 for a line break

    QTest::newRow("empty") << QString();
    QTest::newRow("one word") << QStringLiteral("Diabetic");
    QTest::newRow("paragraphs") << QStringLiteral("first\nsecond\nthird");
    QTest::newRow("empty paragraphs kept") << QStringLiteral("\n\nmiddle\n\n");
    QTest::newRow("line break is not a paragraph") << (QStringLiteral("one") + kLine + QStringLiteral("two"));
    // Braces, backslashes and text that reads like control words must be escaped on writing and
    // come back as the same characters.
    QTest::newRow("rtf specials") << QStringLiteral("{braces} and \\backslash\\ and \\par and \\u233?");
    QTest::newRow("tabs and spaces") << QStringLiteral("  a\tb  ");
    QTest::newRow("accents and symbols") << QStringLiteral("Zo\u00eb O'Br\u00ee\u00e9n \u00a3 \u20ac \u2013 \u201cq\u201d");
    QTest::newRow("beyond latin") << QStringLiteral("\u0416\u0438\u0437\u043d\u044c \u4e2d\u6587 \u05e9\u05dc\u05d5\u05dd");
    QTest::newRow("beyond 16 bits") << QStringLiteral("smile \U0001F600 end");
    // Text that opens like RTF is still plain content here and must come back as text.
    QTest::newRow("looks like rtf inside") << QStringLiteral("{\\rtf1 not really}");
}

void TestRichText::roundTripText()
{
    QFETCH(QString, text);
    QTextDocument doc;
    // split keeps empty parts, so every '\n' gives a block, leading and trailing ones included,
    // and an empty string gives one empty part, matching the single block every QTextDocument has.
    QStringList paragraphs = text.split(u'\n');
    QTextCursor c(&doc);
    for (int i = 0; i < paragraphs.size(); ++i) {
        // A new block before every part but the first, so the number of parts equals the number of
        // blocks.
        if (i)
            c.insertBlock();
        c.insertText(paragraphs.at(i));
    }
    // Checks that the document was built as the text describes before the codec is judged.
    QCOMPARE(textOf(doc), text);
    const QString stored = rtf::fromDocument(doc);
    QVERIFY(isSevenBit(stored));
    QCOMPARE(load(stored), text);
}

void TestRichText::roundTripFormatting()
{
    QTextDocument doc;
    // Text with no font of its own must come back in this default family at 10 points.
    doc.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 10));
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    QTextCharFormat big;
    big.setFontPointSize(18);
    big.setFontFamilies({QStringLiteral("Liberation Serif")});
    QTextCharFormat blue;
    blue.setForeground(QColor(0, 0, 255));
    QTextCharFormat all = bold;
    all.merge(italic);
    all.merge(underline);
    all.setForeground(QColor(0, 128, 0));
    // RTF sizes count half-points, so 7.5 points has to survive as 15 with no rounding.
    all.setFontPointSize(7.5);

    c.insertText(QStringLiteral("plain "), QTextCharFormat());
    c.insertText(QStringLiteral("bold "), bold);
    c.insertText(QStringLiteral("italic "), italic);
    c.insertText(QStringLiteral("under "), underline);
    c.insertBlock();
    c.insertText(QStringLiteral("big "), big);
    c.insertText(QStringLiteral("blue "), blue);
    c.insertText(QStringLiteral("every\u00e9"), all);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertText(QStringLiteral("centred"));
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("left again"));

    const QString stored = rtf::fromDocument(doc);
    QTextDocument back;
    back.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 14)); // a different box must not matter
    // If the stored form leaned on the reading document's default font, "plain" would come back at
    // 14 points in that other family instead of the 10 expected below.
    rtf::toDocument(stored, &back);
    QCOMPARE(textOf(back), textOf(doc));

    struct Expect
    {
        const char* word;
        bool bold, italic, underline;
        qreal points;
        QColor colour;
        const char* family;
    };
    // Family and size are expected even for runs that set neither, since they must be carried over
    // from the writing document's default font.
    const Expect expected[] = {
        {"plain", false, false, false, 10, QColor(), "Liberation Sans"},
        {"bold", true, false, false, 10, QColor(), "Liberation Sans"},
        {"italic", false, true, false, 10, QColor(), "Liberation Sans"},
        {"under", false, false, true, 10, QColor(), "Liberation Sans"},
        {"big", false, false, false, 18, QColor(), "Liberation Serif"},
        {"blue", false, false, false, 10, QColor(0, 0, 255), "Liberation Sans"},
        {"every", true, true, true, 7.5, QColor(0, 128, 0), "Liberation Sans"},
    };
    for (const Expect& e : expected) {
        const QTextCharFormat f = formatAt(back, QString::fromLatin1(e.word));
        QVERIFY2(f.isValid(), e.word);
        // Any weight from Bold upwards counts as bold.
        QCOMPARE(f.fontWeight() >= QFont::Bold, e.bold);
        QCOMPARE(f.fontItalic(), e.italic);
        QCOMPARE(f.fontUnderline(), e.underline);
        QCOMPARE(f.fontPointSize(), e.points);
        QCOMPARE(f.fontFamilies().toStringList().value(0), QString::fromLatin1(e.family));
        // An invalid expected colour means automatic: the read format must have no foreground
        // brush at all, not a black one.
        if (e.colour.isValid())
            QCOMPARE(f.foreground().color(), e.colour);
        else
            QVERIFY2(f.foreground().style() == Qt::NoBrush, e.word);
    }
    // Block 2 is "centred" and block 3 is "left again", and the mask keeps only the horizontal
    // part of the alignment.
    QCOMPARE(back.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(back.findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    // Writing what was read into a box like the first gives the same RTF: nothing
    // drifts from one save to the next.
    QTextDocument again;
    // The same default as doc, so fromDocument writes against the same defaults as the first save
    // did.
    again.setDefaultFont(doc.defaultFont());
    rtf::toDocument(stored, &again);
    QCOMPARE(rtf::fromDocument(again), stored);
}

// What a user pastes into the box may hold lists, tables and pictures, which the
// stored form does not carry: their text must survive the save all the same.
void TestRichText::pastedContentKeepsText()
{
    QTextDocument doc;
    // The HTML holds two lists, a table and an image, none of which the stored form keeps as such.
    doc.setHtml(QStringLiteral("<p>Routine:</p><ul><li>Wash</li><li>Dress</li></ul><ol><li>Breakfast</li></ol>"
                               "<table><tr><td>Mon</td><td>9am</td></tr></table><p>pic<img src=\"x.png\">end</p>"));
    const QString stored = rtf::fromDocument(doc);
    QVERIFY(isSevenBit(stored));
    // Before saving, each list item and each table cell is a block of its own, and the image is
    // the object replacement character U+FFFC.
    QCOMPARE(textOf(doc), QStringLiteral("Routine:\nWash\nDress\nBreakfast\nMon\n9am\n\npic\uFFFCend"));
    // After the round trip the list markers are text, a bullet or "1." followed by a tab, the
    // cells are separate paragraphs, the empty block before "pic" is kept and the image is gone,
    // leaving no placeholder.
    QCOMPARE(load(stored), QStringLiteral("Routine:\n\u2022\tWash\n\u2022\tDress\n1.\tBreakfast\nMon\n9am\n\npicend"));
}

void TestRichText::foreignText_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("text");

    // As a rich edit box (WordPad) writes it: one \par per paragraph, the last one too.
    QTest::newRow("rich edit box")
        << QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang2057{\\fonttbl{\\f0\\fnil\\fcharset0 "
                          "Calibri;}}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                          "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Allergic to penicillin.\\par\r\n"
                          "Asthma \\endash  uses inhaler\\par\r\n}\r\n")
        << QStringLiteral("Allergic to penicillin.\nAsthma \u2013 uses inhaler");
    // Two \par in a row leave an empty paragraph between them, but the last \par before the
    // closing brace adds no empty paragraph at the end.
    QTest::newRow("older rich edit box, no braces around font")
        << QStringLiteral("{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}}\r\n"
                          "\\pard\\plain\\f0\\fs16 Walks with a stick\\par\r\n\\par\r\nNeeds hoist\\par\r\n}")
        << QStringLiteral("Walks with a stick\n\nNeeds hoist");
    // A word processor: generator, stylesheet, info, \pard\plain, rsid noise, a field.
    QTest::newRow("word processor")
        << (kHeader + QStringLiteral(
                "{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\wrapdefault\\fs24\\lang2057 \\snext0 Normal;}"
                "{\\s1\\ql \\b\\fs32 \\sbasedon0 \\snext0 heading 1;}}\r\n"
                "{\\*\\generator Writer/7.4;}{\\info{\\title Notes}{\\author A. Carer}"
                "{\\creatim\\yr2024\\mo3\\dy1\\hr10\\min5}}\r\n"
                "{\\*\\rsidtbl \\rsid1252\\rsid88899}{\\*\\latentstyles\\lsdstimax371{\\lsdlockedexcept Normal;}}\r\n"
                "\\pard\\plain \\ltrpar\\s1\\ql\\rtlch\\af0\\ltrch\\f0\\fs32\\insrsid88899 Heading\\par "
                "\\pard\\plain \\s0\\f0\\fs24 Ren\\'e9e prefers tea {\\field{\\*\\fldinst HYPERLINK "
                "\"http://x\"}{\\fldrslt {\\ul\\cf3 link}}} end.\\par}"))
        << QStringLiteral("Heading\nRen\u00e9e prefers tea link end.");
    QTest::newRow("unicode with fallbacks")
        << rtfBody(QStringLiteral("\\uc1 Price \\u8364?5, na\\u239?ve, \\u-10179?\\u-8704?!"))
        << QStringLiteral("Price \u20ac5, na\u00efve, \U0001F600!");
    QTest::newRow("uc2 skips two fallback bytes, also hex escapes")
        << rtfBody(QStringLiteral("{\\uc2 \\u20013\\'d6\\'d0x}\\u233\\'e9y"))
        << QStringLiteral("\u4e2dx\u00e9y");
    QTest::newRow("uc0 has no fallback") << rtfBody(QStringLiteral("\\uc0\\u233 x")) << QStringLiteral("\u00e9x");
    QTest::newRow("fallback skipping stops at a group's end")
        << rtfBody(QStringLiteral("{\\uc3\\u233 a}bc")) << QStringLiteral("\u00e9bc");
    // \'xx bytes go through the \ansicpg code page, and hex digits may be upper or lower case.
    QTest::newRow("cp1252 escapes")
        << rtfBody(QStringLiteral("\\'80 \\'93quoted\\'94 \\'e9\\'E8 \\'a3\\'9f"))
        << QStringLiteral("\u20ac \u201cquoted\u201d \u00e9\u00e8 \u00a3\u0178");
    // Inside the \f2 group, bytes use the code page of that font's \fcharset. After the group the
    // same \'c6 is read with \ansicpg1252 again and gives Æ.
    QTest::newRow("font charset chooses the code page")
        << rtfBody(QStringLiteral("{\\f2 \\'c6\\'e8\\'e7\\'ed\\'fc} \\'c6"))
        << QStringLiteral("\u0416\u0438\u0437\u043d\u044c \u00c6");
    // \mac and \pc select other code pages for \'xx, so different bytes give the same é.
    QTest::newRow("mac character set") << QStringLiteral("{\\rtf1\\mac caf\\'8e}") << QStringLiteral("caf\u00e9");
    QTest::newRow("pc character set") << QStringLiteral("{\\rtf1\\pc caf\\'82}") << QStringLiteral("caf\u00e9");
    // \line breaks inside a paragraph, \par ends one, and a backslash before a line end also ends
    // a paragraph.
    QTest::newRow("par and line")
        << rtfBody(QStringLiteral("one\\line two\\par three\\\r\nfour"))
        << (QStringLiteral("one") + kLine + QStringLiteral("two\nthree\nfour"));
    // \~ is a non-breaking space, and each named symbol word gives one character and swallows its
    // one delimiting space.
    QTest::newRow("escaped specials and symbols")
        << rtfBody(QStringLiteral("\\{x\\} \\\\ a\\~b \\emdash  \\bullet  \\lquote q\\rquote  \\ldblquote w\\rdblquote"))
        << QStringLiteral("{x} \\ a\u00a0b \u2014 \u2022 \u2018q\u2019 \u201cw\u201d");
    // Each \cell becomes a tab and each \row ends a paragraph, so every row's text ends with a
    // tab, while \trowd and \cellx carry layout only.
    QTest::newRow("tab and table cells")
        << rtfBody(QStringLiteral("a\\tab b\\par\\trowd\\cellx1000\\cellx2000 \\intbl Mon\\cell 9am\\cell\\row "
                                  "\\trowd\\cellx1000\\cellx2000 \\intbl Tue\\cell 10am\\cell\\row\\pard after"))
        << QStringLiteral("a\tb\nMon\t9am\t\nTue\t10am\t\nafter");
    // Picture groups are dropped together with their hex data, whether they stand alone, sit under
    // \*\shppict or under \nonshppict.
    QTest::newRow("picture skipped")
        << rtfBody(QStringLiteral("before{\\pict\\wmetafile8\\picw100\\pich100 0100090000035a00000000003101}after "
                                  "{\\*\\shppict{\\pict\\pngblip 89504e470d0a}}{\\nonshppict{\\pict\\wmetafile8 0102}}end"))
        << QStringLiteral("beforeafter end");
    QTest::newRow("binary data skipped")
        << rtfBody(QStringLiteral("x{\\pict\\bin6 }{\\}\\ }y\\bin3 {}\\z"))
        << QStringLiteral("xyz");
    // An unknown control word is dropped together with its number. A group that starts with \* is
    // dropped whole, nested groups included, while an unknown destination without \* keeps its
    // text.
    QTest::newRow("unknown control words and starred destinations")
        << rtfBody(QStringLiteral("a\\madeupword42 b{\\*\\madeupdest hidden {nested hidden}}c{\\unknowndest shown}"))
        << QStringLiteral("abcshown");
    // \pntext and \listtext carry the marker as text, here "1." and a bullet written as \'95,
    // while the \*\pn group is skipped.
    QTest::newRow("list text kept, numbering definition skipped")
        << rtfBody(QStringLiteral("{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}Wash\\par"
                                  "{\\listtext\\'95\\tab}Dress\\par"))
        << QStringLiteral("1.\tWash\n\u2022\tDress");
    // These destinations are dropped along with their text, leaving only the body words.
    QTest::newRow("headers, footers and footnotes are not the memo")
        << rtfBody(QStringLiteral("{\\header page head}{\\footer foot}Body{\\footnote note}."))
        << QStringLiteral("Body.");
}

void TestRichText::foreignText()
{
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    // Each foreign sample must also be recognised as RTF before it is loaded.
    QVERIFY(rtf::looksLikeRtf(rtf));
    QCOMPARE(load(rtf), text);
}

void TestRichText::foreignFormatting_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<qreal>("points"); // 0: not given
    QTest::addColumn<QColor>("colour"); // invalid: automatic
    QTest::addColumn<QString>("family");

    // After \f0\fs20, each word runs in a group of its own, so it starts from the \f0 font at 10
    // points (\fs counts half-points). The exceptions are "on" and "off", which are toggled
    // outside any group.
    const QString sample = rtfBody(QStringLiteral(
        "\\pard\\f0\\fs20 plain {\\b bold} \\b on\\b0 off {\\i italic}{\\ul under}{\\ul\\ulnone noline} "
        "{\\uldb double}{\\cf1 red}{\\cf3\\fs36 bigblue}{\\f1 serif}{\\b\\i\\ul\\cf2 \\plain reset}"
        "{\\cf9 nocolour}{\\f7 nofont}{\\fs0 sizeless}"));
    const QColor none;
    QTest::newRow("plain") << sample << "plain" << false << false << false << 10.0 << none << "Arial";
    QTest::newRow("bold group") << sample << "bold" << true << false << false << 10.0 << none << "Arial";
    QTest::newRow("bold toggle on") << sample << "on" << true << false << false << 10.0 << none << "Arial";
    QTest::newRow("bold toggle off") << sample << "off" << false << false << false << 10.0 << none << "Arial";
    QTest::newRow("italic") << sample << "italic" << false << true << false << 10.0 << none << "Arial";
    QTest::newRow("underline") << sample << "under" << false << false << true << 10.0 << none << "Arial";
    QTest::newRow("ulnone") << sample << "noline" << false << false << false << 10.0 << none << "Arial";
    // A double underline is reported as a plain underline.
    QTest::newRow("double underline") << sample << "double" << false << false << true << 10.0 << none << "Arial";
    // \cf1 is the first entry after the empty one in kHeader's colour table, which is red, and
    // \cf3 is blue.
    QTest::newRow("colour") << sample << "red" << false << false << false << 10.0 << QColor(255, 0, 0) << "Arial";
    QTest::newRow("colour and size") << sample << "bigblue" << false << false << false << 18.0 << QColor(0, 0, 255)
                                     << "Arial";
    QTest::newRow("font") << sample << "serif" << false << false << false << 10.0 << none << "Times New Roman";
    // \plain drops all character formatting, the size included, but the family comes back from
    // \deff0.
    QTest::newRow("plain resets") << sample << "reset" << false << false << false << 0.0 << none << "Arial";
    // An index beyond the end of the colour table leaves the colour automatic.
    QTest::newRow("colour out of table") << sample << "nocolour" << false << false << false << 10.0 << none
                                         << "Arial";
    // A font number missing from the font table gives no family at all.
    QTest::newRow("font out of table") << sample << "nofont" << false << false << false << 10.0 << none << "";
    // \fs0 leaves no size property, which the test reads as 0.
    QTest::newRow("size zero") << sample << "sizeless" << false << false << false << 0.0 << none << "Arial";
    // \deff3 makes \f3 the default, so after \plain the word takes f3's own name and not the
    // \*\falt alternate written inside it, and \fs22 is 11 points.
    QTest::newRow("font name with alternate, default font by deff")
        << QStringLiteral("{\\rtf1\\ansi\\deff3{\\fonttbl{\\f0\\froman Times New Roman;}{\\f3\\froman\\fprq2\\fcharset0 "
                          "Liberation Serif{\\*\\falt Times New Roman};}}\\pard\\plain\\fs22 {\\b word}}")
        << "word" << true << false << false << 11.0 << none << "Liberation Serif";
    // A size too large for the number type must not overflow, and the test expects it held at 1638
    // points.
    QTest::newRow("huge size is limited")
        << rtfBody(QStringLiteral("{\\fs99999999999 huge}")) << "huge" << false << false << false << 1638.0 << none
        << "Arial";
}

void TestRichText::foreignFormatting()
{
    QFETCH(QString, rtf);
    QFETCH(QString, word);
    QTextDocument doc;
    rtf::toDocument(rtf, &doc);
    const QTextCharFormat f = formatAt(doc, word);
    QVERIFY2(f.isValid(), qPrintable(textOf(doc)));
    QTEST(f.fontWeight() >= QFont::Bold, "bold");
    QTEST(f.fontItalic(), "italic");
    QTEST(f.fontUnderline(), "underline");
    // A missing size property is compared as 0, which lets a row demand that no size was set at
    // all.
    QTEST(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0.0, "points");
    QFETCH(QColor, colour);
    if (colour.isValid())
        QCOMPARE(f.foreground().color(), colour);
    else
        QCOMPARE(f.foreground().style(), Qt::NoBrush);
    QTEST(f.fontFamilies().toStringList().value(0), "family");
}

void TestRichText::plainMemo_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("isRtf");
    QTest::addColumn<QString>("text");

    const QString x = QStringLiteral("x");
    const QString odd = QStringLiteral("{not rtf} C:\\par\\u233 \\'e9");
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("plain text") << QStringLiteral("Visits on Tuesdays.\nKey in the safe.") << false
                                << QStringLiteral("Visits on Tuesdays.\nKey in the safe.");
    // A plain memo loads as text, with each "\r\n" turned into one paragraph break.
    QTest::newRow("windows line ends") << QStringLiteral("one\r\ntwo") << false << QStringLiteral("one\ntwo");
    // RTF escapes in a plain memo are shown as written and not interpreted.
    QTest::newRow("braces and backslashes") << odd << false << odd;
    // The marker must open the memo, so "{\rtf1" later in the text does not make it RTF.
    QTest::newRow("rtf mentioned later") << QStringLiteral("note: {\\rtf1 is how it starts}") << false
                                         << QStringLiteral("note: {\\rtf1 is how it starts}");
    // Only the lower-case "{\rtf" opening counts.
    QTest::newRow("upper case is not rtf") << QStringLiteral("{\\RTF1 shout}") << false
                                           << QStringLiteral("{\\RTF1 shout}");
    // Blank lines and spaces before "{\rtf1" still count as RTF.
    QTest::newRow("leading blank lines") << QStringLiteral("\r\n  {\\rtf1 x}") << true << x;
    // So does a byte order mark in front of it.
    QTest::newRow("byte order mark") << (QChar(0xFEFF) + QStringLiteral("{\\rtf1 x}")) << true << x;
    QTest::newRow("rtf") << QStringLiteral("{\\rtf1\\ansi x}") << true << x;
}

void TestRichText::plainMemo()
{
    QFETCH(QString, stored);
    QTEST(rtf::looksLikeRtf(stored), "isRtf");
    QTextDocument doc;
    rtf::toDocument(stored, &doc);
    QTEST(doc.toPlainText(), "text");
}

void TestRichText::malformedKeepsText_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("text");

    // Groups still open at the end of the input give their text all the same.
    QTest::newRow("missing closing braces") << QStringLiteral("{\\rtf1 {\\b one {\\i two") << QStringLiteral("one two");
    // Closing braces beyond the outer group are ignored, and the text after them is kept.
    QTest::newRow("stray closing braces")
        << QStringLiteral("{\\rtf1 {\\b one} two} three}} four") << QStringLiteral("one two three four");
    // A control word cut off by the end of the input is dropped.
    QTest::newRow("ends inside a control word") << QStringLiteral("{\\rtf1 text\\pa") << QStringLiteral("text");
    QTest::newRow("ends after a backslash") << QStringLiteral("{\\rtf1 text\\") << QStringLiteral("text");
    // A hex escape cut to one digit takes that digit alone, which gives U+000E here.
    QTest::newRow("truncated hex escape") << QStringLiteral("{\\rtf1 caf\\'e") << QStringLiteral("caf\u000e");
    // With non-hex digits the \' is dropped and "zz" is kept as text.
    QTest::newRow("bad hex escape") << QStringLiteral("{\\rtf1 a\\'zzb}") << QStringLiteral("azzb");
    QTest::newRow("truncated unicode") << QStringLiteral("{\\rtf1 x\\u") << QStringLiteral("x");
    QTest::newRow("unicode out of range") << QStringLiteral("{\\rtf1 a\\u99999999?b}") << QStringLiteral("ab");
    QTest::newRow("huge uc keeps the following text")
        << QStringLiteral("{\\rtf1\\uc99999 \\u233 ????keep}") << QStringLiteral("\u00e9keep");
    // A \bin that asks for more than is left consumes everything to the end, so only "a" remains.
    QTest::newRow("bin longer than the rest") << QStringLiteral("{\\rtf1 a\\bin999999999 bcd}") << QStringLiteral("a");
    // A negative \bin length is ignored, and the text after it is kept.
    QTest::newRow("negative bin") << QStringLiteral("{\\rtf1 a\\bin-5 b}") << QStringLiteral("ab");
    // \pict and \fonttbl open a destination only at the start of a group, so in mid-text they are
    // ignored words.
    QTest::newRow("destination word mid-text is ignored")
        << QStringLiteral("{\\rtf1 keep \\pict this \\fonttbl and this}") << QStringLiteral("keep this and this");
    // \* marks a destination only at a group's start, so in mid-text it is ignored.
    QTest::newRow("star mid-text is ignored") << QStringLiteral("{\\rtf1 a\\*b}") << QStringLiteral("ab");
    // NUL and BEL characters in the text are dropped.
    QTest::newRow("control characters dropped")
        << QStringLiteral("{\\rtf1 a") + QChar(0) + QStringLiteral("b") + QChar(7) + QStringLiteral("c}")
        << QStringLiteral("abc");
    // 5000 letters and 5000 digits still read as one ignored control word, and the space after
    // them is its delimiter.
    QTest::newRow("very long control word and number")
        << (QStringLiteral("{\\rtf1 a\\") + QString(5000, u'x') + QString(5000, u'9') + QStringLiteral(" b}"))
        << QStringLiteral("ab");
    // Groups nested past the parser's depth limit still give their text, and the closing braces
    // bring parsing back out for "shallow".
    QTest::newRow("nesting beyond the limit keeps text")
        << (QStringLiteral("{\\rtf1 ") + QString(2000, u'{') + QStringLiteral("\\b deep") + QString(2000, u'}') +
            QStringLiteral(" shallow}"))
        << QStringLiteral("deep shallow");
}

void TestRichText::malformedKeepsText()
{
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    QCOMPARE(load(rtf), text);
}

// Cuts and flips a real sample everywhere: every result must load without crashing.
void TestRichText::damagedInputNeverHangs()
{
    const QString sample = rtfBody(QStringLiteral(
        "{\\*\\generator x;}\\pard\\plain\\f0\\fs20 Ren\\'e9e {\\b\\cf1 bold \\u8364?}\\par{\\pict\\bin4 {}\\}"
        "\\trowd\\intbl a\\cell b\\cell\\row {\\f2\\'c6} {\\uc2\\u20013\\'d6\\'d0} end\\line\\par"));
    // Every prefix, from empty to the whole sample, so parsing is stopped at every possible point.
    for (int cut = 0; cut <= sample.size(); ++cut) {
        QTextDocument doc;
        rtf::toDocument(sample.left(cut), &doc);
    }
    // Replacements are drawn from RTF's special characters, digits, a minus sign and letters, so
    // the edits break words, numbers, escapes and group structure.
    const QString specials = QStringLiteral("{}\\'*;0 9-ab\r");
    quint32 seed = 12345; // fixed: the same damage every run
    // A linear congruential generator, with the shift dropping the low bits, whose cycles are
    // short.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        QString damaged = sample;
        // Between one and eight edits per round.
        const int edits = 1 + int(next() % 8);
        for (int e = 0; e < edits; ++e) {
            // Edits only replace characters and the sample is not empty, so the size never shrinks
            // and is never zero.
            const int at = int(next() % quint32(damaged.size()));
            damaged[at] = specials.at(int(next() % quint32(specials.size())));
        }
        QTextDocument doc;
        // Nothing is checked after loading: getting through every round is the test.
        rtf::toDocument(damaged, &doc);
    }
}

void TestRichText::enormousInput()
{
    // Two megabytes of formatted paragraphs plus a million unclosed groups.
    QString body;
    const QString paragraph = QStringLiteral("{\\b\\cf1 Bold} plain \\u233? {\\i italic}\\par\r\n");
    // Only whole copies are appended, until the body reaches at least two million characters.
    while (body.size() < 2'000'000)
        body += paragraph;
    // The count is exact because the body is made of whole copies. Each copy ends with \par and
    // gives one block, so the final \par must not add an empty block.
    const int paragraphs = int(body.size() / paragraph.size());
    QTextDocument doc;
    rtf::toDocument(rtfBody(body), &doc);
    QCOMPARE(doc.blockCount(), paragraphs);
    QCOMPARE(doc.lastBlock().text(), QStringLiteral("Bold plain \u00e9 italic"));

    rtf::toDocument(QStringLiteral("{\\rtf1 ") + QString(1'000'000, u'{') + QStringLiteral("bottom"), &doc);
    QCOMPARE(textOf(doc), QStringLiteral("bottom"));
}

namespace {
// Text inside `depth` groups: a destination to skip, bold text, and plain text after
// them, then the groups close and more text follows.
QString deepMemo(int depth)
{
    // Traced at any depth: "start ", then the dropped \*\mailmeta group, the space after it,
    // "Bold", " kept after" and " tail", which gives "start  Bold kept after tail" with two
    // spaces.
    return rtfBody(QStringLiteral("start ") + QString(depth, u'{') +
                   QStringLiteral("{\\*\\mailmeta hidden} {\\b Bold} kept after") + QString(depth, u'}') +
                   QStringLiteral(" tail"));
}
} // namespace

// However deep the groups, a skipped destination ends with its group and formatting
// set in a group ends there too.
void TestRichText::deepNestingKeepsState_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("shallow") << 3;
    QTest::newRow("300 groups") << 300;
    // Far deeper than the 2000 groups that already pass a depth limit in malformedKeepsText, yet
    // bold must still end where its group does.
    QTest::newRow("100,000 groups") << 100000;
}

void TestRichText::deepNestingKeepsState()
{
    QFETCH(int, depth);
    QTextDocument doc;
    rtf::toDocument(deepMemo(depth), &doc);
    QCOMPARE(textOf(doc), QStringLiteral("start  Bold kept after tail"));
    QVERIFY(formatAt(doc, QStringLiteral("Bold")).fontWeight() >= QFont::Bold);
    // "kept" follows the bold group's closing brace, so it must be back to normal weight.
    QCOMPARE(formatAt(doc, QStringLiteral("kept")).fontWeight(), int(QFont::Normal));
    QCOMPARE(formatAt(doc, QStringLiteral("tail")).fontWeight(), int(QFont::Normal));
}

void TestRichText::boundBoxLoadsAndStores()
{
    rwtest::TempAgency agency;
    agency.createDatabase();
    Table people;
    people.setTableName(QStringLiteral("personaldetails.DB"));
    // The index orders by surname and first name, so Able comes before Baker and first() lands on
    // Ann.
    people.setIndexName(QStringLiteral("surnamefirstname"));
    people.setDatabaseName(agency.data());
    people.open();
    // An RTF memo from outside, with \'e9 for é.
    const QString foreign = rtfBody(QStringLiteral("{\\b Bad back}\\par Ren\\'e9e\\par"));
    people.insert();
    people.setValue(QStringLiteral("Firstname"), QStringLiteral("Ann"));
    people.setValue(QStringLiteral("Surname"), QStringLiteral("Able"));
    people.setValue(QStringLiteral("Health"), foreign);
    people.post();
    people.insert();
    people.setValue(QStringLiteral("Firstname"), QStringLiteral("Bob"));
    people.setValue(QStringLiteral("Surname"), QStringLiteral("Baker"));
    // Bob's memo is plain text containing braces, which the box must show as written.
    people.setValue(QStringLiteral("Health"), QStringLiteral("Plain {old} memo\nsecond line"));
    people.post();
    people.first();

    DataSource source;
    source.setDataset(&people);
    QTextEdit box;
    // Binding loads the current record's memo straight away.
    bindRichTextEdit(&box, &source, QStringLiteral("Health"));
    QCOMPARE(textOf(*box.document()), QStringLiteral("Bad back\nRen\u00e9e"));
    QVERIFY(formatAt(*box.document(), QStringLiteral("Bad")).fontWeight() >= QFont::Bold);
    QCOMPARE(people.state(), Dataset::State::Browse); // loading is not an edit

    people.next();
    // Moving the record reloads the box, and the plain memo shows unchanged, braces included.
    QCOMPARE(box.toPlainText(), QStringLiteral("Plain {old} memo\nsecond line"));
    QCOMPARE(people.state(), Dataset::State::Browse);

    // Typing stores RTF as a pending change; posting writes it.
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, QStringLiteral(" ok"));
    // The first keystroke puts the table into Edit.
    QCOMPARE(people.state(), Dataset::State::Edit);
    // The pending value is RTF even though the record held plain text before.
    const QString typed = people.value(QStringLiteral("Health")).toString();
    QVERIFY(rtf::looksLikeRtf(typed));
    QCOMPARE(load(typed), QStringLiteral("Plain {old} memo\nsecond line ok"));
    // A change of formatting alone is an edit too.
    box.selectAll();
    QTextCharFormat italic;
    italic.setFontItalic(true);
    box.mergeCurrentCharFormat(italic);
    // Only italic changed, yet the pending value now carries it.
    const QString pending = people.value(QStringLiteral("Health")).toString();
    QTextDocument written;
    rtf::toDocument(pending, &written);
    QVERIFY(formatAt(written, QStringLiteral("Plain")).fontItalic());
    people.post();

    QSqlQuery q(people.connection());
    // Read straight from the database to see what post() wrote.
    QVERIFY(q.exec(QStringLiteral("SELECT Health FROM personaldetails WHERE Firstname = 'Bob'")));
    QVERIFY(q.next());
    // Exactly the pending string, so posting does not encode it again.
    QCOMPARE(q.value(0).toString(), pending);

    // Back on the first record the box shows that record again, and clearing the box
    // stores an empty memo rather than an empty RTF shell.
    people.first();
    QCOMPARE(textOf(*box.document()), QStringLiteral("Bad back\nRen\u00e9e"));
    // Undo must not bring the previous record's text back into this one.
    QVERIFY(!box.document()->isUndoAvailable());
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    QCOMPARE(people.value(QStringLiteral("Health")).toString(), QString());
}

// The box rewrites a memo only for a change of the user's: signals that change nothing
// write nothing, and a change undone puts back the stored text byte for byte, with
// whatever the box could not show.
void TestRichText::unchangedMemoIsNeverRewritten()
{
    rwtest::TempAgency agency;
    agency.createDatabase();
    Table people;
    people.setTableName(QStringLiteral("personaldetails.DB"));
    people.setDatabaseName(agency.data());
    people.open();
    // The \*\mailmeta group cannot be shown in the box, so any rewrite from the box would lose it.
    const QString memo = deepMemo(300);
    people.insert();
    people.setValue(QStringLiteral("Surname"), QStringLiteral("Able"));
    people.setValue(QStringLiteral("Health"), memo);
    people.post();

    DataSource source;
    source.setDataset(&people);
    QTextEdit box;
    bindRichTextEdit(&box, &source, QStringLiteral("Health"));
    QCOMPARE(textOf(*box.document()), QStringLiteral("start  Bold kept after tail"));

    // Formats set to what they are: the document says it changed, nothing did.
    box.setAlignment(box.alignment());
    // Merging an empty format changes no character.
    box.mergeCurrentCharFormat(QTextCharFormat());
    // No edit was started, and the field still holds the exact stored string.
    QCOMPARE(people.state(), Dataset::State::Browse);
    QCOMPARE(people.value(QStringLiteral("Health")).toString(), memo);

    // Typed and undone: the stored text as it was.
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, QStringLiteral("x"));
    // Typing rewrites the pending value from the document.
    QVERIFY(people.value(QStringLiteral("Health")).toString() != memo);
    box.undo();
    // Undoing back to the loaded state restores the original string, hidden group included, and
    // not the box's own RTF for the same text.
    QCOMPARE(people.value(QStringLiteral("Health")).toString(), memo);
    people.post();
    QSqlQuery q(people.connection());
    // The table holds a single record, so the query needs no WHERE clause.
    QVERIFY(q.exec(QStringLiteral("SELECT Health FROM personaldetails")) && q.next());
    QCOMPARE(q.value(0).toString(), memo);

    // A real edit keeps every word the box showed.
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, QStringLiteral(" ok"));
    people.post();
    // Compared through load(), which drops the hidden group in any case, so only the visible words
    // are checked.
    QCOMPARE(load(people.value(QStringLiteral("Health")).toString()), QStringLiteral("start  Bold kept after tail ok"));
}

QTEST_MAIN(TestRichText)
#include "tst_richtext.moc"
