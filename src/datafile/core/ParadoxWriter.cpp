/*
 * Builds a Paradox table (.DB) and, when a memo path is given, its .MB file from rows in
 * Rotawell's storage form, through pxlib. pxlib writes into MemoryFile buffers opened as stdio
 * streams over the read, write and seek callbacks, and the files reach disk only when close()
 * runs. The constructor sets up the header from the definition, append() fills and hands over one
 * record at a time, and close() finishes pxlib's work and saves the buffers. The first error pxlib
 * reports or a write fails with is kept; after it, rows are ignored and nothing is saved.
 */
#include "datafile/core/ParadoxWriter.h"

#include "datafile/core/CodePage.h"
#include "datafile/core/ParadoxTable.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <cstring>

extern "C" {
#include <paradox.h>
}

namespace rw::paradox {

namespace {

// pxlib rewrites the table's header after every row, a dozen small reads and writes
// each time; the files are therefore built in memory and written out once.
struct MemoryFile
{
    QByteArray bytes;
    qint64 pos = 0;
};

// Hands back at most what lies between pos and the end; a pos past the end gives 0 bytes rather
// than a negative count.
ssize_t memoryRead(void* cookie, char* buffer, size_t wanted)
{
    auto* m = static_cast<MemoryFile*>(cookie);
    const qint64 n = std::max<qint64>(0, std::min<qint64>(qint64(wanted), m->bytes.size() - m->pos));
    std::memcpy(buffer, m->bytes.constData() + m->pos, size_t(n));
    m->pos += n;
    return ssize_t(n);
}

// Writing past the end grows the buffer to the write's end, so pxlib can rewrite the header in
// place and add blocks at the end.
ssize_t memoryWrite(void* cookie, const char* buffer, size_t size)
{
    auto* m = static_cast<MemoryFile*>(cookie);
    if (m->pos + qint64(size) > m->bytes.size())
        m->bytes.resize(m->pos + qint64(size));
    std::memcpy(m->bytes.data() + m->pos, buffer, size);
    m->pos += qint64(size);
    return ssize_t(size);
}

// SEEK_END counts from the buffer's current length; a target before 0 fails and pos stays where it
// was.
int memorySeek(void* cookie, off64_t* offset, int whence)
{
    auto* m = static_cast<MemoryFile*>(cookie);
    const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->bytes.size();
    if (base + *offset < 0)
        return -1;
    m->pos = base + *offset;
    *offset = m->pos;
    return 0;
}

// No close callback is given, so fclose leaves the MemoryFile and its bytes to Private, which
// saves them afterwards.
FILE* openMemory(MemoryFile* file)
{
    cookie_io_functions_t io = {};
    io.read = &memoryRead;
    io.write = &memoryWrite;
    io.seek = &memorySeek;
    return ::fopencookie(file, "w+", io);
}

} // namespace

struct ParadoxWriter::Private
{
    TableDef def;
    CodePage page;
    QString dbPath, mbPath;
    MemoryFile db, mb;
    FILE* dbFile = nullptr;
    FILE* mbFile = nullptr;
    pxdoc_t* doc = nullptr;
    QByteArray record;
    QString error;
    bool closed = false;

    // Only the first error that is not a warning is kept, so a later message does not hide its
    // cause.
    static void errorHandler(pxdoc_t*, int level, const char* message, void* data)
    {
        auto* self = static_cast<Private*>(data);
        if (level != PX_Warning && self->error.isEmpty())
            self->error = QString::fromUtf8(message);
    }

