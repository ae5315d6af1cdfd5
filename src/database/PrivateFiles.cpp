#include "database/PrivateFiles.h"

#include <QFile>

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
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // An existing file keeps its mode through O_CREAT; the umask may have narrowed a new one.
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    return ::close(fd) == 0 && ok;
#else
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
#endif
}

namespace {
// The copy is what a later step relies on to undo its changes: it must be on the disk.
bool finishCopy(QFile& out, const QString& dest, QString* error)
{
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
        QFile::remove(dest);
        if (error)
            *error = why;
    }
    return ok;
}
} // namespace

bool copyPrivateFile(const QString& source, const QString& dest, QString* error)
{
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
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    QFile out;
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
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            copied = true;
            continue;
        }
        if (n == 0) {
            if (!copied && in.size() > 0)
                break; // nothing copied from a file that has bytes: read it instead
            return finishCopy(out, dest, error);
        }
        if (errno == EINTR)
            continue;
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
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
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

} // namespace rw
