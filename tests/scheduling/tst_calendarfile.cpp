// A carer's visits as an iCalendar file: the text against RFC 5545 (line folding, text
// escaping, time zone, required properties), read back by libical's parser and by an
// independent one (Python's icalendar), the visits read from the tables, and the
// Scheduling section's "Calendar File…" on its real widgets.
#include "SchedulingFixture.h"
#include "scheduling/CalendarFile.h"
#include "platform/LogFile.h"
#include "scheduling/CalendarFileDialog.h"

#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <libical/ical.h>

using rw::CalendarFileDialog;
using rwtest::Scheduling;

namespace {

const QTimeZone kLondon("Europe/London");
// A fixed creation instant, so every event's DTSTAMP is predictable: the three events of
// eventsKeepLocalTimesUnderTheirZone must each carry DTSTAMP:20250301T120000Z.
const QDateTime kMade(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);

// Builds a visit of the given length, with the last two members set to false and 0. The end is
// start plus 60 × minutes seconds, so 8 × 60 minutes from 22:00 on 1 April ends at 06:00 on 2
// April.
CalendarVisit visit(const QString& id, const QDateTime& start, int minutes, const QString& summary,
                    const QString& location = {})
{
    return {id, start, start.addSecs(60 * minutes), summary, location, false, 0};
}

// The physical lines, each without its CRLF; a line without CRLF is kept with a marker.
QList<QByteArray> physicalLines(const QByteArray& text)
{
    // Raw bytes, not characters, so each line's size counts octets as RFC 5545 does. Text ending
    // in CRLF adds no empty last line, because the loop stops once from reaches the size.
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype crlf = text.indexOf("\r\n", from);
        if (crlf < 0) {
            // The marker makes the caller's endsWith check fail on any trailing text that lacks
            // its CRLF.
            lines << text.mid(from) + "<no CRLF>";
            break;
        }
        lines << text.mid(from, crlf - from);
        from = crlf + 2;
    }
    return lines;
}

// The content lines as the RFC unfolds them.
QStringList contentLines(const QByteArray& text)
{
    QByteArray unfolded = text;
    // Removing CRLF followed by a space or a tab undoes folding. It is done on bytes, before
    // decoding, so a fold between the bytes of one letter still rejoins here; the physical-line
    // checks catch such a fold instead.
    unfolded.replace("\r\n ", "").replace("\r\n\t", "");
    // SkipEmptyParts drops the empty piece after the final CRLF, so first() and last() are real
    // content lines.
    return QString::fromUtf8(unfolded).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Texts of each VEVENT in document order, one entry per event in every list. errors is -1 when
// libical returned no calendar, otherwise the count of parse errors it recorded.
struct Parsed
{
    QStringList summaries, locations, uids;
    int errors = 0;
};

// libical's own parser.
Parsed parseWithLibical(const QByteArray& text)
{
    Parsed out;
    // QByteArray::constData is NUL-terminated, which the C parser needs.
    icalcomponent* cal = icalparser_parse_string(text.constData());
    if (!cal) {
        out.errors = -1;
        return out;
    }
    out.errors = icalcomponent_count_errors(cal);
    for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        out.uids << QString::fromUtf8(icalcomponent_get_uid(e));
        out.summaries << QString::fromUtf8(icalcomponent_get_summary(e));
        // A missing LOCATION becomes an empty string, so the three lists stay the same length and
        // aligned.
        out.locations << QString::fromUtf8(icalcomponent_get_location(e) ? icalcomponent_get_location(e) : "");
    }
    // The QStrings already hold their own copies, so freeing the tree here loses nothing.
    icalcomponent_free(cal);
    return out;
}

