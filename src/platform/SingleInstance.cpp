#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace rw {

namespace {
const QByteArray kActivate = QByteArrayLiteral("ACTIVATE\n");

// One lock per user session, as a desktop program's named lock is: another user's copy
// on the same machine must not turn this user away.
QString sessionSuffix()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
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

QString SingleInstance::lockFilePath() const
{
    return QDir(QDir::tempPath()).filePath(m_name + QLatin1Char('-') + sessionSuffix() + QStringLiteral(".lock"));
}

QString SingleInstance::serverPath() const
{
    return QDir(QDir::tempPath()).filePath(m_name + QLatin1Char('-') + sessionSuffix() + QStringLiteral(".sock"));
}

bool SingleInstance::acquire()
{
    if (m_owner)
        return true;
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

void SingleInstance::readRequest()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
    // The running copy may be between taking the lock and listening: try again
    // until the deadline. No answer is awaited: the request sits in the socket until
    // the running copy's event loop reads it.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(serverPath());
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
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

} // namespace rw
