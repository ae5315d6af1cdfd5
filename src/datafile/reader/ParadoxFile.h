#pragma once
// A Paradox table's files read by our own code, every number checked before it is
// followed: the .DB file's header and fields, its chain of data blocks and the rows each
// holds, and the memos and pictures its rows keep in the .MB file. A file that does not
// hold together is refused with the reason, in the agency's words; nothing here loops
// on, or reads beyond, what the file says.
#include "datafile/core/ReaderProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace rw::paradox {

struct FileField
{
    QByteArray name;
    quint8 type = 0; // as the header gives it (1 alpha, 2 date, ... 0x0C memo, 0x10 graphic)
    int length = 0;  // bytes in the record
};

// Whether a field keeps a part of its value in the .MB file.
bool isBlobType(quint8 type);

struct FileHeader
{
    int recordSize = 0;
    int headerSize = 0;
    int fileType = 0;
    int blockSize = 0; // bytes
    int versionId = 0;
    int keyFields = 0;
    qint64 headerRows = 0; // the rows the header counts
    int fileBlocks = 0;
    int firstBlock = 0;
    QList<FileField> fields;

    // The rows one data block can hold.
    int capacity() const { return (blockSize - 6) / recordSize; }
};

struct DataBlock
{
    int number = 0;
    qint64 rowsAt = 0;   // the file offset of its first row
    int rows = 0;        // the rows it holds
    int capacity = 0;    // the rows it can hold
    QString damage;      // why its rows are not read; empty when they are
};

// The .DB file, open for reading.
class TableFile
{
public:
    TableFile() = default;
    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    // Opens the file, reads its header and walks its blocks. False with why when it is
    // not a table that can be read.
    bool open(const QString& path, QString* why);
    int descriptor() const { return m_fd; }
    const FileHeader& header() const { return m_header; }
    // The blocks in chain order.
    const QList<DataBlock>& blocks() const { return m_blocks; }
    // The rows the blocks hold (damaged blocks left out).
    qint64 blockRows() const;

    // The rows of a block, one after the other; false when the file could not give them.
    bool readBlock(const DataBlock& block, QByteArray* rows);

private:
    bool readAt(qint64 offset, char* into, qint64 size);

    int m_fd = -1;
    qint64 m_size = 0;
    FileHeader m_header;
    QList<DataBlock> m_blocks;
};

// The .MB file beside it.
class MemoFile
{
public:
    MemoFile() = default;
    ~MemoFile();
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;

    bool open(const QString& path, QString* why);
    bool isOpen() const { return m_fd >= 0; }

    enum class Blob {
        InRow,    // empty, or all of it kept in the row
        Whole,    // read whole
        Damaged,  // the pointer, the block or the length does not hold together
        Mismatch, // a whole memo, but not the one whose start the row keeps
    };
    // The value of a memo or graphic field (its bytes in the record as given) into *out;
    // with startOnly, of a memo only as much as is needed to compare it with the row.
    Blob read(const char* field, int length, bool memo, QByteArray* out, bool startOnly = false);

private:
    bool readAt(qint64 offset, char* into, qint64 size);

    int m_fd = -1;
    qint64 m_size = 0;
};

// A read-only file that another program holds locked for writing is not read: its rows
// could be half written.
bool openForReading(const QString& path, int* fd, qint64* size, QString* why);

} // namespace rw::paradox
