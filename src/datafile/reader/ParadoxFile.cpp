#include "datafile/reader/ParadoxFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rw::paradox {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("ParadoxFile", text); }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
qint16 les16(const char* p) { return qFromLittleEndian<qint16>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }

// Field types and the lengths fixed by their type (0: any length the header gives).
struct TypeRule
{
    quint8 type;
    int length;
};
constexpr TypeRule kTypes[] = {
    {0x01, 0},  // alpha
    {0x02, 4},  // date
    {0x03, 2},  // short integer
    {0x04, 4},  // long integer
    {0x05, 8},  // money
    {0x06, 8},  // number
    {0x09, 1},  // logical
    {0x0C, 0},  // memo
    {0x0D, 0},  // binary
    {0x0E, 0},  // formatted memo
    {0x0F, 0},  // OLE
    {0x10, 0},  // graphic
    {0x14, 4},  // time
    {0x15, 8},  // timestamp
    {0x16, 4},  // auto-increment
    {0x17, 17}, // BCD: the header gives its decimals, the record always 17 bytes
    {0x18, 0},  // bytes
};

const TypeRule* typeRule(quint8 type)
{
    for (const TypeRule& r : kTypes)
        if (r.type == type)
            return &r;
    return nullptr;
}

constexpr quint32 kEncryptionElsewhere = 0xFF00FF00u;
constexpr qint64 kMemoBlock = 4096;
// A suballocated block: a 12-byte head and 64 pointers of 5 bytes before its memos.
constexpr int kSubHead = 12;
constexpr int kSubPointers = 64;
// The longest memo a .MB file can hold: 65,535 blocks of 4 KB.
constexpr qint64 kLongestBlob = 65535 * kMemoBlock;

QString damagedHeader() { return tr("its header is damaged"); }
QString cutShort() { return tr("the file is cut short"); }

// The header as the first bytes of the file give it, checked.
QString parseHeader(const QByteArray& head, qint64 fileSize, FileHeader* h)
{
    if (fileSize < 0x58 || head.size() < 0x58)
        return cutShort();
    const char* p = head.constData();
    h->recordSize = le16(p);
    h->headerSize = le16(p + 2);
    h->fileType = quint8(p[4]);
    const int sizeCode = quint8(p[5]);
    h->headerRows = qint32(le32(p + 6));
    h->fileBlocks = le16(p + 0x0C);
    h->firstBlock = le16(p + 0x0E);
    const int fieldCount = les16(p + 0x21);
    h->keyFields = les16(p + 0x23);
    h->versionId = quint8(p[0x39]);
    // Data tables only: with a key (0) or without (2); index files are not tables.
    if (h->fileType != 0 && h->fileType != 2)
        return tr("it is not a Paradox table");
    if (h->versionId < 3 || h->versionId > 12 || sizeCode < 1 || sizeCode > 32 || h->recordSize < 1 ||
        fieldCount < 1 || fieldCount > 255 || h->keyFields < 0 || h->keyFields > fieldCount || h->headerRows < 0)
        return damagedHeader();
    h->blockSize = sizeCode * 0x400;
    // Tables of Paradox 4 and later have a second part of the header; the password's mark
    // in the first part then says the key is in the second. Older tables have no second
    // part, so there the mark means nothing whole.
    const bool secondPart = h->versionId >= 5;
    quint32 encryption = le32(p + 0x25);
    if (encryption == kEncryptionElsewhere) {
        if (!secondPart)
            return damagedHeader();
        if (head.size() < 0x78)
            return cutShort();
        encryption = le32(p + 0x5C);
    }
    if (encryption != 0)
        return tr("it is protected with a password; remove the password in Paradox and import it again");

    // The field descriptions, the name pointers and the table's name, then the field names.
    const qint64 fieldsAt = secondPart ? 0x78 : 0x58;
    const qint64 tableNameLength = h->versionId >= 12 ? 261 : 79;
    qint64 at = fieldsAt + 2 * qint64(fieldCount) + 4 + 4 * qint64(fieldCount) + tableNameLength;
    if (head.size() < fieldsAt + 2 * fieldCount)
        return cutShort();
    qint64 sum = 0;
    h->fields.clear();
    for (int i = 0; i < fieldCount; ++i) {
        FileField f;
        f.type = quint8(p[fieldsAt + 2 * i]);
        f.length = quint8(p[fieldsAt + 2 * i + 1]);
        const TypeRule* rule = typeRule(f.type);
        if (!rule)
            return damagedHeader();
        if (rule->length != 0) {
            // A BCD field's size byte gives its decimals, at most 32.
            if (f.type == 0x17 ? f.length > 32 : f.length != rule->length)
                return damagedHeader();
            f.length = rule->length;
        }
        // A memo or picture field ends in the 10 bytes that point into the .MB file; a
        // memo keeps at least its first character in the row.
        if (f.length < 1 || (isBlobType(f.type) && f.length < (f.type == 0x0C ? 11 : 10)))
            return damagedHeader();
        sum += f.length;
        h->fields << f;
    }
    for (FileField& f : h->fields) {
        const qint64 end = head.indexOf('\0', at);
        if (end < 0)
            return fileSize <= head.size() ? cutShort() : damagedHeader();
        f.name = head.mid(at, end - at);
        if (f.name.isEmpty() || f.name.size() > 255)
            return damagedHeader();
        at = end + 1;
    }
    if (sum != h->recordSize)
        return tr("its header does not fit its rows");
    // The rows start where the header says it ends; a header that says it is shorter
    // than its own fields would have header bytes read as rows.
    if (h->headerSize < at)
        return tr("its header is damaged (it says it is %1 bytes long, but its field names alone reach byte %2)")
            .arg(h->headerSize)
            .arg(at);
    if (h->capacity() < 1)
        return tr("its header does not fit its rows");
    if (qint64(h->headerSize) + qint64(h->fileBlocks) * h->blockSize > fileSize)
        return cutShort();
    if (h->firstBlock > h->fileBlocks)
        return damagedHeader();
    return {};
}

} // namespace

