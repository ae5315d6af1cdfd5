// Damaged Paradox folders through the import: a valid set of the ten tables is written
// with pxlib's writer (several blocks each, memos in blocks of their own and sharing
// blocks, pictures), then each of many copies of it is damaged in one way - cut short,
// its header, field descriptions, block heads, rows or .MB file bytes changed - and
// imported into a fresh data file by a process of its own, with a time limit. Counted:
// imports that hung or crashed (there must be none), rows written that are not rows of
// the input (none), tables refused and how, readers stopped, and the reports of the
// address and undefined-behaviour sanitizers, each placed inside pxlib (contained: it
// runs in the reader process) or inside Rotawell's own code (there must be none).
//
// Built like everything else; for the sanitizers' figures, build it (and the reader
// beside it) with -fsanitize=address,undefined against a pxlib built the same way.
//
//   build/bin/mutate_import [mutations] [seed]     (400 and 1 unless given)
//
// Exit code 0 when nothing that must not happen happened.
#include "database/Database.h"
#include "database/Dataset.h"
#include "database/Shared.h"
#include "database/TableDefs.h"
#include "datafile/core/ParadoxImport.h"
#include "datafile/core/ParadoxWriter.h"

#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>
#include <QtEndian>

#include <array>
#include <cstdio>
#include <optional>

using namespace rw;
using namespace rw::paradox;

namespace {

// The rows each table gets: enough for several blocks in the larger ones.
int rowsOf(const TableDef& def)
{
    static const QMap<QString, int> rows{{QStringLiteral("appointment"), 250}, {QStringLiteral("customer"), 60},
                                         {QStringLiteral("GroupAppt"), 250},   {QStringLiteral("GroupLink"), 300},
                                         {QStringLiteral("invoicedetails"), 30}, {QStringLiteral("invoices"), 30},
                                         {QStringLiteral("needs"), 60},        {QStringLiteral("PersAppt"), 10},
                                         {QStringLiteral("personaldetails"), 40}, {QStringLiteral("settings"), 1}};
    return rows.value(def.sqlName(), 10);
}

QByteArray picture(int r)
{
    QImage image(4 + r % 5, 3, QImage::Format_RGB32);
    image.fill(QColor(40 * (r % 6), 90, 200));
    return pictureFieldFromImage(image);
}

// Row r's value of field f: every type, keys unique, negative numbers, memos kept in the
// row, in blocks of their own and sharing blocks, pictures, empty fields.
QVariant baseValue(const TableDef& def, int f, int r)
{
    const FieldDef& field = def.fields[f];
    const bool key = def.primary.fields.contains(f + 1);
    switch (field.type) {
    case FieldType::Alpha:
        if (field.name == u"SchedName")
            return QStringLiteral("Carer %1").arg(r % 17);
        if (key)
            return QStringLiteral("V%1").arg(r);
        return r % 9 == 4 ? QVariant() : QVariant(QStringLiteral("%1 %2 é").arg(field.name.left(4)).arg(r).left(field.size));
    case FieldType::Number: return 1.25 * r - 3;
    case FieldType::Money: return 2.5 * r;
    case FieldType::Date: return QDate(2020, 1, 1).addDays(r);
    case FieldType::Time:
        return field.name == u"EndTime" ? QTime(10, 0).addSecs(60 * (r % 50)) : QTime(9, 0).addSecs(60 * (r % 50));
    case FieldType::Logical: return (r + f) % 2 == 1;
    case FieldType::LongInt: return r * 37 - 500 + f;
    case FieldType::AutoInc: return r + 1;
    case FieldType::Memo:
        if (r % 5 == 0)
            return QStringLiteral("Note %1 for the visit; é. ").arg(r).repeated(r % 10 == 0 ? 120 : 12);
        if (r % 5 == 1)
            return QStringLiteral("Short %1").arg(r);
        return {};
    case FieldType::Graphic: return r % 3 == 0 ? QVariant(picture(r)) : QVariant();
    }
    return {};
}

bool hasBlobs(const TableDef& def)
{
    for (const FieldDef& f : def.fields)
        if (f.type == FieldType::Memo || f.type == FieldType::Graphic)
            return true;
    return false;
}

void writeBase(const QString& folder)
{
    for (const TableDef& def : tableDefinitions()) {
        ParadoxWriter writer(def, QDir(folder).filePath(def.sqlName() + QStringLiteral(".DB")),
                             hasBlobs(def) ? QDir(folder).filePath(def.sqlName() + QStringLiteral(".MB")) : QString());
        for (int r = 0; r < rowsOf(def); ++r) {
            QVariantList row;
            for (int f = 0; f < def.fields.size(); ++f)
                row << baseValue(def, f, r);
            writer.append(row);
        }
        if (!writer.close()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(def.fileName), qPrintable(writer.error()));
            std::exit(2);
        }
    }
}

