/*
 * Streams a file through zstd in fixed-size chunks to make a compressed copy, and streams a
 * compressed file back out to a plain one. compressFile first makes the target as an empty
 * owner-only file. It then fills it with a single frame that carries a checksum and the pledged
 * source size, and syncs it to the disk; any throw before the end removes the target.
 * decompressFile feeds the decoder one chunk at a time and checks the first 16 bytes it writes
 * against the SQLite header as they arrive. It then drains what the last frame still holds. It
 * returns a reason for damaged or non-database contents, and throws DbError when reading or
 * writing fails. isCompressedFile reads only the 4-byte frame magic.
 */
#include "datafile/core/CompressedFile.h"

#include "database/DbError.h"
#include "database/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <unistd.h>
#include <vector>
#include <zstd.h>

namespace rw {

namespace {
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// A data file and a backup compress several-fold at the default level, and a day's
// backup stays a matter of seconds at a million visits.
constexpr int kLevel = 3;
// Every SQLite database begins with these 16 bytes.
const QByteArray kDatabaseHeader("SQLite format 3\0", 16);

// Holds a compression context for one call, so that every throw below frees it; p is null when
// zstd could not allocate one, and callers check for that.
struct CContext
{
    ZSTD_CCtx* p = ZSTD_createCCtx();
    ~CContext() { ZSTD_freeCCtx(p); }
};
struct DContext
{
    ZSTD_DCtx* p = ZSTD_createDCtx();
    ~DContext() { ZSTD_freeDCtx(p); }
};

// A short write counts as a failure, just like an error return.
bool writeAll(QFile& out, const char* data, size_t size)
{
    return out.write(data, qint64(size)) == qint64(size);
}
} // namespace

bool isCompressedFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    // The magic is stored little-endian. The top byte is widened to uint before its shift by 24,
    // so it cannot move into the sign bit of an int.
    return head.size() == 4 && (uchar(head[0]) | uchar(head[1]) << 8 | uchar(head[2]) << 16 | uint(uchar(head[3])) << 24) == ZSTD_MAGICNUMBER;
}

