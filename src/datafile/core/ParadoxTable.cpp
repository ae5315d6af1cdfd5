#include "datafile/core/ParadoxTable.h"

#include "database/Dataset.h"
#include "database/Shared.h"

#include <QBuffer>
#include <QObject>
#include <QFile>
#include <QDate>
#include <QImageReader>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <paradox.h>
}

namespace rw::paradox {

namespace {

// pxlib reads through stdio. The files are handed to it as streams over reads of our
// own: a window of the file is kept in memory, so that pxlib's seek before every record
// costs no call into the system, and a memo file can be given the length pxlib needs
// (see openStream).
struct Stream
{
    int fd = -1;
    qint64 size = 0;     // the file's length
    qint64 reported = 0; // the length the stream says it has
    qint64 pos = 0;
    QByteArray window;
    qint64 windowAt = 0;
};

constexpr qint64 kWindow = 256 * 1024;

ssize_t streamRead(void* cookie, char* buffer, size_t wanted)
{
    auto* s = static_cast<Stream*>(cookie);
    size_t done = 0;
    while (done < wanted && s->pos < s->reported) {
        if (s->pos >= s->size) {
            buffer[done++] = 0;
            ++s->pos;
            continue;
        }
        if (s->pos < s->windowAt || s->pos >= s->windowAt + s->window.size()) {
            s->windowAt = s->pos - s->pos % kWindow;
            s->window.resize(kWindow);
            ssize_t got;
            do
                got = ::pread(s->fd, s->window.data(), size_t(kWindow), off_t(s->windowAt));
            while (got < 0 && errno == EINTR);
            s->window.resize(got > 0 ? got : 0);
            if (got < 0)
                return done > 0 ? ssize_t(done) : -1;
            if (s->pos >= s->windowAt + s->window.size())
                break; // the file is shorter now than when it was opened
        }
        const qint64 inWindow = s->pos - s->windowAt;
        const size_t n = std::min<size_t>(wanted - done, size_t(s->window.size() - inWindow));
        std::memcpy(buffer + done, s->window.constData() + inWindow, n);
        done += n;
        s->pos += qint64(n);
    }
    return ssize_t(done);
}

int streamSeek(void* cookie, off64_t* offset, int whence)
{
    auto* s = static_cast<Stream*>(cookie);
    const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : s->reported;
    const qint64 to = base + *offset;
    if (to < 0)
        return -1;
    s->pos = to;
    *offset = to;
    return 0;
}

int streamClose(void* cookie)
{
    auto* s = static_cast<Stream*>(cookie);
    ::close(s->fd);
    delete s;
    return 0;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Another program writing to a table holds a write lock on it (a POSIX or
// open-file-description lock); reading it then could give half-written rows.
bool lockedForWriting(int fd)
{
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

// pxlib 0.6.8 overruns a buffer on its stack while it lists the blocks of a memo file
// whose length is a whole number of 4 KB blocks, which every memo file Paradox writes
// is; it skips that list, which reading does not use, when the length is not. Such a
// memo file is therefore handed over one zero byte longer than it is.
FILE* openStream(const QString& path, bool memoFile, qint64* size, QString* why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = QObject::tr("it cannot be read (%1)").arg(systemError(errno));
        return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = QObject::tr("it is not a file that can be read");
        return nullptr;
    }
    if (lockedForWriting(fd)) {
        ::close(fd);
        *why = QObject::tr("another program is writing to it; close that program and try again");
        return nullptr;
    }
    auto* s = new Stream;
    s->fd = fd;
    s->size = st.st_size;
    s->reported = s->size + ((memoFile && s->size > 0 && s->size % 4096 == 0) ? 1 : 0);
    cookie_io_functions_t io = {};
    io.read = &streamRead;
    io.seek = &streamSeek;
    io.close = &streamClose;
    FILE* f = ::fopencookie(s, "r", io);
    if (!f) {
        streamClose(s);
        *why = QObject::tr("it cannot be read (%1)").arg(systemError(errno));
        return nullptr;
    }
    *size = s->size;
    return f;
}

quint32 le32(const char* p) { return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(p)); }

QString typeName(int type, int length)
{
    switch (type) {
    case pxfAlpha: return QStringLiteral("alpha(%1)").arg(length);
    case pxfDate: return QStringLiteral("date");
    case pxfShort: return QStringLiteral("short integer");
    case pxfLong: return QStringLiteral("long integer");
    case pxfCurrency: return QStringLiteral("money");
    case pxfNumber: return QStringLiteral("number");
    case pxfLogical: return QStringLiteral("logical");
    case pxfMemoBLOb: return QStringLiteral("memo(%1)").arg(length - 10);
    case pxfBLOb: return QStringLiteral("binary(%1)").arg(length - 10);
    case pxfFmtMemoBLOb: return QStringLiteral("formatted memo(%1)").arg(length - 10);
    case pxfOLE: return QStringLiteral("OLE(%1)").arg(length - 10);
    case pxfGraphic: return QStringLiteral("graphic(%1)").arg(length - 10);
    case pxfTime: return QStringLiteral("time");
    case pxfTimestamp: return QStringLiteral("timestamp");
    case pxfAutoInc: return QStringLiteral("auto-increment");
    case pxfBCD: return QStringLiteral("BCD");
    case pxfBytes: return QStringLiteral("bytes(%1)").arg(length);
    }
    return QStringLiteral("type %1").arg(type);
}

// A picture as the program stores it: the 8-byte header and a bitmap. A bare bitmap
// gets the header; anything else is no picture Rotawell keeps.
std::optional<QByteArray> storedPicture(const QByteArray& blob)
{
    QByteArray bmp, stored;
    if (auto inner = bmpFromPictureField(blob); inner && inner->startsWith("BM")) {
        bmp = *inner;
        stored = blob;
    } else if (blob.startsWith("BM")) {
        bmp = blob;
        stored = encodePictureField(blob);
    } else {
        return std::nullopt;
    }
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return std::nullopt;
    return stored;
}

} // namespace

int paradoxType(FieldType type)
{
    switch (type) {
    case FieldType::Alpha: return pxfAlpha;
    case FieldType::Number: return pxfNumber;
    case FieldType::Money: return pxfCurrency;
    case FieldType::Date: return pxfDate;
    case FieldType::Memo: return pxfMemoBLOb;
    case FieldType::Graphic: return pxfGraphic;
    case FieldType::LongInt: return pxfLong;
    case FieldType::Time: return pxfTime;
    case FieldType::Logical: return pxfLogical;
    case FieldType::AutoInc: return pxfAutoInc;
    }
    return 0;
}

int paradoxLength(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Alpha: return f.size;
    case FieldType::Number:
    case FieldType::Money: return 8;
    case FieldType::Memo:
    case FieldType::Graphic: return f.size + 10; // the part kept in the row, then the pointer into the .MB file
    case FieldType::Logical: return 1;
    case FieldType::Date:
    case FieldType::LongInt:
    case FieldType::Time:
    case FieldType::AutoInc: return 4;
    }
    return 0;
}

struct ParadoxTable::Private
{
    const TableDef& def;
    CodePage page;
    pxdoc_t* doc = nullptr;
    FILE* dbFile = nullptr;
    FILE* mbFile = nullptr;
    qint64 mbSize = 0;
    bool memoFileDamaged = false;
    QByteArray record;
    QList<int> offsets;
    QString lastError;
    bool quiet = false;
    bool layoutMatches = false;
    // pxlib's list of data blocks with the rows each holds, which it builds on opening a
    // table and walks from its start for every row asked for: reading a table row by row
    // would cost the square of its blocks. The rows are asked for in order, so pxlib is
    // shown the list from the block of the last row on (see fetch()).
    pxpindex_t* blocks = nullptr;
    int blockCount = 0;
    int block = 0;       // the block the last row read was in
    int rowsBefore = 0;  // rows in the blocks before it