QString comparable(const FieldDef& field, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (field.type == FieldType::Graphic)
        return QString::fromLatin1(v.toByteArray().toHex());
    if (field.type == FieldType::Number || field.type == FieldType::Money)
        return QString::number(v.toDouble(), 'g', 17);
    return Dataset::toStorage(v).toString();
}

// What a damage changed: the file, and the places of the bytes changed.
struct Damage
{
    QString kind;
    QString file;
    QList<qint64> offsets;
    qint64 cutAt = -1;
};

quint16 le16(const QByteArray& b, qint64 at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// Where the rows of a file written by pxlib are: row i in block i / per-block, in order.
struct Layout
{
    int headerSize = 0, blockSize = 0, recordSize = 0, perBlock = 0, fields = 0;
    explicit Layout(const QByteArray& db)
    {
        if (db.size() < 0x78)
            return;
        recordSize = le16(db, 0);
        headerSize = le16(db, 2);
        blockSize = quint8(db[5]) * 1024;
        fields = le16(db, 0x21);
        perBlock = recordSize > 0 ? (blockSize - 6) / recordSize : 0;
    }
    // The row and field an offset falls in, when it falls in a row.
    std::optional<std::pair<int, int>> rowAt(qint64 offset, const TableDef& def) const
    {
        if (recordSize <= 0 || blockSize <= 0 || offset < headerSize)
            return std::nullopt;
        const qint64 block = (offset - headerSize) / blockSize, inBlock = (offset - headerSize) % blockSize - 6;
        if (inBlock < 0)
            return std::nullopt;
        const int row = int(block * perBlock + inBlock / recordSize);
        int at = int(inBlock % recordSize);
        for (int f = 0; f < def.fields.size(); ++f) {
            const FieldDef& d = def.fields[f];
            const int length = d.type == FieldType::Alpha ? d.size
                               : (d.type == FieldType::Memo || d.type == FieldType::Graphic) ? d.size + 10
                               : (d.type == FieldType::Number || d.type == FieldType::Money) ? 8
                               : d.type == FieldType::Logical ? 1 : 4;
            if (at < length)
                return std::pair{row, f};
            at -= length;
        }
        return std::nullopt;
    }
};

Damage damage(const QString& folder, QRandomGenerator& random)
{
    static const QStringList kinds{QStringLiteral("cut short"),  QStringLiteral("header"), QStringLiteral("field descriptions"),
                                   QStringLiteral("block heads"), QStringLiteral("rows"),   QStringLiteral("memo file")};
    Damage d;
    d.kind = kinds[int(random.bounded(kinds.size()))];
    QStringList files = QDir(folder).entryList({d.kind == u"memo file" ? QStringLiteral("*.MB") : QStringLiteral("*.DB")},
                                               QDir::Files, QDir::Name);
    if (d.kind == u"cut short")
        files = QDir(folder).entryList(QDir::Files, QDir::Name);
    d.file = files[int(random.bounded(files.size()))];
    QFile f(QDir(folder).filePath(d.file));
    f.open(QIODevice::ReadWrite);
    QByteArray bytes = f.readAll();
    if (d.kind == u"cut short") {
        d.cutAt = random.bounded(bytes.size());
        f.resize(d.cutAt);
        return d;
    }
    const Layout layout(bytes);
    const int blocks = layout.blockSize > 0 ? int((bytes.size() - layout.headerSize) / layout.blockSize) : 0;
    const int changes = 1 + int(random.bounded(4));
    for (int c = 0; c < changes; ++c) {
        qint64 at = 0;
        if (d.kind == u"header")
            at = random.bounded(0x78);
        else if (d.kind == u"field descriptions")
            // The field types and sizes, the name pointers, the table's and fields' names.
            at = 0x78 + random.bounded(std::max(1, layout.headerSize - 0x78));
        else if (d.kind == u"block heads")
            at = layout.headerSize + qint64(random.bounded(std::max(1, blocks))) * layout.blockSize + random.bounded(6);
        else if (d.kind == u"rows")
            at = layout.headerSize + qint64(random.bounded(std::max(1, blocks))) * layout.blockSize + 6 +
                 random.bounded(std::max(1, layout.blockSize - 6));
        else // the memo file: mostly the heads of its blocks and their pointers, sometimes anywhere
            at = random.bounded(3) == 0 ? random.bounded(bytes.size())
                                        : 4096 * qint64(random.bounded(std::max<qint64>(1, bytes.size() / 4096))) +
                                              random.bounded(12 + 64 * 5);
        if (at >= bytes.size())
            continue;
        // A byte nought, all ones, one more or less, or anything.
        const quint8 old = quint8(bytes[at]);
        const quint8 now = std::array<quint8, 5>{0, 0xff, quint8(old + 1), quint8(old - 1),
                                                 quint8(random.bounded(256))}[random.bounded(5)];
        if (now == old)
            continue;
        bytes[at] = char(now);
        d.offsets << at;
    }
    f.seek(0);
    f.write(bytes);
    return d;
}

// --one: the import of one damaged folder, then every row written checked against the
// rows that were written into the tables before the damage.
int importOne(const QString& source, const QString& dataFolder, const QString& damagedFile, const QList<qint64>& offsets)
{
    Database::createAll(dataFolder);
    const QList<FoundTable> tables = findTables(source);
    const ImportReport report = importTables(dataFolder, tables);
    QTextStream out(stdout);
    for (const FoundTable& t : tables)
        if (t.state == FoundTable::State::Unreadable)
            out << "unreadable " << t.definition->fileName << '\t' << t.reason << '\n';
    if (!report.written) {
        out << "failure " << report.failure << '\n';
        return 0;
    }
    const QSqlDatabase db = Database::connection(dataFolder);
    int violations = 0;
    for (const TableDef& def : tableDefinitions()) {
        const TableReport* r = nullptr;
        for (const TableReport& t : report.tables)
            if (t.fileName == def.fileName)
                r = &t;
        if (!r) {
            out << "violation " << def.fileName << ": not in the report\n";
            ++violations;
            continue;
        }
        out << "table " << def.fileName << ' ' << int(r->state) << ' ' << r->written << ' ' << r->refused() << ' '
            << r->emptied() << ' ' << r->damagedBlocks << '\n';
        // The rows before the damage, and which fields of which row the damage touched.
        QList<QStringList> expected;
        for (int row = 0; row < rowsOf(def); ++row) {
            QStringList values;
            for (int f = 0; f < def.fields.size(); ++f)
                values << comparable(def.fields[f], baseValue(def, f, row));
            expected << values;
        }
        const bool thisDb = damagedFile.compare(def.sqlName() + QStringLiteral(".DB"), Qt::CaseInsensitive) == 0;
        const bool thisMb = damagedFile.compare(def.sqlName() + QStringLiteral(".MB"), Qt::CaseInsensitive) == 0;
        QMap<int, QSet<int>> touched; // row: fields
        if (thisDb) {
            QFile f(QDir(source).filePath(damagedFile));
            f.open(QIODevice::ReadOnly);
            const Layout layout(f.readAll());
            for (qint64 at : offsets)
                if (const auto place = layout.rowAt(at, def))
                    touched[place->first].insert(place->second);
        }
        QStringList names;
        for (const FieldDef& f : def.fields)
            names << quotedIdentifier(f.name);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT %1 FROM %2").arg(names.join(u','), quotedIdentifier(def.sqlName())));
        while (q.next()) {
            QStringList have;
            for (int f = 0; f < def.fields.size(); ++f)
                have << comparable(def.fields[f], q.value(f));
            // A field may come across empty (with a count in the report), or with its
            // default; a field the damage touched may hold anything its type can; a memo or
            // picture of a damaged .MB file may differ where its bytes were changed.
            auto matches = [&](int row) {
                const QStringList& want = expected[row];
                for (int f = 0; f < def.fields.size(); ++f) {
                    if (have[f] == want[f] || touched.value(row).contains(f))
                        continue;
                    const QVariant fallback = def.defaultFor(f + 1);
                    if (have[f].isEmpty() || (want[f].isEmpty() && fallback.isValid() && have[f] == comparable(def.fields[f], fallback)))
                        continue;
                    // A memo or picture kept in the damaged .MB file holds the bytes changed
                    // there: nothing in the file tells them from the ones written (a
                    // picture's are compared as hex, two characters a byte).
                    const FieldType type = def.fields[f].type;
                    if (thisMb && (type == FieldType::Memo || type == FieldType::Graphic) &&
                        have[f].size() == want[f].size()) {
                        const int step = type == FieldType::Graphic ? 2 : 1;
                        int differing = 0;
                        for (qsizetype i = 0; i < have[f].size(); i += step)
                            differing += QStringView(have[f]).mid(i, step) != QStringView(want[f]).mid(i, step);
                        if (differing <= offsets.size())
                            continue;
                    }
                    return false;
                }
                return true;
            };
            bool found = false;
            for (int row = 0; row < expected.size() && !found; ++row)
                found = matches(row);
            if (!found) {
                ++violations;
                out << "violation " << def.fileName << ": " << have.join(u'|').left(300) << '\n';
            }
        }
    }
    out.flush();
    Database::close(dataFolder);
    return violations == 0 ? 0 : 3;
}

// A sanitizer's report, placed by the frames it names.
struct Report
{
    QString where; // "pxlib" or "Rotawell"
    QString first; // its first line
};

const QStringList kPxlibSources{QStringLiteral("paradox.c"), QStringLiteral("px_head.c"),  QStringLiteral("px_io.c"),
                                QStringLiteral("px_encode.c"), QStringLiteral("px_misc.c"), QStringLiteral("px_memory.c"),
                                QStringLiteral("px_crypt.c"), QStringLiteral("gregor.c"),   QStringLiteral("px_error.c"),
                                QStringLiteral("px_memprof.c")};

bool inPxlib(const QString& line)
{
    for (const QString& s : kPxlibSources)
        if (line.contains(QLatin1Char('/') + s + QLatin1Char(':')))
            return true;
    return false;
}

QList<Report> sanitizerReports(const QString& folder)
{
    QList<Report> out;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("sanitizer.*")}, QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        f.open(QIODevice::ReadOnly);
        const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            // An undefined-behaviour report names its place first; an address report
            // heads a stack whose first frame outside the sanitizer's own is the place.
            if (line.contains(QStringLiteral(": runtime error: "))) {
                out.append({inPxlib(line.section(u' ', 0, 0)) ? QStringLiteral("pxlib") : QStringLiteral("Rotawell"), line});
            } else if (line.contains(QStringLiteral("ERROR: AddressSanitizer")) ||
                       line.contains(QStringLiteral("ERROR: LeakSanitizer"))) {
                QString where = QStringLiteral("Rotawell");
                for (int j = i + 1; j < lines.size() && !lines[j].trimmed().isEmpty(); ++j) {
                    const QString frame = lines[j].trimmed();
                    if (!frame.startsWith(u'#') || frame.contains(QStringLiteral("libasan")) ||
                        frame.contains(QStringLiteral("libubsan")) || frame.contains(QStringLiteral("libc.so")) ||
                        frame.contains(QStringLiteral("/sanitizer_common/")) || frame.contains(QStringLiteral("/asan/")))
                        continue;
                    where = inPxlib(frame) || frame.contains(QStringLiteral("libpx")) ? QStringLiteral("pxlib")
                                                                                      : QStringLiteral("Rotawell");
                    break;
                }
                out.append({where, line});
            }
        }
    }
    return out;
}

} // namespace