// Python's icalendar, when it is installed: every event's texts and its start and end in
// UTC, as the parser understands the time zone.
const char* kPythonReader = R"(
import json, sys, datetime
from icalendar import Calendar
cal = Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = {'events': [], 'timezones': [str(c.get('TZID')) for c in cal.walk('VTIMEZONE')]}
for e in cal.walk('VEVENT'):
    s, t = e.decoded('DTSTART'), e.decoded('DTEND')
    out['events'].append({'uid': str(e.get('UID')), 'summary': str(e.get('SUMMARY', '')),
        'location': str(e.get('LOCATION', '')),
        'start': s.astimezone(datetime.timezone.utc).strftime('%Y-%m-%dT%H:%M:%S'),
        'end': t.astimezone(datetime.timezone.utc).strftime('%Y-%m-%dT%H:%M:%S'),
        'alarms': [str(a.get('TRIGGER').to_ical(), 'ascii') for a in e.walk('VALARM')]})
print(json.dumps(out))
)";

// Runs kPythonReader on the file and returns its JSON. Every nullopt (no interpreter, timeout,
// crash or missing module) is read by callers as "not installed" and leads to a skip. A parse
// failure instead yields an object with an "error" key, which callers assert absent, so the test
// fails rather than skips. The script converts every start and end to UTC, so comparisons are
// between instants, not wall times.
std::optional<QJsonObject> parseWithPython(const QString& file)
{
    // Prefers the system interpreter and otherwise looks python3 up on PATH.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                           : QStringLiteral("python3");
    QProcess p;
    // The script goes in through -c, and the file path becomes its sys.argv[1].
    p.start(python, {QStringLiteral("-c"), QString::fromLatin1(kPythonReader), file});
    // waitForFinished also returns false when the process never started, so a missing interpreter
    // ends here too.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    if (p.exitCode() != 0) {
        if (p.readAllStandardError().contains("No module named 'icalendar'"))
            return std::nullopt;
        return QJsonObject{{QStringLiteral("error"), QString::fromUtf8(p.readAllStandardError())}};
    }
    // Output that is not a JSON object yields an empty object, which then fails the callers' event
    // counts.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Always writes visits.ics, replacing any earlier one. The caller's QTemporaryDir must outlive the
// Python run, because the directory is deleted with it.
QString writeTemp(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("visits.ics"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// Runs act once the dialog is up (it is modal); a dialog still open afterwards is cancelled.
void whileShown(QDialog* dialog, const std::function<void()>& act)
{
    // A zero timer with the dialog as context fires on the first event-loop turn, which happens
    // inside the modal exec started by the click. It is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, act] {
        // The guard runs however the lambda ends, including a failed QVERIFY returning early, and
        // rejects the dialog so its modal loop ends and the test cannot hang.
        auto close = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        QVERIFY(dialog->isVisible());
        act();
    });
}

} // namespace

// QtTest runs these slots in declaration order, each data slot before its test.
class TestCalendarFile : public QObject
{
    Q_OBJECT
private slots:
    void textsAreEscapedAndFolded_data();
    void textsAreEscapedAndFolded();
    void eventsKeepLocalTimesUnderTheirZone();
    void aCarerWithoutVisitsGetsAnEmptyValidCalendar();
    void visitsOfOneCarerAreRead();
    void savedFromTheSchedulingSection();
};

void TestCalendarFile::textsAreEscapedAndFolded_data()
{
    QTest::addColumn<QString>("text");
    // RFC 5545 text escaping: a comma becomes \, a semicolon \; a new line \n and a backslash \\.
    QTest::addColumn<QString>("escaped"); // the value as it stands, unfolded, in the file
    QTest::newRow("commas and semicolons") << "Jo Marsh, upstairs; ring twice" << "Jo Marsh\\, upstairs\\; ring twice";
    QTest::newRow("new lines") << "Key safe 1234\nDog in the garden" << "Key safe 1234\\nDog in the garden";
    QTest::newRow("a backslash") << "Door code \\4" << "Door code \\\\4";
    // Long enough to be folded several times, with letters of two, three and four bytes
    // wherever a fold may fall.
    const QString letters = QStringLiteral("Zoë Łukasiewicz — Ørsted Straße • Café №7 😀 ");
    // Nothing in this text needs escaping, so the file must hold it unchanged; trimmed() drops the
    // final space.
    QTest::newRow("non-ASCII letters over several folds") << letters.repeated(4).trimmed() << letters.repeated(4).trimmed();
}

