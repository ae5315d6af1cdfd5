#pragma once
// What the Paradox reader process (rotawell-paradox-reader) says to the importer on its
// standard output: a stream of messages, each a kind byte, a 32-bit little-endian length
// and that many bytes. The reader reads the files; the importer decodes and checks every
// value itself, so nothing the files hold is trusted on the reader's word.
#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace rw::paradox::protocol {

// The reader's name; it stands beside the program, or in the program's own library
// folder when installed. It is given its mode, then for each table the .DB file and the
// .MB file (an empty argument when there is none), and reads the tables in that order.
inline constexpr char kReaderName[] = "rotawell-paradox-reader";
// Its modes: each table's layout and memo file only, or every row as well.
inline constexpr char kProbe[] = "--probe";
inline constexpr char kRows[] = "--rows";

enum Kind : char {
    // The messages of the next table follow, up to its End or Failure: u16 its place in
    // the list the reader was given.
    Table = 'T',
    // The fields (u16 count, then per field u8 type, u16 length, u8 name length and the
    // name), u16 key fields, u32 the rows the header counts, u32 the rows the blocks hold.
    Header = 'H',
    // The memo file: u8 MemoState, then a sentence (UTF-8) saying why when it is not read.
    Memo = 'M',
    // Something the importer reports beside the rows: a sentence (UTF-8).
    Note = 'N',
    // What pxlib complained of, through its error handler or on the standard error: a
    // line (UTF-8).
    LibraryNote = 'L',
    // A data block whose rows are not read: u32 block number, u32 rows it can hold, then a
    // sentence saying why.
    DamagedBlock = 'B',
    // A row: u32 its number in block order, the record's bytes, then for each memo or
    // graphic field in field order u8 BlobState and, for Whole, u32 length and the bytes.
    Row = 'R',
    // Still working (sent now and then while nothing else is): u32 rows looked at.
    Working = 'W',
    // The table cannot be read: a sentence (UTF-8) saying why. The next table follows.
    Failure = 'E',
    // Everything of the table was said.
    End = 'Z',
};

enum class MemoState : quint8 {
    NotNeeded = 0, // no memo or graphic field keeps anything in the .MB file
    Readable = 1,
    Missing = 2,   // the rows point into a .MB file that is not there
    Unreadable = 3,
    Foreign = 4,   // it holds other memos than the rows point to: another table's
};

enum class BlobState : quint8 {
    Empty = 0,       // nothing, or all of it in the row
    Whole = 1,       // read whole from the .MB file: the bytes follow
    Damaged = 2,     // the .MB file does not hold it whole
    NoMemoFile = 3,  // kept in a .MB file that is missing or cannot be read
    ForeignFile = 4, // kept in a .MB file that belongs to another table
};

inline void putU8(QByteArray& out, quint8 v) { out.append(char(v)); }
inline void putU16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A message as it goes on the wire.
inline QByteArray message(Kind kind, const QByteArray& payload)
{
    QByteArray out;
    out.reserve(5 + payload.size());
    out.append(char(kind));
    putU32(out, quint32(payload.size()));
    out.append(payload);
    return out;
}

// Reads the fields of a payload in order; a read beyond its end marks it bad and
// gives zeros, so that a short or garbled message is noticed, not followed.
class PayloadReader
{
public:
    PayloadReader(const char* data, qsizetype size) : m_data(data), m_size(size) {}
    quint8 u8() { return take(1) ? quint8(m_data[m_at - 1]) : 0; }
    quint16 u16() { return take(2) ? qFromLittleEndian<quint16>(m_data + m_at - 2) : 0; }
    quint32 u32() { return take(4) ? qFromLittleEndian<quint32>(m_data + m_at - 4) : 0; }
    // A pointer to the next n bytes, or null when there are not so many.
    const char* bytes(qsizetype n) { return take(n) ? m_data + m_at - n : nullptr; }
    QString rest() { return take(0) ? QString::fromUtf8(m_data + m_at, m_size - m_at) : QString(); }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_size; }

private:
    bool take(qsizetype n)
    {
        if (!m_ok || n < 0 || n > m_size - m_at) {
            m_ok = false;
            return false;
        }
        m_at += n;
        return true;
    }
    const char* m_data;
    qsizetype m_size;
    qsizetype m_at = 0;
    bool m_ok = true;
};

} // namespace rw::paradox::protocol
