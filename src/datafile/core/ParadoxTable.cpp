#include "datafile/core/ParadoxTable.h"

#include "database/Dataset.h"
#include "database/Shared.h"
#include "scheduling/core/Appointment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QObject>
#include <QProcess>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <paradox.h>
}

namespace rw::paradox {

namespace wire = protocol;

namespace {

QString g_readerProgram;
// A reader says something at least every quarter of a second while it works; one silent
// for this long is stuck.
int g_timeLimit = 10000;
// The most that one answer of the reader may be: a row with the longest memos a .MB
// file can hold.
constexpr quint32 kLongestMessage = 0x40000000u;
// What is kept of what the reader wrote on its standard error.
constexpr int kMostLibraryLines = 5;

quint32 be32(const char* p) { return qFromBigEndian<quint32>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }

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

// Paradox keeps numbers big-endian with the sign bit flipped, so that their bytes sort
// as the numbers do; all bytes nought is an empty field.
bool isEmptyField(const char* data, int length)
{
    return std::all_of(data, data + length, [](char c) { return c == 0; });
}
qint32 paradoxInt32(const char* data) { return qint32(be32(data) ^ 0x80000000u); }
double paradoxDouble(const char* data)
{
    quint64 bits = qFromBigEndian<quint64>(data);
    bits = (bits & 0x8000000000000000ull) ? bits & ~0x8000000000000000ull : ~bits;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The bytes an alpha field may hold: no control characters, and in Windows-1252 none of
// the five bytes the character set leaves unassigned.
bool isTextByte(uchar c, CodePage page)
{
    if (c < 0x20 || c == 0x7F)
        return false;
    if (page == CodePage::Windows1252 && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D))
        return false;
    return true;
}
// A memo may also break lines and hold tabs.
bool isMemoByte(uchar c) { return c >= 0x20 ? c != 0x7F : (c == '\t' || c == '\n' || c == '\r'); }

QString when(const QVariant& date, const QVariant& time)
{
    const QDate d = QDate::fromString(date.toString(), Qt::ISODate);
    const QTime t = QTime::fromString(time.toString(), Qt::ISODateWithMs);
    if (!d.isValid())
        return QObject::tr("no date");
    return d.toString(QStringLiteral("dd/MM/yyyy")) + (t.isValid() ? t.toString(QStringLiteral(" HH:mm")) : QString());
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

struct ParadoxReader::Private
{
    QProcess process;
    QByteArray buffer;
    qsizetype at = 0; // where the next message starts in buffer
    QByteArray errors;
    std::function<bool()> keepGoing;
    bool stopped = false;
    bool cancelled = false;
    QString startFailure;

    ~Private() { stop(); }

    void stop()
    {
        stopped = true;
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    void takeErrors()
    {
        errors += process.readAllStandardError();
        if (errors.size() > 65536)
            errors.truncate(65536);
    }

    // What the reader wrote on its standard error before it stopped, as report lines.
    QStringList errorLines()
    {
        takeErrors();
        QStringList out;
        for (const QByteArray& line : errors.split('\n')) {
            const QString text = QString::fromLocal8Bit(line).trimmed();
            if (text.isEmpty())
                continue;
            if (out.size() == kMostLibraryLines)
                break;
            out << QObject::tr("reading it reported: %1").arg(text.left(200));
        }
        errors.clear();
        return out;
    }

    enum class Got { Message, Failed, Cancelled };

    // The next whole message into kind and payload (valid until the next call).
    Got nextMessage(char* kind, const char** payload, qsizetype* size, QString* why)
    {
        if (!startFailure.isEmpty()) {
            *why = startFailure;
            return Got::Failed;
        }
        if (cancelled)
            return Got::Cancelled;
        QElapsedTimer silence;
        silence.start();
        for (;;) {
            const qsizetype have = buffer.size() - at;
            if (have >= 5) {
                const quint32 length = le32(buffer.constData() + at + 1);
                if (length > kLongestMessage) {
                    *why = garbled();
                    stop();
                    return Got::Failed;
                }
                if (have >= 5 + qsizetype(length)) {
                    *kind = buffer[at];
                    *payload = buffer.constData() + at + 5;
                    *size = qsizetype(length);
                    at += 5 + qsizetype(length);
                    return Got::Message;
                }
            }
            if (stopped) {
                *why = QObject::tr("Rotawell's Paradox reader has stopped");
                return Got::Failed;
            }
            // Room for what comes next, without copying on every row.
            if (at == buffer.size()) {
                buffer.clear();
                at = 0;
            } else if (at > (4 << 20)) {
                buffer.remove(0, at);
                at = 0;
            }
            if (process.bytesAvailable() > 0) {
                buffer += process.readAllStandardOutput();
                silence.restart();
                continue;
            }
            takeErrors();
            if (process.state() == QProcess::NotRunning) {
                // What it wrote before it ended is still to be read.
                if (process.bytesAvailable() > 0)
                    continue;
                stopped = true;
                *why = process.exitStatus() == QProcess::CrashExit
                           ? QObject::tr("reading it stopped unexpectedly: the file is probably damaged")
                           : QObject::tr("reading it stopped before its end: the file is probably damaged");
                return Got::Failed;
            }
            if (silence.elapsed() > g_timeLimit) {
                stop();
                *why = QObject::tr("reading it did not finish (it made no progress and was stopped): the file is "
                                   "probably damaged");
                return Got::Failed;
            }
            if (keepGoing && !keepGoing()) {
                cancelled = true;
                stop();
                return Got::Cancelled;
            }
            process.waitForReadyRead(40);
        }
    }

    static QString garbled() { return QObject::tr("Rotawell's Paradox reader gave an answer that cannot be read"); }
};

ParadoxReader::ParadoxReader(Mode mode, const QList<Files>& tables) : d(std::make_unique<Private>())
{
    QStringList arguments{QString::fromLatin1(mode == Mode::Rows ? wire::kRows : wire::kProbe)};
    for (const Files& f : tables)
        arguments << f.db << f.mb;
    d->process.setProcessChannelMode(QProcess::SeparateChannels);
    d->process.start(program(), arguments, QIODevice::ReadOnly);
    if (!d->process.waitForStarted(10000)) {
        d->startFailure = QObject::tr("Rotawell's Paradox reader could not be started (%1)").arg(d->process.errorString());
        d->stopped = true;
    }
}

ParadoxReader::~ParadoxReader() = default;

void ParadoxReader::setWaiting(std::function<bool()> keepGoing) { d->keepGoing = std::move(keepGoing); }

bool ParadoxReader::stopped() const { return d->stopped; }

bool ParadoxReader::cancelled() const { return d->cancelled; }

void ParadoxReader::setProgram(const QString& path) { g_readerProgram = path; }

QString ParadoxReader::program()
{
    return g_readerProgram.isEmpty() ? programOf(QCoreApplication::applicationDirPath()) : g_readerProgram;
}

QString ParadoxReader::programOf(const QString& programFolder)
{
    const QString name = QString::fromLatin1(wire::kReaderName);
    const QDir here(programFolder);
    if (QFileInfo(here.filePath(name)).isExecutable())
        return here.filePath(name);
    return QDir::cleanPath(here.filePath(QStringLiteral(RW_BIN_TO_LIBRARY_DIR) + QLatin1Char('/') + name));
}

void ParadoxReader::setTimeLimit(int milliseconds) { g_timeLimit = milliseconds; }

struct ParadoxTable::Private
{
    using Got = ParadoxReader::Private::Got;

    const TableDef& def;
    CodePage page;
    ParadoxReader::Private* reader = nullptr;
    bool rowsFollow = false;

    QList<SourceField> fields;
    int keys = 0;
    qint64 headerRows = 0, blockRows = 0;
    wire::MemoState memoState = wire::MemoState::NotNeeded;
    QString memoWhy;
    QStringList notes;
    QList<DamagedBlock> damaged;
    bool layoutMatches = false;
    QList<int> offsets;
    int recordSize = 0;
    QList<int> blobFields; // the memo and graphic fields, in field order
    QList<std::pair<wire::BlobState, QByteArray>> blobs; // theirs in the row being decoded
    bool isVisits = false;
    int startDate = -1, startTime = -1, endDate = -1, endTime = -1;

    explicit Private(const TableDef& d) : def(d), page(codePageOf(d.languageDriver))
    {
        // The appointments of the schedules: their periods must pass the store's rule.
        startDate = def.fieldIndex(QStringLiteral("StartDate"));
        startTime = def.fieldIndex(QStringLiteral("StartTime"));
        endDate = def.fieldIndex(QStringLiteral("EndDate"));
        endTime = def.fieldIndex(QStringLiteral("EndTime"));
        isVisits = def.sqlName().compare(u"GroupAppt", Qt::CaseInsensitive) == 0 && startDate >= 0 && startTime >= 0 &&
                   endDate >= 0 && endTime >= 0;
    }

    // A reading that stopped: why, and what the reader said on its standard error.
    void failed(QString* why, const QString& reason)
    {
        *why = reason;
        notes << reader->errorLines();
    }

    // The messages of the table up to its first row (or its end): the layout, the memo
    // file, notes.
    bool readHead(QString* why)
    {
        char kind = 0;
        const char* payload = nullptr;
        qsizetype size = 0;
        bool started = false, header = false;
        for (;;) {
            QString reason;
            const Got got = reader->nextMessage(&kind, &payload, &size, &reason);
            if (got == Got::Cancelled) {
                *why = QObject::tr("the import was cancelled");
                return false;
            }
            if (got == Got::Failed) {
                failed(why, reason);
                return false;
            }
            // What is left of a table before, unread.
            if (!started && kind != wire::Table)
                continue;
            wire::PayloadReader in(payload, size);
            switch (kind) {
            case wire::Table:
                if (started) {
                    failed(why, ParadoxReader::Private::garbled());
                    return false;
                }
                started = true;
                break;
            case wire::Failure: *why = in.rest(); return false;
            case wire::Header: {
                fields.clear();
                const int count = in.u16();
                for (int i = 0; i < count && in.ok(); ++i) {
                    SourceField f;
                    f.type = in.u8();
                    f.length = in.u16();
                    const int nameLength = in.u8();
                    const char* name = in.bytes(nameLength);
                    f.name = name ? QString::fromLatin1(name, nameLength) : QString();
                    fields << f;
                }
                keys = in.u16();
                headerRows = in.u32();
                blockRows = in.u32();
                if (!in.ok()) {
                    reader->stop();
                    failed(why, ParadoxReader::Private::garbled());
                    return false;
                }
                header = true;
                layoutMatches = computeLayoutDifference().isEmpty();
                offsets.clear();
                blobFields.clear();
                recordSize = 0;
                for (int i = 0; i < fields.size(); ++i) {
                    offsets << recordSize;
                    recordSize += fields[i].length;
                    if (fields[i].type >= pxfMemoBLOb && fields[i].type <= pxfGraphic)
                        blobFields << i;
                }
                break;
            }
            case wire::DamagedBlock: {
                DamagedBlock b;
                b.number = int(in.u32());
                b.capacity = int(in.u32());
                b.why = in.rest();
                damaged << b;
                break;
            }
            case wire::Note: notes << in.rest(); break;
            case wire::LibraryNote: notes << QObject::tr("reading it reported: %1").arg(in.rest().left(200)); break;
            case wire::Memo:
                memoState = wire::MemoState(in.u8());
                memoWhy = in.rest();
                if (!header) {
                    reader->stop();
                    failed(why, ParadoxReader::Private::garbled());
                    return false;
                }
                // The rows follow, or the end of a probe.
                rowsFollow = true;
                return true;
            case wire::Working: break;
            default:
                reader->stop();
                failed(why, ParadoxReader::Private::garbled());
                return false;
            }
        }
    }

    QString computeLayoutDifference() const
    {
        const QList<SourceField>& have = fields;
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
        if (keys != def.primary.fields.size())
            return QObject::tr("its key has %1 fields where Rotawell's has %2").arg(keys).arg(def.primary.fields.size());
        return {};
    }

    void refuse(DecodedRow& row, RowRefusal why, const QString& text)
    {
        if (row.refusal != RowRefusal::None)
            return;
        row.refusal = why;
        row.refusalText = text;
    }

    // A memo or picture: from the row when all of it is kept there, else as the reader
    // read it from the .MB file.
    QVariant blob(int field, const char* data, int length, wire::BlobState state, const QByteArray& fromFile,
                  DecodedRow& row)
    {
        const int leader = length - 10;
        const qint64 size = le32(data + leader + 4);
        if (size == 0)
            return {};
        QByteArray bytes;
        switch (state) {
        case wire::BlobState::Empty:
            if (size > leader)
                return {};
            bytes = QByteArray(data, size);
            break;
        case wire::BlobState::Whole: bytes = fromFile; break;
        case wire::BlobState::Damaged: row.emptied.append({field, EmptiedField::MemoFileDamaged}); return {};
        case wire::BlobState::NoMemoFile:
            row.emptied.append({field, memoState == wire::MemoState::Missing ? EmptiedField::MemoFileMissing
                                                                             : EmptiedField::MemoFileDamaged});
            return {};
        case wire::BlobState::ForeignFile: row.emptied.append({field, EmptiedField::MemoFileForeign}); return {};
        }
        if (def.fields[field].type == FieldType::Graphic) {
            if (auto stored = storedPicture(bytes))
                return *stored;
            row.emptied.append({field, EmptiedField::NotABitmap});
            return {};
        }
        // A memo may end in the terminating zero its writer kept.
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        if (bytes.isEmpty())
            return {};
        if (!std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return isMemoByte(uchar(c)); })) {
            row.emptied.append({field, EmptiedField::NotText});
            return {};
        }
        return decode(bytes.constData(), bytes.size(), page);
    }

    QVariant value(int field, const char* record, DecodedRow& row, wire::BlobState state, const QByteArray& fromFile)
    {
        const FieldDef& f = def.fields[field];
        const char* data = record + offsets[field];
        const int length = fields[field].length;
        if (f.type == FieldType::Memo || f.type == FieldType::Graphic)
            return blob(field, data, length, state, fromFile, row);
        if (isEmptyField(data, length))
            return {};
        switch (f.type) {
        case FieldType::Alpha: {
            const qsizetype n = qsizetype(::strnlen(data, size_t(length)));
            if (!std::all_of(data, data + n, [this](char c) { return isTextByte(uchar(c), page); }))
                refuse(row, RowRefusal::ImpossibleValue,
                       QObject::tr("%1 holds characters outside the table's character set").arg(f.name));
            return n == 0 ? QVariant() : QVariant(decode(data, n, page));
        }
        case FieldType::Number:
        case FieldType::Money: {
            const double d = paradoxDouble(data);
            if (!std::isfinite(d)) {
                refuse(row, RowRefusal::ImpossibleValue, QObject::tr("%1 holds no number").arg(f.name));
                return {};
            }
            return d;
        }
        case FieldType::LongInt: return qint64(paradoxInt32(data));
        case FieldType::AutoInc: {
            const qint32 n = paradoxInt32(data);
            if (n < 1)
                refuse(row, RowRefusal::KeyOutOfRange, QObject::tr("%1 is out of range (%2)").arg(f.name).arg(n));
            return qint64(n);
        }
        case FieldType::Logical: {
            const uchar c = uchar(data[0]);
            if (c != 0x80 && c != 0x81) {
                refuse(row, RowRefusal::ImpossibleValue, QObject::tr("%1 holds neither true nor false").arg(f.name));
                return {};
            }
            return c == 0x81;
        }
        case FieldType::Date: {
            // Day 1 is 1 January of the year 1.
            const qint32 days = paradoxInt32(data);
            const QDate date = days >= 1 && days <= 3652059 ? QDate::fromJulianDay(qint64(days) + 1721425) : QDate();
            if (!date.isValid()) {
                row.emptied.append({field, EmptiedField::OutOfRange});
                return {};
            }
            return date;
        }
        case FieldType::Time: {
            const qint32 ms = paradoxInt32(data);
            if (ms < 0 || ms >= 86400000) {
                row.emptied.append({field, EmptiedField::OutOfRange});
                return {};
            }
            return QTime::fromMSecsSinceStartOfDay(ms);
        }
        case FieldType::Memo:
        case FieldType::Graphic: break;
        }
        return {};
    }

    bool decodeRow(const char* payload, qsizetype size, DecodedRow& row)
    {
        wire::PayloadReader in(payload, size);
        row.number = in.u32();
        const char* record = in.bytes(recordSize);
        blobs.resize(blobFields.size());
        for (auto& [state, bytes] : blobs) {
            state = wire::BlobState(in.u8());
            bytes.clear();
            if (state == wire::BlobState::Whole) {
                const quint32 n = in.u32();
                if (const char* b = in.bytes(n))
                    bytes = QByteArray(b, n);
            }
        }
        if (!in.ok() || !record || !in.atEnd())
            return false;
        row.values.clear();
        row.emptied.clear();
        row.refusal = RowRefusal::None;
        row.refusalText.clear();
        const int n = int(def.fields.size());
        row.values.reserve(n);
        static const QByteArray none;
        for (int i = 0, b = 0; i < n; ++i) {
            const bool isBlob = b < blobFields.size() && blobFields[b] == i;
            const auto state = isBlob ? blobs[b].first : wire::BlobState::Empty;
            row.values << Dataset::toStorage(value(i, record, row, state, isBlob ? blobs[b].second : none));
            if (isBlob)
                ++b;
        }
        if (isVisits) {
            const QVariantList& v = row.values;
            const QDate from = QDate::fromString(v[startDate].toString(), Qt::ISODate);
            const QDate to = QDate::fromString(v[endDate].toString(), Qt::ISODate);
            const QTime fromTime = QTime::fromString(v[startTime].toString(), Qt::ISODateWithMs);
            const QTime toTime = QTime::fromString(v[endTime].toString(), Qt::ISODateWithMs);
            if (!sched::periodRefusal(from, fromTime, to, toTime).isEmpty())
                refuse(row, RowRefusal::BadPeriod,
                       !from.isValid() || !to.isValid()
                           ? QObject::tr("it has no start date or no end date")
                           : QObject::tr("its end (%1) is not after its start (%2)")
                                 .arg(when(v[endDate], v[endTime]), when(v[startDate], v[startTime])));
        }
        return true;
    }
};

ParadoxTable::ParadoxTable(const TableDef& definition) : d(std::make_unique<Private>(definition)) {}

ParadoxTable::~ParadoxTable() = default;

bool ParadoxTable::take(ParadoxReader& reader, QString* why)
{
    d->reader = reader.d.get();
    d->rowsFollow = false;
    return d->readHead(why);
}

qint64 ParadoxTable::rowCount() const { return d->blockRows; }

QList<SourceField> ParadoxTable::fields() const { return d->fields; }

int ParadoxTable::keyFieldCount() const { return d->keys; }

QString ParadoxTable::layoutDifference() const { return d->computeLayoutDifference(); }

protocol::MemoState ParadoxTable::memoState() const { return d->memoState; }

QString ParadoxTable::memoReason() const { return d->memoWhy; }

QStringList ParadoxTable::notes() const { return d->notes; }

QList<DamagedBlock> ParadoxTable::damagedBlocks() const { return d->damaged; }

ParadoxTable::Next ParadoxTable::next(DecodedRow& row, QString* why)
{
    // Fields are read as the definition has them, so only a table of its layout is read.
    if (!d->rowsFollow || !d->layoutMatches)
        return Next::End;
    char kind = 0;
    const char* payload = nullptr;
    qsizetype size = 0;
    for (;;) {
        QString reason;
        switch (d->reader->nextMessage(&kind, &payload, &size, &reason)) {
        case Private::Got::Cancelled: d->rowsFollow = false; return Next::Cancelled;
        case Private::Got::Failed: d->rowsFollow = false; d->failed(why, reason); return Next::Failed;
        case Private::Got::Message: break;
        }
        switch (kind) {
        case wire::Row:
            if (!d->decodeRow(payload, size, row)) {
                d->rowsFollow = false;
                d->reader->stop();
                d->failed(why, ParadoxReader::Private::garbled());
                return Next::Failed;
            }
            return Next::Row;
        case wire::Working: continue;
        case wire::End: d->rowsFollow = false; return Next::End;
        case wire::Failure:
            d->rowsFollow = false;
            *why = wire::PayloadReader(payload, size).rest();
            return Next::Failed;
        default:
            d->rowsFollow = false;
            d->reader->stop();
            d->failed(why, ParadoxReader::Private::garbled());
            return Next::Failed;
        }
    }
}

} // namespace rw::paradox