    explicit Private(const TableDef& d) : def(d), page(codePageOf(d.languageDriver)) {}

    static void errorHandler(pxdoc_t*, int level, const char* message, void* data)
    {
        auto* self = static_cast<Private*>(data);
        if (!self->quiet && level != PX_Warning)
            self->lastError = QString::fromUtf8(message);
    }

    // Row `row` into `record`.
    bool fetch(int row)
    {
        if (!blocks)
            return PX_get_record(doc, row, record.data()) != nullptr;
        if (row < rowsBefore) {
            block = 0;
            rowsBefore = 0;
        }
        // Only the entries of level 1 count rows (pxlib skips the others too).
        while (block < blockCount && (blocks[block].level != 1 || row >= rowsBefore + blocks[block].numrecords)) {
            if (blocks[block].level == 1)
                rowsBefore += blocks[block].numrecords;
            ++block;
        }
        if (block >= blockCount)
            return false;
        doc->px_indexdata = blocks + block;
        doc->px_indexdatalen = blockCount - block;
        const bool ok = PX_get_record(doc, row - rowsBefore, record.data()) != nullptr;
        // pxlib frees the list it made with the table.
        doc->px_indexdata = blocks;
        doc->px_indexdatalen = blockCount;
        return ok;
    }

    void close()
    {
        blocks = nullptr;
        blockCount = block = rowsBefore = 0;
        if (doc) {
            PX_delete(doc);
            doc = nullptr;
        }
        // pxlib leaves the streams it was handed to their owner.
        if (mbFile) {
            std::fclose(mbFile);
            mbFile = nullptr;
        }
        if (dbFile) {
            std::fclose(dbFile);
            dbFile = nullptr;
        }
    }