bool isBlobType(quint8 type) { return type >= 0x0C && type <= 0x10; }

// Reads size bytes at offset, however few each read returns; false at the end of the
// file or on an error (errno says which).
bool readWholly(int fd, qint64 offset, char* into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, into + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool openForReading(const QString& path, int* fd, qint64* size, QString* why)
{
    *fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (*fd < 0) {
        *why = tr("it cannot be read (%1)").arg(systemError(errno));
        return false;
    }
    struct stat st = {};
    if (::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(*fd);
        *fd = -1;
        *why = tr("it is not a file that can be read");
        return false;
    }
    // Another program writing to the table holds a write lock on it (a POSIX or
    // open-file-description lock).
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(*fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
        ::close(*fd);
        *fd = -1;
        *why = tr("another program is writing to it; close that program and try again");
        return false;
    }
    *size = st.st_size;
    return true;
}

TableFile::~TableFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TableFile::readAt(qint64 offset, char* into, qint64 size)
{
    return readWholly(m_fd, offset, into, size);
}

bool TableFile::open(const QString& path, QString* why)
{
    if (!openForReading(path, &m_fd, &m_size, why))
        return false;
    QByteArray head(int(std::min<qint64>(m_size, 0x10000)), Qt::Uninitialized);
    if (!readAt(0, head.data(), head.size())) {
        *why = tr("it cannot be read (%1)").arg(systemError(errno ? errno : EIO));
        return false;
    }
    if (const QString problem = parseHeader(head, m_size, &m_header); !problem.isEmpty()) {
        *why = problem;
        return false;
    }

    // The blocks in the order their chain gives, each at most once: a chain that comes
    // back to a block it has passed, or leads beyond the file, is damage.
    const FileHeader& h = m_header;
    QList<bool> seen(h.fileBlocks + 1, false);
    m_blocks.clear();
    for (int number = h.firstBlock; number != 0;) {
        if (number < 0 || number > h.fileBlocks) {
            *why = tr("its chain of blocks leads beyond the end of the file: the file is damaged");
            return false;
        }
        if (seen[number]) {
            *why = tr("its chain of blocks runs in a loop: the file is damaged");
            return false;
        }
        seen[number] = true;
        const qint64 at = h.headerSize + qint64(number - 1) * h.blockSize;
        char head6[6];
        if (!readAt(at, head6, 6)) {
            *why = cutShort();
            return false;
        }
        DataBlock b;
        b.number = number;
        b.rowsAt = at + 6;
        b.capacity = h.capacity();
        // The block's size field counts the bytes after its first row.
        const int added = les16(head6 + 4);
        if (added < -h.recordSize || (added + h.recordSize) % h.recordSize != 0)
            b.damage = tr("block %1 does not say how many rows it holds").arg(number);
        else if (added / h.recordSize + 1 > b.capacity)
            b.damage = tr("block %1 claims %2 rows where it can hold %3").arg(number).arg(added / h.recordSize + 1).arg(b.capacity);
        else
            b.rows = added / h.recordSize + 1;
        m_blocks << b;
        number = le16(head6);
    }
    return true;
}

qint64 TableFile::blockRows() const
{
    qint64 n = 0;
    for (const DataBlock& b : m_blocks)
        n += b.rows;
    return n;
}

bool TableFile::readBlock(const DataBlock& block, QByteArray* rows)
{
    rows->resize(qsizetype(block.rows) * m_header.recordSize);
    return readAt(block.rowsAt, rows->data(), rows->size());
}

MemoFile::~MemoFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MemoFile::readAt(qint64 offset, char* into, qint64 size)
{
    if (offset < 0 || size < 0 || offset + size > m_size)
        return false;
    return readWholly(m_fd, offset, into, size);
}

bool MemoFile::open(const QString& path, QString* why)
{
    if (!openForReading(path, &m_fd, &m_size, why))
        return false;
    // Its first 4 KB block is its header, of kind 0.
    char kind = 1;
    if (m_size < kMemoBlock || !readAt(0, &kind, 1)) {
        *why = cutShort();
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    if (kind != 0) {
        *why = tr("it is not a Paradox memo file");
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

MemoFile::Blob MemoFile::read(const char* field, int length, bool memo, QByteArray* out, bool startOnly)
{
    out->clear();
    const int leader = length - 10;
    const quint32 pointer = le32(field + leader);
    const qint64 size = le32(field + leader + 4);
    if (size == 0 || size <= leader)
        return Blob::InRow;
    const qint64 at = pointer & 0xffffff00u;
    const int index = int(pointer & 0xffu);
    if (m_fd < 0 || size > kLongestBlob || at < kMemoBlock || at % kMemoBlock != 0 || at >= m_size)
        return Blob::Damaged;
    char head[kSubHead];
    if (!readAt(at, head, 3))
        return Blob::Damaged;
    const int blocks = le16(head + 1);
    qint64 dataAt = 0;
    if (head[0] == 2) {
        // One memo in a block of its own: its length, its modification number, its bytes.
        if (index != 0xff || !readAt(at, head, 9) || le32(head + 3) != size || blocks < 1 ||
            9 + size > qint64(blocks) * kMemoBlock)
            return Blob::Damaged;
        dataAt = at + 9;
    } else if (head[0] == 3) {
        // Up to 64 short memos in one block, each found through a pointer at its head.
        char entry[5];
        if (index >= kSubPointers || blocks != 1 || !readAt(at + kSubHead + 5 * index, entry, 5))
            return Blob::Damaged;
        const int offset16 = quint8(entry[0]), length16 = quint8(entry[1]), remainder = quint8(entry[4]);
        if (offset16 * 16 < kSubHead + 5 * kSubPointers || remainder < 1 || remainder > 16 || length16 < 1 ||
            size != qint64(length16 - 1) * 16 + remainder || offset16 * 16 + size > kMemoBlock)
            return Blob::Damaged;
        dataAt = at + offset16 * 16;
    } else {
        return Blob::Damaged;
    }
    if (dataAt + size > m_size)
        return Blob::Damaged;
    out->resize(startOnly && memo ? std::min<qint64>(size, leader) : size);
    if (!readAt(dataAt, out->data(), out->size())) {
        out->clear();
        return Blob::Damaged;
    }
    // A memo's row keeps a copy of its first characters.
    if (memo && leader > 0 && std::memcmp(out->constData(), field, size_t(leader)) != 0)
        return Blob::Mismatch;
    return Blob::Whole;
}

} // namespace rw::paradox