void compressFile(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("%1 could not be read: %2").arg(shown(from), in.errorString()));
    if (QFileInfo::exists(to))
        throw DbError(QStringLiteral("%1 already exists").arg(shown(to)));
    // Making the empty file first gives it owner-only permissions before any data goes in. Opening
    // it again with Truncate keeps those permissions.
    if (!writePrivateFile(to, {}))
        throw DbError(QStringLiteral("%1 could not be written").arg(shown(to)));
    // From here on, any throw removes the partial target; the guard is dismissed only after flush
    // and fsync succeed.
    auto removeTarget = qScopeGuard([&] { QFile::remove(to); });
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("%1 could not be written: %2").arg(shown(to), out.errorString()));

    CContext cc;
    if (!cc.p)
        throw DbError(QStringLiteral("%1 could not be written: no memory to compress").arg(shown(to)));
    ZSTD_CCtx_setParameter(cc.p, ZSTD_c_compressionLevel, kLevel);
    // A damaged backup is found when it is read, not when what it held is used.
    ZSTD_CCtx_setParameter(cc.p, ZSTD_c_checksumFlag, 1);
    // The size is recorded in the frame header. If the source's length changes while it is read,
    // compressStream2 reports an error and the write fails.
    ZSTD_CCtx_setPledgedSrcSize(cc.p, static_cast<unsigned long long>(in.size()));

    std::vector<char> inBuf(ZSTD_CStreamInSize());
    std::vector<char> outBuf(ZSTD_CStreamOutSize());
    auto fail = [&](const QString& why) { return DbError(QStringLiteral("%1 could not be written: %2").arg(shown(to), why)); };
    for (;;) {
        const qint64 got = in.read(inBuf.data(), qint64(inBuf.size()));
        if (got < 0)
            throw DbError(QStringLiteral("%1 could not be read: %2").arg(shown(from), in.errorString()));
        // A read of 0 bytes is the end of input; the same pass then calls with ZSTD_e_end on an
        // empty buffer to close the frame.
        const bool last = got == 0;
        ZSTD_inBuffer input{inBuf.data(), size_t(got), 0};
        size_t remaining = 0;
        do {
            ZSTD_outBuffer output{outBuf.data(), outBuf.size(), 0};
            remaining = ZSTD_compressStream2(cc.p, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
            if (ZSTD_isError(remaining))
                throw fail(QString::fromLatin1(ZSTD_getErrorName(remaining)));
            if (!writeAll(out, outBuf.data(), output.pos))
                throw fail(out.errorString());
        } while (last ? remaining != 0 : input.pos < input.size);
        if (last)
            break;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw fail(out.errorString());
    out.close();
    removeTarget.dismiss();
}

QString decompressFile(const QString& from, const QString& to, bool* damaged)
{
    // Only real corruption sets the caller's flag; the "not a database" returns leave it
    // untouched.
    auto damage = [&](const QString& why) {
        if (damaged)
            *damaged = true;
        return why;
    };
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("%1 could not be read: %2").arg(shown(from), in.errorString()));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("%1 could not be written: %2").arg(shown(to), out.errorString()));
    DContext dc;
    if (!dc.p)
        throw DbError(QStringLiteral("%1 could not be read: no memory to uncompress").arg(shown(from)));

    std::vector<char> inBuf(ZSTD_DStreamInSize());
    std::vector<char> outBuf(ZSTD_DStreamOutSize());
    QByteArray head; // the first bytes written, to tell a database from anything else
    size_t pending = 0; // not 0: a frame begun and not ended
    bool any = false;
    for (;;) {
        const qint64 got = in.read(inBuf.data(), qint64(inBuf.size()));
        if (got < 0)
            throw DbError(QStringLiteral("%1 could not be read: %2").arg(shown(from), in.errorString()));
        if (got == 0)
            break;
        any = true;
        ZSTD_inBuffer input{inBuf.data(), size_t(got), 0};
        while (input.pos < input.size) {
            ZSTD_outBuffer output{outBuf.data(), outBuf.size(), 0};
            pending = ZSTD_decompressStream(dc.p, &output, &input);
            if (ZSTD_isError(pending))
                return damage(QStringLiteral("the compressed data is damaged (%1)").arg(QString::fromLatin1(ZSTD_getErrorName(pending))));
            // head gathers at most 16 bytes across calls. For example, a first output of 10 bytes
            // adds 10 and the next adds 6. A mismatch in any prefix stops at once.
            if (head.size() < kDatabaseHeader.size()) {
                head += QByteArray(outBuf.data(), qsizetype(std::min(output.pos, size_t(kDatabaseHeader.size() - head.size()))));
                // What is not a database is refused before the rest of it takes room on the disk.
                if (!kDatabaseHeader.startsWith(head))
                    return QStringLiteral("it is compressed, but what it holds is not a database");
            }
            if (!writeAll(out, outBuf.data(), output.pos))
                throw DbError(QStringLiteral("%1 could not be written: %2").arg(shown(to), out.errorString()));
        }
    }
    // The last frame may still hold bytes the decoder has read but not given out.
    while (any && pending != 0) {
        // Empty input asks the decoder to give out what it has buffered; an output of 0 bytes ends
        // the loop so that it cannot spin.
        ZSTD_inBuffer input{nullptr, 0, 0};
        ZSTD_outBuffer output{outBuf.data(), outBuf.size(), 0};
        pending = ZSTD_decompressStream(dc.p, &output, &input);
        if (ZSTD_isError(pending))
            return damage(QStringLiteral("the compressed data is damaged (%1)").arg(QString::fromLatin1(ZSTD_getErrorName(pending))));
        if (output.pos == 0)
            break;
        if (!writeAll(out, outBuf.data(), output.pos))
            throw DbError(QStringLiteral("%1 could not be written: %2").arg(shown(to), out.errorString()));
    }
    // any false means the file was empty; pending not 0 means the last frame never ended.
    if (!any || pending != 0)
        return damage(QStringLiteral("the compressed data stops short of its end: the file was cut short"));
    // Fewer than 16 bytes out cannot hold a database header, even though every prefix matched.
    if (head.size() < kDatabaseHeader.size())
        return QStringLiteral("it is compressed, but what it holds is not a database");
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw DbError(QStringLiteral("%1 could not be written: %2").arg(shown(to), out.errorString()));
    return {};
}

} // namespace rw