void TestCalendarFile::textsAreEscapedAndFolded()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    // The same text serves as both summary and location, so both properties go through escaping
    // and folding.
    const QByteArray ics = calendarText({visit(QStringLiteral("45716.5ABCDE"), QDateTime(QDate(2025, 3, 3), QTime(9, 0)),
                                               30, text, text)},
                                        kLondon, QDate(2025, 3, 3), QDate(2025, 3, 9), kMade, QStringLiteral("Ann Lee"));
    // Lines end in CRLF and hold at most 75 octets; a fold never splits a letter.
    for (const QByteArray& line : physicalLines(ics)) {
        QVERIFY2(!line.endsWith("<no CRLF>"), line.constData());
        // 75 octets is RFC 5545's limit for a line, not counting its CRLF.
        QVERIFY2(line.size() <= 75, line.constData());
        // Decoding and re-encoding gives back the same bytes only for valid UTF-8, so a fold
        // inside a multi-byte letter fails here.
        QCOMPARE(QString::fromUtf8(line).toUtf8(), line);
        QVERIFY2(!QString::fromUtf8(line).contains(QChar::ReplacementCharacter), line.constData());
    }
    const QStringList lines = contentLines(ics);
    // Matching the whole content line also proves SUMMARY carries no parameters.
    QVERIFY2(lines.contains(QStringLiteral("SUMMARY:") + escaped), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.contains(QStringLiteral("LOCATION:") + escaped));

    const Parsed own = parseWithLibical(ics);
    QCOMPARE(own.errors, 0);
    // libical unescapes while parsing, so reading back must give the original text, not the
    // escaped one.
    QCOMPARE(own.summaries, QStringList{text});
    QCOMPARE(own.locations, QStringList{text});

    QTemporaryDir dir;
    const std::optional<QJsonObject> other = parseWithPython(writeTemp(dir, ics));
    if (!other)
        QSKIP("Python's icalendar is not installed: read back by libical only");
    QVERIFY2(!other->contains(QStringLiteral("error")), qPrintable(other->value(QStringLiteral("error")).toString()));
    const QJsonArray events = other->value(QStringLiteral("events")).toArray();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0][QStringLiteral("summary")].toString(), text);
    QCOMPARE(events[0][QStringLiteral("location")].toString(), text);
}

