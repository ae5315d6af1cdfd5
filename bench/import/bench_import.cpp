// Bringing an agency's Paradox tables into Rotawell, at two sizes of agency (10,000 and
// 1,000,000 visits with their "appointment.DB" rows and links; 200 carers, 2,000
// clients with needs). The agency's tables are first written as Paradox tables with
// pxlib's own writer (not timed against anything), then:
//   import        - every table found, read and written into a fresh data file in one
//                   transaction after its backup copy, as File, "Import Paradox Data…"
//                   does it, beside reading the same rows through the reader (pxlib and
//                   the conversion into the stored form) without writing;
//   pxlib records - the same rows fetched by pxlib alone, no field read, for scale.
// Prints the medians, the rows brought across, and the ratio of the import to reading.
#include "AgencyData.h"
#include "database/Database.h"
#include "database/Shared.h"
#include "database/TableDefs.h"
#include "datafile/core/ParadoxImport.h"
#include "datafile/core/ParadoxTable.h"
#include "datafile/core/ParadoxWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <vector>

extern "C" {
#include <paradox.h>
}

using namespace rw;
using namespace rw::paradox;
using namespace rwbench;

namespace {

qint64 g_sink = 0;

// A stored value as the writer takes it.
QVariant fromStorage(const FieldDef& f, const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (f.type) {
    case FieldType::Date: return QDate::fromString(v.toString(), Qt::ISODate);
    case FieldType::Time: return QTime::fromString(v.toString(), Qt::ISODateWithMs);
    case FieldType::Logical: return v.toInt() != 0;
    case FieldType::LongInt:
    case FieldType::AutoInc: return v.toInt();
    case FieldType::Number:
    case FieldType::Money: return v.toDouble();
    case FieldType::Graphic: return v.toByteArray();
    case FieldType::Alpha:
    case FieldType::Memo: return v.toString();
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

// Every table of the agency written as a Paradox table into the folder; the rows written.
qint64 exportAgency(const QString& dataFolder, const QString& folder)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    qint64 rows = 0;
    for (const TableDef& def : tableDefinitions()) {
        const QString base = QDir(folder).filePath(def.sqlName());
        ParadoxWriter writer(def, base + QStringLiteral(".DB"), hasBlobs(def) ? base + QStringLiteral(".MB") : QString());
        QStringList names;
        for (const FieldDef& f : def.fields)
            names << QLatin1Char('"') + f.name + QLatin1Char('"');
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(names.join(QLatin1Char(',')), def.sqlName()));
        QVariantList values;
        while (q.next()) {
            values.clear();
            for (int i = 0; i < def.fields.size(); ++i)
                values << fromStorage(def.fields[i], q.value(i));
            writer.append(values);
            ++rows;
        }
        if (!writer.close()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(def.fileName), qPrintable(writer.error()));
            std::exit(2);
        }
    }
    Database::close(dataFolder);
    return rows;
}

qint64 readAll(const QList<FoundTable>& tables)
{
    qint64 rows = 0;
    QVariantList values;
    RowProblems problems;
    for (const FoundTable& t : tables) {
        ParadoxTable table(*t.definition);
        QString why;
        if (!table.open(t.dbPath, &why))
            std::exit(3);
        if (!t.mbPath.isEmpty())
            table.attachMemoFile(t.mbPath, &why);
        for (int r = 0; r < table.rowCount(); ++r) {
            if (table.readRow(r, values, problems)) {
                ++rows;
                g_sink += values.size();
            }
        }
    }
    return rows;
}

qint64 pxlibRecords(const QList<FoundTable>& tables)
{
    qint64 rows = 0;
    for (const FoundTable& t : tables) {
        pxdoc_t* doc = PX_new();
        if (PX_open_file(doc, QFile::encodeName(t.dbPath).constData()) < 0)
            std::exit(4);
        QByteArray record(doc->px_head->px_recordsize, Qt::Uninitialized);
        for (int r = 0; r < doc->px_head->px_numrecords; ++r)
            if (PX_get_record(doc, r, record.data())) {
                ++rows;
                g_sink += record[0];
            }
        PX_close(doc);
        PX_delete(doc);
    }
    return rows;
}

void measure(int visits, Twins& twins)
{
    QTemporaryDir work;
    // The Paradox tables are made once per size, beside the agency they are made from.
    const QString agency = agencyFolder(visits);
    const QString source = QDir(agency).filePath(QStringLiteral("paradox"));
    if (!QFileInfo::exists(QDir(source).filePath(QStringLiteral("GroupLink.DB")))) {
        QDir(source).removeRecursively();
        QDir().mkpath(source);
        const double exportMs = timeMs([&] { exportAgency(dataFolderOf(agency), source); });
        std::printf("%d visits: written as Paradox tables with pxlib in %.0f ms\n", visits, exportMs);
    }

    const QList<FoundTable> tables = findTables(source);
    qint64 exported = 0;
    for (const FoundTable& t : tables) {
        exported += t.rows;
        if (t.state != FoundTable::State::Ready) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(t.definition->fileName), qPrintable(t.reason));
            std::exit(5);
        }
    }

    const int runs = visits > 100000 ? 3 : 7;
    qint64 written = 0;
    std::vector<double> imports;
    for (int run = 0; run < runs; ++run) {
        // A fresh data file each time, made before the clock starts.
        const QString data = QDir(work.path()).filePath(QStringLiteral("data%1").arg(run));
        Database::createAll(data);
        ImportReport report;
        imports.push_back(timeMs([&] { report = importTables(data, tables); }));
        if (!report.written) {
            std::fprintf(stderr, "%s\n", qPrintable(report.failure));
            std::exit(6);
        }
        written = 0;
        for (const TableReport& r : report.tables)
            written += r.written;
        Database::close(data);
        QDir(data).removeRecursively();
    }
    std::sort(imports.begin(), imports.end());
    const double import = imports[imports.size() / 2];
    qint64 read = 0, records = 0;
    const double reading = medianMs(runs, [&] { read = readAll(tables); });
    const double raw = medianMs(runs, [&] { records = pxlibRecords(tables); });
    if (written != exported || read != exported || records != exported) {
        std::fprintf(stderr, "written %lld, read %lld, fetched %lld of %lld\n", written, read, records, exported);
        std::exit(7);
    }
    std::printf("%d visits: import %.0f ms, reading %.0f ms (%.2f x), pxlib records %.0f ms\n", visits, import, reading,
                import / reading, raw);
    twins["import / reading"] = {import, reading};
    twins["import / pxlib"] = {import, raw};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // "bench_import 1000000" measures one size only.
    if (argc > 1) {
        Twins one;
        measure(QByteArray(argv[1]).toInt(), one);
        return 0;
    }
    Twins small, large;
    measure(10'000, small);
    measure(1'000'000, large);
    std::printf("\n");
    printTwins(small, large);
    return 0;
}
