/*
 * Creates, copies and narrows files and folders so that only their owner can use them. On Unix
 * this uses POSIX calls with explicit modes (0600 files, 0700 folders); elsewhere it falls back to
 * QFile and QDir, which set no permissions. copyPrivateFile never writes over an existing file. It
 * copies through copy_file_range on Linux, or else through a buffered read loop. Both paths end in
 * finishCopy, which flushes, fsyncs and removes the partial copy on failure.
 * narrowDataFolderAccess clears the "other" bits on the folder and on the files whose names start
 * with the database's base name.
 */
#include "database/PrivateFiles.h"

#include "database/TableDefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rw {

bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // With O_TRUNC an existing file is emptied and rewritten in place. The 0600 mode given here
    // applies only when the file is created.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // An existing file keeps its mode through O_CREAT; the umask may have narrowed a new one.
    bool ok = ::fchmod(fd, 0600) == 0;
    // write may take fewer bytes than asked, so the loop resumes at done. A return of 0 counts as
    // failure, so the loop cannot spin forever.
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    // close is evaluated first, so the descriptor is released even after a failed write. A failing
    // close alone also makes the result false.
    return ::close(fd) == 0 && ok;
#else
    QFile f(path);
    // A short write, or one that fails part way, reports false.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
#endif
}

namespace {
// The copy is what a later step relies on to undo its changes: it must be on the disk.
bool finishCopy(QFile& out, const QString& dest, QString* error)
{
    // The flush moves QFile's own buffer onto the descriptor, so fsync sees every byte.
    bool ok = out.flush();
    QString why = ok ? QString() : out.errorString();
#ifdef Q_OS_UNIX
    if (ok && ::fsync(out.handle()) != 0) {
        ok = false;
        why = QString::fromLocal8Bit(std::strerror(errno));
    }
#endif
    out.close();
    if (!ok) {
        // Removing the partial copy keeps the promise that a failure leaves nothing at dest.
        QFile::remove(dest);
        if (error)
            *error = why;
    }
    return ok;
}
} // namespace

bool copyPrivateFile(const QString& source, const QString& dest, QString* error)
{
    // Records the reason only when the caller asked for one, and returns false so each failure
    // path can return it directly.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(dest);
    // O_EXCL makes the open fail when dest already exists, so an existing file is never
    // overwritten.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    QFile out;
    // With AutoCloseHandle the QFile owns fd and closes it. If the QFile cannot take it, the
    // descriptor is closed and the new file unlinked here.
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(name.constData());
        return fail(out.errorString());
    }
    ::fchmod(fd, 0600);
#else
    QFile out(dest);
    if (out.exists())
        return fail(QStringLiteral("the file exists"));
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
#endif
    bool ok = true;
    QString why;
#ifdef Q_OS_LINUX
    // The kernel copies without passing the bytes through this process, several times
    // faster on a large database; a file system that cannot falls back to reading.
    bool copied = false;
    for (;;) {
        // Each call moves up to 1 GiB. The null offsets advance both files' positions, so the loop
        // repeats until a call returns 0.
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            copied = true;
            continue;
        }
        if (n == 0) {
            // An empty source returns 0 on the first call and is finished at once as an empty
            // copy.
            if (!copied && in.size() > 0)
                break; // nothing copied from a file that has bytes: read it instead
            return finishCopy(out, dest, error);
        }
        if (errno == EINTR)
            continue;
        // Once bytes have been copied, any error fails the whole copy. Before that, EXDEV, ENOSYS,
        // EINVAL and EOPNOTSUPP are taken to mean the call is not available here, and the read
        // loop below is used instead.
        if (copied || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) {
            ok = false;
            why = QString::fromLocal8Bit(std::strerror(errno));
        }
        break;
    }
    if (ok && copied)
        return finishCopy(out, dest, error);
    if (!ok) {
        out.close();
        QFile::remove(dest);
        return fail(why);
    }
#endif
    // A 1 MiB buffer that read fills before anything is written, so it is left uninitialized.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        // read returns -1 on an error and 0 at the end of the file.
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;
            why = in.errorString();
            break;
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            ok = false;
            why = out.errorString();
            break;
        }
    }
    if (!ok) {
        out.close();
        QFile::remove(dest);
        return fail(why);
    }
    return finishCopy(out, dest, error);
}

bool makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    // An existing folder returns true with its mode untouched.
    if (info.isDir())
        return true;
    // Missing parents are made by mkpath with the default mode; only the last folder itself is
    // made owner-only.
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    const QString parent = QFileInfo(clean).absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(clean);
    // The umask can clear bits from mkdir's mode; chmod then sets it to exactly 0700.
    if (::mkdir(name.constData(), 0700) == 0)
        return ::chmod(name.constData(), 0700) == 0;
    return errno == EEXIST && QFileInfo(clean).isDir(); // made meanwhile by someone else
#else
    return QDir().mkpath(clean);
#endif
}

bool ensurePrivateFile(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL leaves an existing file untouched, contents and mode alike, and EEXIST counts as
    // success.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::fchmod(fd, 0600);
    return ::close(fd) == 0;
#else
    if (QFileInfo::exists(path))
        return true;
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
#endif
}

bool narrowDataFolderAccess(const QString& dataFolder)
{
#ifdef Q_OS_UNIX
    bool narrowed = false;
    // lstat does not follow links, so a symbolic link is skipped rather than its target changed. A
    // path that cannot be read, or that already has no "other" bits, is left alone. Masking with
    // 07770 keeps the special, owner and group bits: for example 0644 becomes 0640 and 0755
    // becomes 0750.
    auto narrow = [&](const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & S_IRWXO) == 0)
            return;
        if (::chmod(name.constData(), st.st_mode & 07770) == 0)
            narrowed = true;
    };
    const QDir folder(dataFolder);
    // A folder that does not exist is reported as nothing narrowed.
    if (!folder.exists())
        return false;
    narrow(folder.absolutePath());
    // Everything Rotawell keeps there starts with the database's own name.
    const QString base = baseTableName(databaseFileName());
    // Only files match, hidden and system ones included; subfolders are not entered.
    for (const QString& name : folder.entryList({base + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System))
        narrow(folder.filePath(name));
    // True when at least one chmod succeeded.
    return narrowed;
#else
    Q_UNUSED(dataFolder);
    return false;
#endif
}

} // namespace rw