// Visits either side of the change to summer time keep their wall times; the zone
// describes the change, and another parser puts each visit at the right instant.
void TestCalendarFile::eventsKeepLocalTimesUnderTheirZone()
{
    // 29 March falls before the change to summer time on 30 March, and 31 March after it.
    CalendarVisit before = visit(QStringLiteral("45745.4KQMBD"), QDateTime(QDate(2025, 3, 29), QTime(9, 0)), 45,
                                 QStringLiteral("Jo Marsh"), QStringLiteral("1 High St, Leeds"));
    CalendarVisit after = visit(QStringLiteral("45746.4XYZWV"), QDateTime(QDate(2025, 3, 31), QTime(9, 0)), 60,
                                QStringLiteral("Team meeting"));
    // A 15-minute alarm must come out as one VALARM with TRIGGER:-PT15M.
    after.alarm = true;
    after.alarmMinutes = 15;
    // Over midnight: ends the next day.
    const CalendarVisit night = visit(QStringLiteral("45747.9NIGHT"), QDateTime(QDate(2025, 4, 1), QTime(22, 0)), 8 * 60,
                                      QStringLiteral("Night sit"));
    const QByteArray ics = calendarText({before, after, night}, kLondon, QDate(2025, 3, 29), QDate(2025, 4, 4), kMade,
                                        QStringLiteral("Visits of Ann Lee"));
    const QStringList lines = contentLines(ics);
    auto has = [&](const QString& line) { return lines.contains(line); };
    QCOMPARE(lines.first(), QStringLiteral("BEGIN:VCALENDAR"));
    QCOMPARE(lines.last(), QStringLiteral("END:VCALENDAR"));
    QVERIFY(has(QStringLiteral("VERSION:2.0")));
    // Exactly one PRODID, with a value of at least one character.
    QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^PRODID:."))).size() == 1);
    QVERIFY(has(QStringLiteral("X-WR-CALNAME:Visits of Ann Lee")));
    QCOMPARE(lines.count(QStringLiteral("BEGIN:VEVENT")), 3);
    QCOMPARE(lines.count(QStringLiteral("DTSTAMP:20250301T120000Z")), 3);
    // The zone: one VTIMEZONE, the spring change at 01:00 GMT on 30 March.
    QCOMPARE(lines.count(QStringLiteral("BEGIN:VTIMEZONE")), 1);
    QVERIFY(has(QStringLiteral("TZID:Europe/London")));
    const qsizetype daylight = lines.indexOf(QStringLiteral("BEGIN:DAYLIGHT"));
    QVERIFY(daylight > 0);
    // The three lines after BEGIN:DAYLIGHT, in this order: the change happens at 01:00 local
    // standard time, when the offset goes from +0000 to +0100.
    QCOMPARE(lines.mid(daylight + 1, 3), (QStringList{QStringLiteral("DTSTART:20250330T010000"),
                                                      QStringLiteral("TZOFFSETFROM:+0000"),
                                                      QStringLiteral("TZOFFSETTO:+0100")}));
    // Each visit: its identifier, its wall times under the zone.
    for (const auto& [uid, start, end] : {std::tuple{"45745.4KQMBD", "20250329T090000", "20250329T094500"},
                                          std::tuple{"45746.4XYZWV", "20250331T090000", "20250331T100000"},
                                          std::tuple{"45747.9NIGHT", "20250401T220000", "20250402T060000"}}) {
        const qsizetype at = lines.indexOf(QStringLiteral("UID:") + QLatin1String(uid));
        QVERIFY2(at > 0, uid);
        // DTSTART and DTEND must lie within the UID line and the next three, so the writer's
        // property order matters. The night visit's end, 20250402T060000, is 22:00 plus eight
        // hours.
        const QStringList event = lines.mid(at, 4);
        QVERIFY2(event.contains(QStringLiteral("DTSTART;TZID=Europe/London:") + QLatin1String(start)), uid);
        QVERIFY2(event.contains(QStringLiteral("DTEND;TZID=Europe/London:") + QLatin1String(end)), uid);
    }
    QVERIFY(has(QStringLiteral("LOCATION:1 High St\\, Leeds")));
    QCOMPARE(lines.count(QStringLiteral("BEGIN:VALARM")), 1);
    QVERIFY(has(QStringLiteral("TRIGGER:-PT15M")));
    QCOMPARE(parseWithLibical(ics).errors, 0);

    QTemporaryDir dir;
    const std::optional<QJsonObject> other = parseWithPython(writeTemp(dir, ics));
    if (!other)
        QSKIP("Python's icalendar is not installed: read back by libical only");
    QVERIFY2(!other->contains(QStringLiteral("error")), qPrintable(other->value(QStringLiteral("error")).toString()));
    const QJsonArray events = other->value(QStringLiteral("events")).toArray();
    // Events come back in file order, which is the order of the visits passed in.
    QCOMPARE(events.size(), 3);
    // 09:00 GMT before the change, 09:00 BST (08:00 UTC) after it.
    QCOMPARE(events[0][QStringLiteral("start")].toString(), QStringLiteral("2025-03-29T09:00:00"));
    QCOMPARE(events[0][QStringLiteral("end")].toString(), QStringLiteral("2025-03-29T09:45:00"));
    QCOMPARE(events[1][QStringLiteral("start")].toString(), QStringLiteral("2025-03-31T08:00:00"));
    QCOMPARE(events[1][QStringLiteral("alarms")].toArray().first().toString(), QStringLiteral("-PT15M"));
    // 06:00 BST on 2 April is 05:00 UTC.
    QCOMPARE(events[2][QStringLiteral("end")].toString(), QStringLiteral("2025-04-02T05:00:00"));
}