    QString headerProblem(qint64 fileSize) const
    {
        const pxhead_t* h = doc->px_head;
        if (h->px_filetype != pxfFileTypIndexDB && h->px_filetype != pxfFileTypNonIndexDB)
            return QObject::tr("it is not a Paradox table");
        if (h->px_numfields <= 0 || h->px_numfields > 255 || h->px_recordsize <= 0 || h->px_maxtablesize < 1 ||
            h->px_maxtablesize > 32 || h->px_numrecords < 0)
            return QObject::tr("its header is damaged");
        qint64 sum = 0;
        for (int i = 0; i < h->px_numfields; ++i)
            sum += h->px_fields[i].px_flen;
        const qint64 blockSize = qint64(h->px_maxtablesize) * 0x400;
        const qint64 perBlock = (blockSize - 6) / h->px_recordsize;
        if (sum != h->px_recordsize || perBlock < 1 || h->px_numrecords > qint64(h->px_fileblocks) * perBlock)
            return QObject::tr("its header does not fit its rows");
        if (fileSize < qint64(h->px_headersize) + qint64(h->px_fileblocks) * blockSize)
            return QObject::tr("the file is cut short");
        return {};
    }

    QVariant blob(int field, const char* data, int length, RowProblems& problems)
    {
        const int leader = length - 10;
        const qint64 size = le32(data + leader + 4);
        if (size == 0)
            return {};
        // The pointer into the .MB file is checked before pxlib follows it: pxlib does not
        // notice a read that comes back short, and would hand back what memory held.
        if (size > leader) {
            if (!mbFile) {
                problems.emptied << (memoFileDamaged ? EmptiedField::MemoFileDamaged : EmptiedField::MemoFileMissing);
                return {};
            }
            const qint64 at = le32(data + leader) & 0xffffff00u;
            if (at == 0 || at + 9 + size > mbSize) {
                problems.emptied << EmptiedField::MemoFileDamaged;
                return {};
            }
        }
        int modification = 0, blobSize = 0;
        char* value = nullptr;
        const int rc = PX_get_data_blob(doc, data, length, &modification, &blobSize, &value);
        if (rc <= 0 || !value || blobSize <= 0) {
            if (value)
                doc->free(doc, value);
            if (rc < 0)
                problems.emptied << EmptiedField::MemoFileDamaged;
            return {};
        }
        QByteArray bytes(value, blobSize);
        doc->free(doc, value);
        if (def.fields[field].type == FieldType::Graphic) {
            if (auto stored = storedPicture(bytes))
                return *stored;
            problems.emptied << EmptiedField::NotABitmap;
            return {};
        }
        // A memo may end in the terminating zero its writer kept.
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        if (bytes.isEmpty())
            return {};
        return decode(bytes.constData(), bytes.size(), page);
    }