    Private(const TableDef& d, const QString& dbp, const QString& mbp)
        : def(d), page(codePageOf(d.languageDriver)), dbPath(dbp), mbPath(mbp)
    {
        doc = PX_new3(&errorHandler, nullptr, nullptr, nullptr, this);
        // pxlib frees the field list and its names with the table.
        auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * def.fields.size(), "fields"));
        for (int i = 0; i < def.fields.size(); ++i) {
            fields[i].px_fname = PX_strdup(doc, def.fields[i].name.toLatin1().constData());
            fields[i].px_ftype = char(paradoxType(def.fields[i].type));
            fields[i].px_flen = paradoxLength(def.fields[i]);
            fields[i].px_fdc = 0;
        }
        dbFile = openMemory(&db);
        const int keys = int(def.primary.fields.size());
        // On failure the constructor stops here and record stays empty, which makes every append()
        // a no-op.
        if (PX_create_fp(doc, fields, int(def.fields.size()), dbFile, keys ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
            return;
        PX_set_value(doc, "numprimkeys", float(keys));
        doc->px_head->px_doscodepage = codePageNumber(page);
        PX_set_tablename(doc, QFileInfo(dbPath).fileName().toLatin1().constData());
        // Without a memo path no .MB stream exists, and close() saves only the .DB file.
        if (!mbPath.isEmpty()) {
            mbFile = openMemory(&mb);
            PX_set_blob_fp(doc, mbFile);
        }
        record.resize(doc->px_head->px_recordsize);
    }

    // `data` points at this field's place in the record, `length` bytes long as paradoxLength
    // gives it.
    void put(int field, char* data, const QVariant& v)
    {
        const FieldDef& f = def.fields[field];
        const int length = paradoxLength(f);
        switch (f.type) {
        case FieldType::Alpha: {
            QByteArray bytes = encode(v.toString(), page);
            PX_put_data_alpha(doc, data, length, bytes.data());
            break;
        }
        case FieldType::Memo: {
            QByteArray bytes = encode(v.toString(), page);
            PX_put_data_blob(doc, data, length, bytes.data(), int(bytes.size()));
            break;
        }
        case FieldType::Graphic: {
            QByteArray bytes = v.toByteArray();
            PX_put_data_blob(doc, data, length, bytes.data(), int(bytes.size()));
            break;
        }
        case FieldType::Number:
        case FieldType::Money: PX_put_data_double(doc, data, 8, v.toDouble()); break;
        case FieldType::Date: {
            const QDate d = v.toDate();
            // Stored as the day count that ParadoxTable reads back: 1 January of the year 1 has
            // day number 1721426 and is kept as 1.
            PX_put_data_long(doc, data, 4, int(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425));
            break;
        }
        case FieldType::Time: PX_put_data_long(doc, data, 4, v.toTime().msecsSinceStartOfDay()); break;
        case FieldType::Logical: PX_put_data_byte(doc, data, 1, v.toBool() ? 1 : 0); break;
        case FieldType::LongInt:
        case FieldType::AutoInc: PX_put_data_long(doc, data, 4, v.toInt()); break;
        }
    }
};

ParadoxWriter::ParadoxWriter(const TableDef& definition, const QString& dbPath, const QString& mbPath)
    : d(std::make_unique<Private>(definition, dbPath, mbPath))
{
}

ParadoxWriter::~ParadoxWriter() { close(); }

// A row is written only while no error is held and the table was created.
void ParadoxWriter::append(const QVariantList& values)
{
    if (d->closed || !d->error.isEmpty() || d->record.isEmpty())
        return;
    // Zeroing first leaves null fields as all-zero bytes, which ParadoxTable reads back as empty.
    std::memset(d->record.data(), 0, size_t(d->record.size()));
    int offset = 0;
    for (int i = 0; i < d->def.fields.size(); ++i) {
        // A list shorter than the definition gives invalid values for the rest, which stay empty.
        const QVariant v = values.value(i);
        if (v.isValid() && !v.isNull())
            d->put(i, d->record.data() + offset, v);
        // Offsets follow the definition's lengths, the same ones the header was built from, so
        // they match pxlib's record layout.
        offset += paradoxLength(d->def.fields[i]);
    }
    if (PX_put_record(d->doc, d->record.data()) < 0 && d->error.isEmpty())
        d->error = QStringLiteral("A row could not be written");
}

// Calling close() again only reports the result, since the destructor also calls it.
bool ParadoxWriter::close()
{
    if (d->closed)
        return d->error.isEmpty();
    d->closed = true;
    // PX_close comes before the streams are closed, so pxlib's last header rewrite lands in the
    // buffers before they are saved.
    PX_close(d->doc);
    PX_delete(d->doc);
    d->doc = nullptr;
    if (d->mbFile)
        std::fclose(d->mbFile);
    std::fclose(d->dbFile);
    auto save = [this](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            d->error = QStringLiteral("%1 could not be written").arg(path);
    };
    // The .MB file is saved only after the .DB file was, and not at all if that failed.
    if (d->error.isEmpty())
        save(d->dbPath, d->db.bytes);
    if (d->error.isEmpty() && !d->mbPath.isEmpty())
        save(d->mbPath, d->mb.bytes);
    return d->error.isEmpty();
}

QString ParadoxWriter::error() const { return d->error; }

// A writer that has got rows, closed in one call; error, when given, receives the writer's
// message, empty on success.
bool writeTable(const TableDef& definition, const QString& dbPath, const QList<QVariantList>& rows,
                const QString& mbPath, QString* error)
{
    ParadoxWriter writer(definition, dbPath, mbPath);
    for (const QVariantList& row : rows)
        writer.append(row);
    const bool ok = writer.close();
    if (error)
        *error = writer.error();
    return ok;
}

} // namespace rw::paradox