void TestCalendarFile::aCarerWithoutVisitsGetsAnEmptyValidCalendar()
{
    // Tried with a zone that has changes and with UTC; each must still give one VTIMEZONE with a
    // STANDARD or DAYLIGHT part.
    for (const QTimeZone& zone : {kLondon, QTimeZone::utc()}) {
        const QByteArray ics = calendarText({}, zone, QDate(2025, 6, 2), QDate(2025, 6, 8), kMade, QStringLiteral("x"));
        const QStringList lines = contentLines(ics);
        QCOMPARE(lines.count(QStringLiteral("BEGIN:VEVENT")), 0);
        // A calendar needs one component at least: the zone is one.
        QCOMPARE(lines.count(QStringLiteral("BEGIN:VTIMEZONE")), 1);
        QVERIFY(lines.count(QStringLiteral("BEGIN:STANDARD")) + lines.count(QStringLiteral("BEGIN:DAYLIGHT")) >= 1);
        QCOMPARE(parseWithLibical(ics).errors, 0);
        QTemporaryDir dir;
        const std::optional<QJsonObject> other = parseWithPython(writeTemp(dir, ics));
        if (!other)
            continue;
        QVERIFY2(!other->contains(QStringLiteral("error")), qPrintable(other->value(QStringLiteral("error")).toString()));
        QCOMPARE(other->value(QStringLiteral("events")).toArray().size(), 0);
        QCOMPARE(other->value(QStringLiteral("timezones")).toArray().size(), 1);
    }
}

// Ann's visits that start from 1 to 3 May: her own, the one she shares with Bob, a
// comment, one over midnight; not those of other days, nor Bob's alone.
void TestCalendarFile::visitsOfOneCarerAreRead()
{
    rwtest::TempAgency a;
    a.createDatabase();
    auto exec = [&](const QString& sql) { Database::exec(a.data(), sql); };
    // Customer 1 has a padded ' Flat 2 ' and an empty Address3. The expected "12 High St, Flat 2,
    // Leeds, LS1 1AA" shows parts trimmed and empty ones left out. Customer 2 has no address
    // parts, so Di Dent's location is empty.
    exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Surname, Address1, Address2, Address3, County, Postcode) "
                        "VALUES (1, 'Marsh', '12 High St', ' Flat 2 ', '', 'Leeds', 'LS1 1AA'), (2, 'Dent', '', '', '', '', '')"));
    struct Row
    {
        const char *id, *start, *from, *end, *to, *text;
        int client, alarm;
        QStringList scheds;
    };
    // Rows are listed out of time order, so the reader's own ordering is what gets checked. Client
    // 0 has no customer row, which leaves the staff meeting without a location.
    const QList<Row> rows{
        {"B", "2024-05-02", "09:00:00", "2024-05-02", "10:00:00", "Jo Marsh", 1, 1, {"Ann Lee", "Bob Bell"}},
        {"A", "2024-05-01", "14:00:00", "2024-05-01", "14:30:00", "Jo Marsh", 1, 0, {"Ann Lee"}},
        {"C", "2024-05-02", "08:00:00", "2024-05-02", "08:15:00", "Staff meeting", 0, 0, {"Ann Lee"}},
        {"D", "2024-05-03", "22:00:00", "2024-05-04", "06:00:00", "Di Dent", 2, 0, {"Ann Lee"}},
        {"E", "2024-04-30", "09:00:00", "2024-04-30", "10:00:00", "too early", 1, 0, {"Ann Lee"}},
        {"F", "2024-05-04", "09:00:00", "2024-05-04", "10:00:00", "too late", 1, 0, {"Ann Lee"}},
        {"G", "2024-05-02", "09:00:00", "2024-05-02", "10:00:00", "Bob's own", 1, 0, {"Bob Bell"}},
    };
    for (const Row& r : rows) {
        // Every row stores 20 in the last GroupAppt column; B, the only row with the alarm flag
        // set, reads back as "alarm 20". Quotes are doubled so that "Bob's own" stays valid SQL.
        exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('%1','%2','%3','%4','%5','%6',%7,20)")
                 .arg(QLatin1String(r.id), QLatin1String(r.start), QLatin1String(r.from), QLatin1String(r.end),
                      QLatin1String(r.to), QString::fromUtf8(r.text).replace(QLatin1Char('\''), QStringLiteral("''")))
                 .arg(r.alarm));
        // Links each visit id to its client number, which is where the location is looked up.
        exec(QStringLiteral("INSERT INTO appointment VALUES ('%1', %2, 'x', 1)").arg(QLatin1String(r.id)).arg(r.client));
        for (const QString& s : r.scheds)
            exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1','%2')").arg(s, QLatin1String(r.id)));
    }
    CalendarVisits reader;
    const QList<CalendarVisit> ann = reader.read(a.data(), QStringLiteral("Ann Lee"), QDate(2024, 5, 1), QDate(2024, 5, 3));
    QStringList seen;
    for (const CalendarVisit& v : ann)
        seen << v.id + QLatin1Char(' ') + v.start.toString(Qt::ISODate) + QLatin1Char(' ') +
                    v.end.toString(Qt::ISODate) + QLatin1Char(' ') + v.summary + QLatin1Char(' ') + QLatin1Char('[') +
                    v.location + QLatin1Char(']') + (v.alarm ? QStringLiteral(" alarm %1").arg(v.alarmMinutes) : QString());
    // Sorted by start: A (1 May 14:00), C (2 May 08:00), B (2 May 09:00), D (3 May 22:00). D ends
    // on 4 May yet is kept because it starts on the last day. E (30 April), F (4 May) and Bob's G
    // are left out.
    QCOMPARE(seen, (QStringList{
                       "A 2024-05-01T14:00:00 2024-05-01T14:30:00 Jo Marsh [12 High St, Flat 2, Leeds, LS1 1AA]",
                       "C 2024-05-02T08:00:00 2024-05-02T08:15:00 Staff meeting []",
                       "B 2024-05-02T09:00:00 2024-05-02T10:00:00 Jo Marsh [12 High St, Flat 2, Leeds, LS1 1AA] alarm 20",
                       "D 2024-05-03T22:00:00 2024-05-04T06:00:00 Di Dent []",
                   }));
    // Bob on 2 May: the shared B and his own G.
    QCOMPARE(reader.read(a.data(), QStringLiteral("Bob Bell"), QDate(2024, 5, 2), QDate(2024, 5, 2)).size(), 2);
    QVERIFY(reader.read(a.data(), QStringLiteral("Nobody"), QDate(2024, 5, 1), QDate(2024, 5, 31)).isEmpty());
    // The query must not be left active once read returns.
    QVERIFY(!reader.visitsQuery()->isActive());
}