    QVariant value(int field, RowProblems& problems)
    {
        const FieldDef& f = def.fields[field];
        char* data = record.data() + offsets[field];
        const int length = doc->px_head->px_fields[field].px_flen;
        // Paradox keeps an empty field as zero bytes; pxlib reads those as the smallest
        // number rather than as nothing.
        if (f.type != FieldType::Memo && f.type != FieldType::Graphic &&
            std::all_of(data, data + length, [](char c) { return c == 0; }))
            return {};
        switch (f.type) {
        case FieldType::Alpha: {
            char* text = nullptr;
            if (PX_get_data_alpha(doc, data, length, &text) <= 0 || !text)
                return {};
            const QString s = decode(text, qsizetype(::strnlen(text, size_t(length))), page);
            doc->free(doc, text);
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        case FieldType::Memo:
        case FieldType::Graphic: return blob(field, data, length, problems);
        case FieldType::Number:
        case FieldType::Money: {
            double d = 0;
            if (PX_get_data_double(doc, data, length, &d) <= 0)
                return {};
            return d;
        }
        case FieldType::LongInt:
        case FieldType::AutoInc: {
            long n = 0;
            if (PX_get_data_long(doc, data, length, &n) <= 0)
                return {};
            return qint64(n);
        }
        case FieldType::Logical: {
            char c = 0;
            if (PX_get_data_byte(doc, data, length, &c) <= 0)
                return {};
            return c != 0;
        }
        case FieldType::Date: {
            long days = 0;
            if (PX_get_data_long(doc, data, length, &days) <= 0)
                return {};
            // Day 1 is 1 January of the year 1.
            if (days < 1 || days > 3652059) {
                problems.emptied << EmptiedField::OutOfRange;
                return {};
            }
            int y = 0, m = 0, dd = 0;
            PX_SdnToGregorian(days + 1721425, &y, &m, &dd);
            const QDate date(y, m, dd);
            if (!date.isValid()) {
                problems.emptied << EmptiedField::OutOfRange;
                return {};
            }
            return date;
        }
        case FieldType::Time: {
            long ms = 0;
            if (PX_get_data_long(doc, data, length, &ms) <= 0)
                return {};
            if (ms < 0 || ms >= 86400000) {
                problems.emptied << EmptiedField::OutOfRange;
                return {};
            }
            return QTime::fromMSecsSinceStartOfDay(int(ms));
        }
        }
        return {};
    }
};

ParadoxTable::ParadoxTable(const TableDef& definition) : d(std::make_unique<Private>(definition)) {}

ParadoxTable::~ParadoxTable() { d->close(); }

bool ParadoxTable::open(const QString& dbPath, QString* why)
{
    d->close();
    QString reason;
    qint64 size = 0;
    d->dbFile = openStream(dbPath, false, &size, &reason);
    if (!d->dbFile) {
        *why = reason;
        return false;
    }
    // pxlib reads the whole header as its first bytes say it is long; a file shorter
    // than that is not handed to it.
    char head[6] = {};
    if (size < 0x58 || std::fread(head, 1, sizeof head, d->dbFile) != sizeof head ||
        qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(head + 2)) > size ||
        qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(head + 2)) < 0x58) {
        d->close();
        *why = QObject::tr("the file is cut short");
        return false;
    }
    std::rewind(d->dbFile);
    d->doc = PX_new3(&Private::errorHandler, nullptr, nullptr, nullptr, d.get());
    if (!d->doc || PX_open_fp(d->doc, d->dbFile) < 0) {
        *why = QObject::tr("it is not a Paradox table that can be read (%1)").arg(d->lastError);
        d->close();
        return false;
    }
    if (const QString problem = d->headerProblem(size); !problem.isEmpty()) {
        *why = problem;
        d->close();
        return false;
    }
    d->layoutMatches = layoutDifference().isEmpty();
    d->blocks = static_cast<pxpindex_t*>(d->doc->px_indexdata);
    d->blockCount = d->blocks ? d->doc->px_indexdatalen : 0;
    d->record.resize(d->doc->px_head->px_recordsize);
    d->offsets.clear();
    int offset = 0;
    for (int i = 0; i < d->doc->px_head->px_numfields; ++i) {
        d->offsets << offset;
        offset += d->doc->px_head->px_fields[i].px_flen;
    }
    return true;
}

