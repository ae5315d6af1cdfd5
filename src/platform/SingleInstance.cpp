#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rw {

namespace {
const QByteArray kActivate = QByteArrayLiteral("ACTIVATE\n");

// A home folder shared by several computers holds one lock per computer: a copy on
// another computer neither holds this one's lock nor can be reached from it.
QString hostSuffix()
{
    QString host = QSysInfo::machineHostName();
    for (QChar& c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
            c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}
} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name)
{
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::programLockName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper();
}

QString SingleInstance::unsafeFolderReason(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return tr("%1 cannot be read (%2).")
            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return tr("%1 is not a folder.").arg(QDir::toNativeSeparators(path));
    if (st.st_uid != ::geteuid())
        return tr("%1 belongs to another account.").arg(QDir::toNativeSeparators(path));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return tr("Other accounts may write to %1.").arg(QDir::toNativeSeparators(path));
    return QString();
#else
    return QFileInfo(path).isDir() ? QString()
                                   : tr("%1 is not a folder.").arg(QDir::toNativeSeparators(path));
#endif
}

QString SingleInstance::lockFolder(QString* problem)
{
#ifdef Q_OS_UNIX
    // The user's runtime folder is owner-only by definition; one that is not (or that
    // another account owns) is passed over for a folder of our own.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && unsafeFolderReason(runtime).isEmpty())
        return QDir::cleanPath(runtime);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) {
        if (problem)
            *problem = tr("This account has no home folder.");
        return QString();
    }
    const QString own = QDir(cache).filePath(QStringLiteral("Rotawell"));
    QDir().mkpath(cache);
    // Made owner-only from the start, whatever the umask; an existing one is checked.
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        if (problem)
            *problem =
                tr("%1 cannot be made (%2).")
                    .arg(QDir::toNativeSeparators(own), QString::fromLocal8Bit(strerror(errno)));
        return QString();
    }
    const QString reason = unsafeFolderReason(own);
    if (!reason.isEmpty()) {
        if (problem)
            *problem = reason;
        return QString();
    }
    return own;
#else
    Q_UNUSED(problem);
    return QDir::tempPath();
#endif
}

QString SingleInstance::pathWithSuffix(const QString& suffix) const
{
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(m_name + QLatin1Char('-') + hostSuffix() + suffix);
}

QString SingleInstance::lockFilePath() const
{
    return pathWithSuffix(QStringLiteral(".lock"));
}

QString SingleInstance::serverPath() const
{
    return pathWithSuffix(QStringLiteral(".sock"));
}

bool SingleInstance::acquire()
{
    if (m_owner)
        return true;
    m_folderProblem.clear();
    const QString folder = lockFolder(&m_folderProblem);
    if (folder.isEmpty())
        return false;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // A lock whose owner process is gone is taken over at once (QLockFile checks the
    // process id it holds); a live owner's lock is never treated as stale by age.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_owner = true;
    // We own the lock, so any socket file left here is a crashed copy's.
    QLocalServer::removeServer(serverPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(serverPath())) {
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
    }
    return true;
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_owner = false;
}

std::optional<SingleInstance::Holder> SingleInstance::holder() const
{
    const QString path = lockFilePath();
    if (path.isEmpty())
        return std::nullopt;
    Holder h;
    if (!QLockFile(path).getLockInfo(&h.processId, &h.host, &h.program))
        return std::nullopt;
    return h;
}

void SingleInstance::readRequest()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        auto handle = [this, socket] {
            if (socket->canReadLine() && socket->readLine() == kActivate)
                emit activationRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle(); // the request may have arrived before the connection above
    }
}

bool SingleInstance::requestActivation(int timeoutMs) const
{
    const QString path = serverPath();
    if (path.isEmpty())
        return false;
    // The running copy may be between taking the lock and listening: try again
    // until the deadline. No answer is awaited: the request sits in the socket until
    // the running copy's event loop reads it.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // Whatever listens there must be this user's own copy.
            if (!peerIsThisUser(socket.socketDescriptor()))
                return false;
            socket.write(kActivate);
            if (socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
                socket.disconnectFromServer();
                return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

bool peerIsThisUser(qintptr socketDescriptor)
{
#if defined(Q_OS_LINUX)
    struct ucred cred;
    socklen_t length = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
#else
    Q_UNUSED(socketDescriptor);
    return true;
#endif
}

} // namespace rw