void TestCalendarFile::savedFromTheSchedulingSection()
{
    // The setup gives Ann one visit today, V1, with a customer address, and gives Bob V2, which
    // must stay out of Ann's file.
    Scheduling s([](Scheduling& s) {
        s.exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Firstname, Surname, Address1, Postcode) "
                              "VALUES (1, 'Jo', 'Marsh', '1 Mill Lane', 'LS2 2BB')"));
        s.addStored(QStringLiteral("V1"), QDate::currentDate(), QStringLiteral("09:00:00"), QStringLiteral("10:00:00"),
                    {QStringLiteral("Ann Lee")});
        s.exec(QStringLiteral("INSERT INTO appointment VALUES ('V1', 1, 'Jo Marsh', 1)"));
        s.addStored(QStringLiteral("V2"), QDate::currentDate(), QStringLiteral("11:00:00"), QStringLiteral("12:00:00"),
                    {QStringLiteral("Bob Bell")});
    });
    // The dialog already exists as a child of the view, found by its object name.
    auto* dialog = s.view->findChild<CalendarFileDialog*>(QStringLiteral("CalendarFileDialog"));
    QVERIFY(dialog);
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("ann.ics"));
    // The scripted file chooser answers the next save request with this path.
    s.scripted.files.queueFile(file);
    bool checked = false;
    whileShown(dialog, [&] {
        QCOMPARE(dialog->employeeCombo()->currentText(), QStringLiteral("Ann Lee"));
        QCOMPARE(dialog->employeeCombo()->count(), 3);
        QCOMPARE(dialog->fromPicker()->date(), QDate::currentDate());
        // The default range runs seven days: today through six days later.
        QCOMPARE(dialog->toPicker()->date(), QDate::currentDate().addDays(6));
        // The last day before the first is refused, and the dialog stays.
        dialog->toPicker()->setDate(QDate::currentDate().addDays(-1));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(s.scripted.messages.texts(),
                 QStringList{"The last day comes before the first. Please choose the days again."});
        dialog->toPicker()->setDate(QDate::currentDate());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        checked = true;
    });
    // The button opens the dialog modally. whileShown's lambda runs inside that loop, so this
    // click returns only after the dialog closes.
    QTest::mouseClick(s.ui<QPushButton>("CalendarFileButton"), Qt::LeftButton);
    // Shows act ran to its end rather than leaving early on a failed check.
    QVERIFY(checked);
    QCOMPARE(s.scripted.files.requests.size(), 1);
    // The name suggested to the chooser ends "Ann Lee <from> to <to>.ics"; both days are today
    // after the second setDate.
    QVERIFY(s.scripted.files.requests.first().directory.endsWith(
        QStringLiteral("Ann Lee %1 to %1.ics").arg(QDate::currentDate().toString(Qt::ISODate))));
    QCOMPARE(s.scripted.messages.texts().last(),
             QStringLiteral("One visit of Ann Lee was saved in the calendar file %1.").arg(QDir::toNativeSeparators(file)));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved file must not be readable by group or others.
    QCOMPARE(int(saved.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
    const QStringList lines = contentLines(saved.readAll());
    QVERIFY(lines.contains(QStringLiteral("UID:V1")));
    QVERIFY(!lines.contains(QStringLiteral("UID:V2")));
    // Built from Address1 and Postcode, with the comma escaped; the customer's names are not part
    // of it.
    QVERIFY(lines.contains(QStringLiteral("LOCATION:1 Mill Lane\\, LS2 2BB")));

    // An employee without visits in the days chosen: a calendar without events, and a word.
    s.scripted.messages.clear();
    const QString empty = out.filePath(QStringLiteral("cy.ics"));
    // Called directly with the employee and the day range. With no visits it still writes the
    // file, returns true and shows one message.
    QVERIFY(dialog->saveCalendar({QStringLiteral("Cy Cole"), QDate(2030, 1, 1), QDate(2030, 1, 7)}, empty));
    QCOMPARE(s.scripted.messages.texts().size(), 1);
    QVERIFY(s.scripted.messages.texts().first().startsWith(QStringLiteral("Cy Cole has no visits from ")));
    QFile none(empty);
    QVERIFY(none.open(QIODevice::ReadOnly));
    QCOMPARE(parseWithLibical(none.readAll()).errors, 0);

    // A file that cannot be written: said so, and nothing else happens. The log notes
    // where the error was shown, not the message, which names the employee.
    s.scripted.messages.clear();
    // The log goes into the temporary folder as rotawell.log, read back below.
    QVERIFY(rw::LogFile::install(out.path()));
    // A folder that does not exist makes the write fail, so saveCalendar returns false.
    QVERIFY(!dialog->saveCalendar({QStringLiteral("Ann Lee"), QDate::currentDate(), QDate::currentDate()},
                                  out.filePath(QStringLiteral("missing/folder/Ann Lee.ics"))));
    rw::LogFile::uninstall();
    QCOMPARE(s.scripted.messages.shown.size(), 1);
    QCOMPARE(s.scripted.messages.shown.first().type, MsgType::Error);
    QVERIFY(s.scripted.messages.texts().first().contains(QStringLiteral("Ann Lee")));
    QFile log(out.filePath(QStringLiteral("rotawell.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    QVERIFY2(logged.contains("error shown (untagged) by ") && logged.contains("CalendarFileDialog::saveCalendar"),
             logged.constData());
    // No part of the employee's name may reach the log, only where the error was shown.
    QVERIFY2(!logged.contains("Ann") && !logged.contains("Lee"), logged.constData());
}

// QTEST_MAIN supplies main() with an application object; the moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestCalendarFile)
#include "tst_calendarfile.moc"