bool ParadoxTable::attachMemoFile(const QString& mbPath, QString* why)
{
    if (!d->doc)
        return false;
    QString reason;
    qint64 size = 0;
    FILE* f = openStream(mbPath, true, &size, &reason);
    // Its first 4 KB block is its header.
    if (f && size < 4096) {
        std::fclose(f);
        f = nullptr;
        reason = QObject::tr("the file is cut short");
    }
    if (!f) {
        d->memoFileDamaged = true;
        *why = reason;
        return false;
    }
    d->quiet = true; // the complaint about the length is the one asked for above
    const int rc = PX_set_blob_fp(d->doc, f);
    d->quiet = false;
    if (rc < 0) {
        std::fclose(f);
        d->memoFileDamaged = true;
        *why = QObject::tr("it is not a Paradox memo file that can be read");
        return false;
    }
    d->mbFile = f;
    d->mbSize = size;
    return true;
}


int ParadoxTable::rowCount() const { return d->doc ? d->doc->px_head->px_numrecords : 0; }

QList<SourceField> ParadoxTable::fields() const
{
    QList<SourceField> out;
    if (!d->doc)
        return out;
    for (int i = 0; i < d->doc->px_head->px_numfields; ++i) {
        const pxfield_t& f = d->doc->px_head->px_fields[i];
        out.append({QString::fromLatin1(f.px_fname ? f.px_fname : ""), int(uchar(f.px_ftype)), f.px_flen});
    }
    return out;
}

int ParadoxTable::keyFieldCount() const { return d->doc ? d->doc->px_head->px_primarykeyfields : 0; }

QString ParadoxTable::layoutDifference() const
{
    const QList<SourceField> have = fields();
    const TableDef& def = d->def;
    if (have.size() != def.fields.size())
        return QObject::tr("it has %1 fields where Rotawell's has %2").arg(have.size()).arg(def.fields.size());
    for (int i = 0; i < have.size(); ++i) {
        const FieldDef& want = def.fields[i];
        if (have[i].name.compare(want.name, Qt::CaseInsensitive) != 0)
            return QObject::tr("field %1 is \"%2\" where Rotawell's is \"%3\"").arg(i + 1).arg(have[i].name, want.name);
        const int type = paradoxType(want.type), length = paradoxLength(want);
        if (have[i].type != type || have[i].length != length)
            return QObject::tr("field \"%1\" is %2 where Rotawell's is %3")
                .arg(want.name, typeName(have[i].type, have[i].length), typeName(type, length));
    }
    if (keyFieldCount() != def.primary.fields.size())
        return QObject::tr("its key has %1 fields where Rotawell's has %2")
            .arg(keyFieldCount())
            .arg(def.primary.fields.size());
    return {};
}

bool ParadoxTable::readRow(int row, QVariantList& values, RowProblems& problems)
{
    values.clear();
    problems.clear();
    // Fields are read as the definition has them, so only a table of its layout is read.
    if (!d->doc || !d->layoutMatches || row < 0 || row >= rowCount())
        return false;
    if (!d->fetch(row))
        return false;
    const int n = int(d->def.fields.size());
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values << Dataset::toStorage(d->value(i, problems));
    return true;
}

} // namespace rw::paradox