// The runner's own leaks are pxlib's writer's (its memo file's head is never freed), and
// leaks are not what is looked for: a leak report at exit would only hide the figures.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == u"--one") {
        QList<qint64> offsets;
        for (const QString& o : args.value(5).split(u',', Qt::SkipEmptyParts))
            offsets << o.toLongLong();
        return importOne(args.value(2), args.value(3), args.value(4), offsets);
    }
    const int count = args.size() > 1 ? args[1].toInt() : 400;
    QRandomGenerator random(args.size() > 2 ? args[2].toUInt() : 1u);
    const int timeLimit = 120000;

    QTemporaryDir work;
    const QString base = QDir(work.path()).filePath(QStringLiteral("base"));
    QDir().mkpath(base);
    writeBase(base);

    QMap<QString, int> byKind, outcomes, reasons;
    int hangs = 0, crashes = 0, badRows = 0, inRotawell = 0, inPxlibCount = 0, imported = 0, refusedWhole = 0;
    QStringList faults;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        const QString folder = QDir(work.path()).filePath(QStringLiteral("m%1").arg(i));
        const QString source = QDir(folder).filePath(QStringLiteral("source"));
        QDir().mkpath(source);
        for (const QString& f : QDir(base).entryList(QDir::Files))
            QFile::copy(QDir(base).filePath(f), QDir(source).filePath(f));
        const Damage d = damage(source, random);
        ++byKind[d.kind];
        QStringList offsets;
        for (qint64 o : d.offsets)
            offsets << QString::number(o);

        QProcess one;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString logs = QDir(folder).filePath(QStringLiteral("sanitizer"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("log_path=%1:detect_leaks=0").arg(logs));
        env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("log_path=%1:print_stacktrace=1").arg(logs));
        one.setProcessEnvironment(env);
        one.start(app.applicationFilePath(), {QStringLiteral("--one"), source, QDir(folder).filePath(QStringLiteral("data")),
                                              d.file, offsets.join(u',')});
        const QString what = QStringLiteral("#%1 %2 of %3").arg(i).arg(d.kind, d.file);
        if (!one.waitForFinished(timeLimit)) {
            one.kill();
            one.waitForFinished();
            ++hangs;
            faults << what + QStringLiteral(": the import hung");
        } else if (one.exitStatus() == QProcess::CrashExit || (one.exitCode() != 0 && one.exitCode() != 3)) {
            ++crashes;
            faults << what + QStringLiteral(": the import crashed (%1)").arg(one.exitCode());
        }
        const QString said = QString::fromUtf8(one.readAllStandardOutput());
        if (one.exitCode() == 3) {
            ++badRows;
            faults << what + QStringLiteral(": a row not in the input: ") + said.section(QStringLiteral("violation "), 1, 1).section(u'\n', 0, 0);
        }
        bool anyUnreadable = false;
        for (const QString& line : said.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u"unreadable ")) {
                anyUnreadable = true;
                QString reason = line.section(u'\t', 1);
                // One entry per kind of reason, without the numbers a file gives it.
                reason = reason.section(u'(', 0, 0).trimmed();
                ++reasons[reason];
            } else if (line.startsWith(u"failure ")) {
                ++outcomes[QStringLiteral("import refused as a whole")];
                ++reasons[QStringLiteral("while importing: ") + line.mid(8).section(u':', 1).section(u'(', 0, 0).trimmed()];
            }
        }
        if (said.contains(u"table "))
            ++imported;
        if (anyUnreadable)
            ++refusedWhole;
        for (const Report& r : sanitizerReports(folder)) {
            if (r.where == u"pxlib") {
                ++inPxlibCount;
            } else {
                ++inRotawell;
                faults << what + QStringLiteral(": sanitizer report in Rotawell's code: ") + r.first;
            }
        }
        QDir(folder).removeRecursively();
        if ((i + 1) % 50 == 0)
            std::printf("%d of %d done (%.0f s)\n", i + 1, count, clock.elapsed() / 1000.0);
    }

    std::printf("\n%d damaged folders imported in %.0f s (seed %s)\n", count, clock.elapsed() / 1000.0,
                qPrintable(args.value(2, QStringLiteral("1"))));
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        std::printf("  %-20s %d\n", qPrintable(it.key()), it.value());
    std::printf("imports that wrote the data file: %d; with a table refused as unreadable: %d; refused as a whole: %d\n",
                imported, refusedWhole, outcomes.value(QStringLiteral("import refused as a whole")));
    std::printf("why tables were refused:\n");
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        std::printf("  %5d  %s\n", it.value(), qPrintable(it.key()));
    std::printf("sanitizer reports inside pxlib (contained in the reader): %d\n", inPxlibCount);
    std::printf("sanitizer reports inside Rotawell's code: %d\n", inRotawell);
    std::printf("imports that hung: %d; that crashed: %d; rows written that are not in the input: %d\n", hangs, crashes,
                badRows);
    for (const QString& f : std::as_const(faults))
        std::printf("  %s\n", qPrintable(f));
    return faults.isEmpty() ? 0 : 1;
}
