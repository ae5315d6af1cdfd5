#include "database/KeptPages.h"

#include "database/Database.h"
#include "database/DbError.h"
#include "database/PrivateFiles.h"
#include "database/TableDefs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>

namespace rw {

namespace {

const char* const kLeftovers[] = {"-journal", "-wal"};
const QByteArray kMagic("RWKEPT01");
constexpr int kHeaderSize = 24; // magic, page size, former length

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

class Fd
{
public:
    Fd(const QString& path, int flags) : m_fd(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC)) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    bool ok() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    qint64 size() const
    {
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        return end < 0 ? -1 : qint64(end);
    }
    // Reads up to n bytes at offset; the number read (short at the end of the file).
    qint64 readAt(char* to, qint64 n, qint64 at) const
    {
        qint64 done = 0;
        while (done < n) {
            const ssize_t r = ::pread(m_fd, to + done, size_t(n - done), off_t(at + done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            done += r;
        }
        return done;
    }
    bool writeAt(const char* from, qint64 n, qint64 at) const
    {
        qint64 done = 0;
        while (done < n) {
            const ssize_t w = ::pwrite(m_fd, from + done, size_t(n - done), off_t(at + done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
        return true;
    }

private:
    int m_fd = -1;
};

quint32 be32(const char* p) { return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(p)); }

bool validPageSize(qint64 size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// The data file's page size from its header; 0 when it has none.
qint64 pageSizeOf(const Fd& file)
{
    char header[18];
    if (file.readAt(header, sizeof header, 0) != qint64(sizeof header))
        return 0;
    const qint64 size = (quint32(uchar(header[16])) << 8) | quint32(uchar(header[17]));
    const qint64 pageSize = size == 1 ? 65536 : size;
    return validPageSize(pageSize) ? pageSize : 0;
}

// The pages a replay may write, and the length in pages it may cut the file to. A
// journal whose records cannot be told apart makes every page count as changed.
struct Touched
{
    std::set<quint32> pages;
    qint64 cutTo = std::numeric_limits<qint64>::max();
    qint64 counterBefore = -1; // the file's change counter in the journal's copy of page 1
};

Touched rollbackJournalPages(const QByteArray& j, qint64 filePageSize)
{
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    Touched t;
    qint64 off = 0;
    while (off + 28 <= j.size() && j.mid(off, 8) == magic) {
        const char* h = j.constData() + off;
        const quint32 records = be32(h + 8);
        const qint64 initial = be32(h + 16);
        const qint64 sector = be32(h + 20);
        const qint64 pageSize = be32(h + 24);
        if (!validPageSize(sector) || !validPageSize(pageSize) || (filePageSize && pageSize != filePageSize)) {
            t.cutTo = 0;
            return t;
        }
        t.cutTo = std::min(t.cutTo, initial);
        off += sector;
        const qint64 record = 4 + pageSize + 4;
        // A count not yet written (0, or "to the end") means every record up to the end.
        const qint64 count = records == 0 || records == 0xffffffffu ? (j.size() - off) / record : qint64(records);
        for (qint64 i = 0; i < count && off + record <= j.size(); ++i, off += record) {
            const quint32 page = be32(j.constData() + off);
            if (page > 0)
                t.pages.insert(page);
            if (page == 1 && t.counterBefore < 0)
                t.counterBefore = be32(j.constData() + off + 4 + 24);
        }
        off = (off + sector - 1) / sector * sector;
    }
    return t;
}

// The log is read a run of frames at a time into one buffer: it can be far larger than
// what is worth holding in memory at once, and only the frames' headers count.
Touched walPages(const Fd& log, qint64 filePageSize)
{
    Touched t;
    char header[32];
    if (log.readAt(header, sizeof header, 0) != qint64(sizeof header))
        return t;
    const quint32 magic = be32(header);
    const qint64 pageSize = be32(header + 8);
    if ((magic != 0x377f0682u && magic != 0x377f0683u) || !validPageSize(pageSize) ||
        (filePageSize && pageSize != filePageSize)) {
        t.cutTo = magic == 0x377f0682u || magic == 0x377f0683u ? 0 : t.cutTo;
        return t;
    }
    const quint32 salt1 = be32(header + 16), salt2 = be32(header + 20);
    const qint64 frame = 24 + pageSize;
    const qint64 framesPerRead = std::max<qint64>(1, (qint64(1) << 20) / frame);
    QByteArray buffer(int(framesPerRead * frame), Qt::Uninitialized);
    // Frames of an older round of the log carry other salts and are never replayed, nor
    // are the frames of a change that never committed (after the last frame that ends a
    // change): a writer stopped in the middle of a large change leaves most of the log
    // that way, and the file's pages under them stay as they are.
    std::set<quint32> pending;
    for (qint64 at = 32;; at += framesPerRead * frame) {
        const qint64 frames = log.readAt(buffer.data(), buffer.size(), at) / frame;
        for (qint64 i = 0; i < frames; ++i) {
            const char* f = buffer.constData() + i * frame;
            if (be32(f + 8) != salt1 || be32(f + 12) != salt2)
                return t;
            if (const quint32 page = be32(f); page > 0)
                pending.insert(page);
            if (const qint64 commitSize = be32(f + 4); commitSize > 0) {
                t.cutTo = std::min(t.cutTo, commitSize);
                t.pages.merge(pending);
                pending.clear();
            }
        }
        if (frames < framesPerRead)
            return t;
    }
}

QString freeName(const QString& dataFolder)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString base = baseTableName(databaseFileName());
    QString name = QStringLiteral("%1-%2.sqlite").arg(base, stamp);
    for (int n = 2; !KeptPages::files(dataFolder, name).isEmpty() || QFileInfo::exists(QDir(dataFolder).filePath(name));
         ++n)
        name = QStringLiteral("%1-%2-%3.sqlite").arg(base, stamp).arg(n);
    return name;
}

[[noreturn]] void fail(const QString& what, const QString& path)
{
    throw DbError(QStringLiteral("%1 %2: %3").arg(what, native(path), QString::fromLocal8Bit(strerror(errno))));
}

// Writes the kept pages back into the file open at `file` and gives it its former length.
void writeBack(const QString& pagesPath, const Fd& file, const QString& filePath)
{
    Fd pages(pagesPath, O_RDONLY);
    if (!pages.ok())
        fail(QStringLiteral("Cannot read"), pagesPath);
    char header[kHeaderSize];
    if (pages.readAt(header, kHeaderSize, 0) != kHeaderSize || QByteArray(header, 8) != kMagic)
        throw DbError(QStringLiteral("%1 is not a file of kept pages").arg(native(pagesPath)));
    const qint64 pageSize = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(header + 8));
    const qint64 length = qFromLittleEndian<qint64>(reinterpret_cast<const uchar*>(header + 16));
    if (!validPageSize(pageSize) && pageSize != 0)
        throw DbError(QStringLiteral("%1 is not a file of kept pages").arg(native(pagesPath)));
    const qint64 total = pages.size();
    QByteArray buffer(int(4 + pageSize), Qt::Uninitialized);
    if (::ftruncate(file.get(), off_t(length)) != 0)
        fail(QStringLiteral("Cannot write"), filePath);
    for (qint64 off = kHeaderSize; pageSize > 0 && off + 4 + pageSize <= total; off += 4 + pageSize) {
        if (pages.readAt(buffer.data(), buffer.size(), off) != buffer.size())
            fail(QStringLiteral("Cannot read"), pagesPath);
        const qint64 page = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(buffer.constData()));
        if (!file.writeAt(buffer.constData() + 4, pageSize, (page - 1) * pageSize))
            fail(QStringLiteral("Cannot write"), filePath);
    }
    if (::fsync(file.get()) != 0)
        fail(QStringLiteral("Cannot write"), filePath);
}

} // namespace

QString KeptPages::leftover(const QString& dataFolder)
{
    const QString path = Database::filePath(dataFolder);
    for (const char* suffix : kLeftovers)
        if (QFileInfo(path + QLatin1String(suffix)).size() > 0)
            return QLatin1String(suffix);
    return {};
}

QStringList KeptPages::files(const QString& dataFolder, const QString& name)
{
    QStringList out;
    const QDir folder(dataFolder);
    for (const char* suffix : {"-journal", "-wal", "-pages"})
        if (QFileInfo::exists(folder.filePath(name + QLatin1String(suffix))))
            out << name + QLatin1String(suffix);
    return out;
}

void KeptPages::remove(const QString& dataFolder, const QString& name)
{
    for (const QString& file : files(dataFolder, name))
        QFile::remove(QDir(dataFolder).filePath(file));
}

KeptPages::Kept KeptPages::keep(const QString& dataFolder)
{
    Kept kept;
    kept.journalSuffix = leftover(dataFolder);
    if (kept.journalSuffix.isEmpty())
        return kept;
    const QString path = Database::filePath(dataFolder);
    const QString journalPath = path + kept.journalSuffix;
    kept.name = freeName(dataFolder);
    const QDir folder(dataFolder);
    const QString journalCopy = folder.filePath(kept.name + kept.journalSuffix);
    const QString pagesPath = folder.filePath(kept.name + QStringLiteral("-pages"));
    auto removeAll = qScopeGuard([&] { remove(dataFolder, kept.name); });

    Fd journal(journalPath, O_RDONLY);
    if (!journal.ok())
        fail(QStringLiteral("Cannot read"), journalPath);
    const qint64 journalSize = journal.size();
    Fd file(path, O_RDONLY);
    if (!file.ok())
        fail(QStringLiteral("Cannot read"), path);
    const qint64 length = file.size();
    const qint64 pageSize = pageSizeOf(file);
    Touched touched;
    if (kept.journalSuffix == QLatin1String("-wal")) {
        touched = walPages(journal, pageSize);
    } else {
        QByteArray whole(qsizetype(journalSize), Qt::Uninitialized);
        if (journal.readAt(whole.data(), whole.size(), 0) != whole.size())
            fail(QStringLiteral("Cannot read"), journalPath);
        touched = rollbackJournalPages(whole, pageSize);
    }
    // The change counter in the file's header goes up by one with each saved change; the
    // journal of the change under way holds page 1 as it was, with the counter one less
    // than the file's once the change began reaching the file, or the same before.
    if (touched.counterBefore >= 0 && length >= 28) {
        char counter[4];
        if (file.readAt(counter, 4, 24) == 4) {
            const qint64 now = be32(counter);
            kept.stale = now != touched.counterBefore && now != touched.counterBefore + 1;
        }
    }
    std::set<quint32> pages = touched.pages;
    const qint64 filePages = pageSize > 0 ? length / pageSize : 0;
    // Pages the replay cuts off the end are kept too.
    for (qint64 p = std::clamp<qint64>(touched.cutTo, 0, filePages) + 1; p <= filePages; ++p)
        pages.insert(quint32(p));

    // The engine removes the journal or log once it is replayed and never writes into it
    // before: a second name for the same file keeps it without copying it.
    QString why;
    if (::link(QFile::encodeName(journalPath).constData(), QFile::encodeName(journalCopy).constData()) != 0 &&
        !copyPrivateFile(journalPath, journalCopy, &why))
        throw DbError(QStringLiteral("Cannot write %1: %2").arg(native(journalCopy), why));
    if (!writePrivateFile(pagesPath, {}))
        fail(QStringLiteral("Cannot write"), pagesPath);
    Fd out(pagesPath, O_WRONLY);
    if (!out.ok())
        fail(QStringLiteral("Cannot write"), pagesPath);
    char header[kHeaderSize] = {};
    std::memcpy(header, kMagic.constData(), 8);
    qToLittleEndian<quint32>(quint32(pageSize), reinterpret_cast<uchar*>(header + 8));
    qToLittleEndian<qint64>(length, reinterpret_cast<uchar*>(header + 16));
    QByteArray chunk(header, kHeaderSize);
    qint64 written = 0;
    QByteArray record(int(4 + pageSize), Qt::Uninitialized);
    for (const quint32 page : pages) {
        if (page > filePages)
            break; // beyond the present end: nothing there to keep
        qToLittleEndian<quint32>(page, reinterpret_cast<uchar*>(record.data()));
        if (file.readAt(record.data() + 4, pageSize, (qint64(page) - 1) * pageSize) != pageSize)
            fail(QStringLiteral("Cannot read"), path);
        chunk += record;
        ++kept.pages;
        if (chunk.size() >= (1 << 20)) {
            if (!out.writeAt(chunk.constData(), chunk.size(), written))
                fail(QStringLiteral("Cannot write"), pagesPath);
            written += chunk.size();
            chunk.clear();
        }
    }
    if (!out.writeAt(chunk.constData(), chunk.size(), written) || ::fsync(out.get()) != 0)
        fail(QStringLiteral("Cannot write"), pagesPath);
    written += chunk.size();
    kept.bytes = written + journalSize;
    removeAll.dismiss();
    return kept;
}

void KeptPages::rebuild(const QString& dataFolder, const QString& name, const QString& target)
{
    const QString pagesPath = QDir(dataFolder).filePath(name + QStringLiteral("-pages"));
    if (!QFileInfo::exists(pagesPath))
        throw DbError(QStringLiteral("%1 does not exist").arg(native(pagesPath)));
    QString why;
    if (!copyPrivateFile(Database::filePath(dataFolder), target, &why))
        throw DbError(QStringLiteral("Cannot write %1: %2").arg(native(target), why));
    auto removeTarget = qScopeGuard([&] { QFile::remove(target); });
    Fd out(target, O_RDWR);
    if (!out.ok())
        fail(QStringLiteral("Cannot write"), target);
    writeBack(pagesPath, out, target);
    removeTarget.dismiss();
}

void KeptPages::putBack(const QString& dataFolder, const QString& name)
{
    const QDir folder(dataFolder);
    const QString path = Database::filePath(dataFolder);
    QString suffix;
    for (const char* s : kLeftovers)
        if (QFileInfo::exists(folder.filePath(name + QLatin1String(s))))
            suffix = QLatin1String(s);
    {
        Fd file(path, O_RDWR);
        if (!file.ok())
            fail(QStringLiteral("Cannot write"), path);
        writeBack(folder.filePath(name + QStringLiteral("-pages")), file, path);
    }
    if (suffix.isEmpty())
        return;
    for (const char* s : kLeftovers)
        QFile::remove(path + QLatin1String(s));
    QFile::remove(path + QStringLiteral("-shm"));
    QString why;
    if (!copyPrivateFile(folder.filePath(name + suffix), path + suffix, &why))
        throw DbError(QStringLiteral("Cannot write %1: %2").arg(native(path + suffix), why));
}

} // namespace rw
