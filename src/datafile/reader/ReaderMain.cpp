// rotawell-paradox-reader: reads Paradox tables for the import, in a process of its own,
// so that a file that would make the reading hang or crash costs the importer nothing
// but the table (it stops this process after a time limit and reports the file as
// unreadable). Usage: rotawell-paradox-reader --probe|--rows (<table.DB> <table.MB>)...
// with an empty argument for a table that has no .MB file.
//
// Our own code reads the files (ParadoxFile); pxlib reads the header too, as a second
// opinion: a header the two read differently is damaged. What pxlib complains of goes to
// the importer's report. The rows go out as the file holds them; the importer decodes
// and checks every value.
#include "datafile/core/ReaderProtocol.h"
#include "datafile/reader/ParadoxFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern "C" {
#include <paradox.h>
}

using namespace rw::paradox;
namespace wire = rw::paradox::protocol;

namespace {

QString tr(const char* text) { return QCoreApplication::translate("ParadoxReader", text); }

// The messages, gathered and written out in large pieces.
class Output
{
public:
    void begin(wire::Kind kind)
    {
        m_start = m_buffer.size();
        m_buffer.append(char(kind));
        wire::putU32(m_buffer, 0);
    }
    QByteArray& payload() { return m_buffer; }
    void end()
    {
        qToLittleEndian(quint32(m_buffer.size() - m_start - 5), m_buffer.data() + m_start + 1);
        if (m_buffer.size() >= (1 << 20))
            flush();
    }
    void send(wire::Kind kind, const QByteArray& payload)
    {
        begin(kind);
        m_buffer.append(payload);
        end();
    }
    void sendText(wire::Kind kind, const QString& text) { send(kind, text.toUtf8()); }
    void flush()
    {
        qsizetype done = 0;
        while (done < m_buffer.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, m_buffer.constData() + done, size_t(m_buffer.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                std::_Exit(1); // the importer has gone
            done += n;
        }
        m_buffer.truncate(0); // keeps its room for the next piece
    }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0;
};

struct LibraryOpinion
{
    QStringList complaints;
};

void libraryComplaint(pxdoc_t*, int, const char* message, void* data)
{
    static_cast<LibraryOpinion*>(data)->complaints << QString::fromUtf8(message).trimmed();
}

// What pxlib prints on the standard error while it reads (it complains there of some
// things its error handler never hears), kept for the report.
class CapturedErrors
{
public:
    CapturedErrors()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = ::dup(STDERR_FILENO);
        if (m_file && m_saved >= 0)
            ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~CapturedErrors() { release(); }
    QStringList lines()
    {
        release();
        QStringList out;
        if (!m_file)
            return out;
        std::rewind(m_file);
        char line[512];
        while (out.size() < 20 && std::fgets(line, sizeof line, m_file))
            if (const QString text = QString::fromLocal8Bit(line).trimmed(); !text.isEmpty())
                out << text;
        std::fclose(m_file);
        m_file = nullptr;
        return out;
    }

private:
    void release()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    FILE* m_file = nullptr;
    int m_saved = -1;
};

// pxlib's reading of the header beside ours: empty when they agree.
QString libraryDisagrees(const TableFile& table, LibraryOpinion& opinion)
{
    const int fd = ::dup(table.descriptor());
    FILE* stream = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!stream) {
        if (fd >= 0)
            ::close(fd);
        return tr("it cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    CapturedErrors printed;
    pxdoc_t* doc = PX_new3(&libraryComplaint, nullptr, nullptr, nullptr, &opinion);
    QString problem;
    if (!doc || PX_open_fp(doc, stream) < 0) {
        problem = tr("it is not a Paradox table that can be read (%1)")
                      .arg(opinion.complaints.isEmpty() ? QString() : opinion.complaints.last());
    } else {
        const FileHeader& h = table.header();
        const pxhead_t* px = doc->px_head;
        bool same = px->px_numfields == h.fields.size() && px->px_recordsize == h.recordSize &&
                    px->px_headersize == h.headerSize && int(px->px_fileblocks) == h.fileBlocks &&
                    px->px_numrecords == h.headerRows && px->px_primarykeyfields == h.keyFields;
        for (int i = 0; same && i < h.fields.size(); ++i) {
            const pxfield_t& f = px->px_fields[i];
            same = quint8(f.px_ftype) == h.fields[i].type && f.px_flen == h.fields[i].length && f.px_fname &&
                   h.fields[i].name == QByteArray(f.px_fname);
        }
        if (!same)
            problem = tr("its header is damaged");
    }
    if (doc)
        PX_delete(doc);
    // pxlib leaves the stream it was handed to its owner.
    std::fclose(stream);
    opinion.complaints << printed.lines();
    return problem;
}

// One table's messages, ending in End or Failure.
void readTable(Output& out, bool rows, const QString& dbPath, const QString& mbPath)
{
    auto fail = [&out](const QString& why) {
        out.sendText(wire::Failure, why);
        out.flush();
    };
    TableFile table;
    QString why;
    if (!table.open(dbPath, &why))
        return fail(why);
    LibraryOpinion opinion;
    const QString disagreement = libraryDisagrees(table, opinion);
    for (const QString& complaint : std::as_const(opinion.complaints))
        out.sendText(wire::LibraryNote, complaint);
    if (!disagreement.isEmpty())
        return fail(disagreement);

    const FileHeader& h = table.header();
    {
        out.begin(wire::Header);
        QByteArray& p = out.payload();
        wire::putU16(p, quint16(h.fields.size()));
        for (const FileField& f : h.fields) {
            wire::putU8(p, f.type);
            wire::putU16(p, quint16(f.length));
            wire::putU8(p, quint8(f.name.size()));
            p.append(f.name);
        }
        wire::putU16(p, quint16(h.keyFields));
        wire::putU32(p, quint32(h.headerRows));
        wire::putU32(p, quint32(table.blockRows()));
        out.end();
    }
    for (const DataBlock& b : table.blocks()) {
        if (b.damage.isEmpty())
            continue;
        out.begin(wire::DamagedBlock);
        wire::putU32(out.payload(), quint32(b.number));
        wire::putU32(out.payload(), quint32(b.capacity));
        out.payload().append(b.damage.toUtf8());
        out.end();
    }
    if (h.headerRows != table.blockRows())
        out.sendText(wire::Note, tr("its header counts %1 rows where its blocks hold %2; the rows its blocks hold were read")
                                     .arg(h.headerRows)
                                     .arg(table.blockRows()));

    // Where the memo and picture fields are in a record.
    struct BlobField
    {
        int offset, length;
        bool memo;
    };
    QList<BlobField> blobFields;
    for (int i = 0, offset = 0; i < h.fields.size(); offset += h.fields[i].length, ++i)
        if (isBlobType(h.fields[i].type))
            blobFields.append({offset, h.fields[i].length, h.fields[i].type == 0x0C});

    QElapsedTimer sinceSent;
    sinceSent.start();
    auto stillWorking = [&](qint64 done) {
        if (sinceSent.elapsed() < 250)
            return;
        out.begin(wire::Working);
        wire::putU32(out.payload(), quint32(done));
        out.end();
        out.flush();
        sinceSent.restart();
    };
    // Each row of the undamaged blocks in chain order; false when the file could not give them.
    QByteArray blockRows;
    auto forEachRow = [&](const auto& act) {
        qint64 number = 0;
        for (const DataBlock& b : table.blocks()) {
            if (!b.damage.isEmpty() || b.rows == 0)
                continue;
            if (!table.readBlock(b, &blockRows))
                return false;
            for (int r = 0; r < b.rows; ++r) {
                act(++number, blockRows.constData() + qsizetype(r) * h.recordSize);
                if ((number & 255) == 0)
                    stillWorking(number);
            }
        }
        return true;
    };

    // Whether the .MB file is there and is this table's: every memo it holds for a row
    // starts with what the row keeps of it. A file none of whose memos does is another
    // table's, and is not read at all.
    wire::MemoState memoState = wire::MemoState::NotNeeded;
    QString memoWhy;
    MemoFile memos;
    if (!blobFields.isEmpty()) {
        bool needed = false;
        qint64 matching = 0, mismatching = 0;
        const bool canOpen = !mbPath.isEmpty() && memos.open(mbPath, &memoWhy);
        QByteArray start;
        const bool readable = forEachRow([&](qint64, const char* record) {
            for (const BlobField& f : std::as_const(blobFields)) {
                const char* field = record + f.offset;
                const qint64 size = qFromLittleEndian<quint32>(field + f.length - 6);
                if (size <= f.length - 10)
                    continue;
                needed = true;
                if (!canOpen || !f.memo)
                    continue;
                const MemoFile::Blob b = memos.read(field, f.length, true, &start, true);
                if (b == MemoFile::Blob::Whole)
                    ++matching;
                else if (b == MemoFile::Blob::Mismatch)
                    ++mismatching;
            }
        });
        if (!readable)
            return fail(tr("the file is cut short"));
        if (!needed)
            memoState = wire::MemoState::NotNeeded;
        else if (mbPath.isEmpty())
            memoState = wire::MemoState::Missing;
        else if (!canOpen)
            memoState = wire::MemoState::Unreadable;
        else if (mismatching > 0 && matching == 0)
            memoState = wire::MemoState::Foreign;
        else
            memoState = wire::MemoState::Readable;
    }
    {
        out.begin(wire::Memo);
        wire::putU8(out.payload(), quint8(memoState));
        out.payload().append(memoWhy.toUtf8());
        out.end();
    }

    if (rows) {
        QByteArray blob;
        const bool readable = forEachRow([&](qint64 number, const char* record) {
            out.begin(wire::Row);
            QByteArray& p = out.payload();
            wire::putU32(p, quint32(number));
            p.append(record, h.recordSize);
            for (const BlobField& f : std::as_const(blobFields)) {
                const char* field = record + f.offset;
                const qint64 size = qFromLittleEndian<quint32>(field + f.length - 6);
                if (size <= f.length - 10) {
                    wire::putU8(p, quint8(wire::BlobState::Empty));
                    continue;
                }
                switch (memoState) {
                case wire::MemoState::Missing:
                case wire::MemoState::Unreadable: wire::putU8(p, quint8(wire::BlobState::NoMemoFile)); continue;
                case wire::MemoState::Foreign: wire::putU8(p, quint8(wire::BlobState::ForeignFile)); continue;
                case wire::MemoState::NotNeeded:
                case wire::MemoState::Readable: break;
                }
                if (memos.read(field, f.length, f.memo, &blob) != MemoFile::Blob::Whole) {
                    wire::putU8(p, quint8(wire::BlobState::Damaged));
                    continue;
                }
                wire::putU8(p, quint8(wire::BlobState::Whole));
                wire::putU32(p, quint32(blob.size()));
                p.append(blob);
            }
            out.end();
        });
        if (!readable)
            return fail(tr("the file is cut short"));
    }
    out.send(wire::End, {});
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    const bool probe = argc >= 2 && std::strcmp(argv[1], wire::kProbe) == 0;
    const bool rows = argc >= 2 && std::strcmp(argv[1], wire::kRows) == 0;
    if ((!probe && !rows) || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s --probe|--rows (<table.DB> <table.MB>)...\n", argv[0]);
        return 2;
    }
    Output out;
    for (int i = 2, table = 0; i + 1 < argc; i += 2, ++table) {
        out.begin(wire::Table);
        wire::putU16(out.payload(), quint16(table));
        out.end();
        readTable(out, rows, QFile::decodeName(argv[i]), QFile::decodeName(argv[i + 1]));
    }
    out.flush();
    return 0;
}
