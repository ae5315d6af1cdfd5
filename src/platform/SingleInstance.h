#pragma once
// The lock that lets only one copy of Rotawell run for each user, and the request by
// which a second copy asks the running one to come to the front.
//
// The lock is a lock file holding the owner's process id, so a copy that crashed
// leaves no lasting lock: the next start sees that the owner is gone and takes it.
// The running copy listens on a local socket beside it. Both live in a folder that
// only this user can write to, so no other account of the computer can hold this
// user's lock or listen in the running copy's place: the user's runtime folder, or
// where there is none, a folder made owner-only in the user's cache folder.
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

namespace rw {

class SingleInstance : public QObject
{
    Q_OBJECT
  public:
    // name: the lock's name (the program file's name in upper case).
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this copy now holds the lock (and listens for requests); false when
    // another running copy holds it, or when there is no safe folder to keep it in
    // (then folderProblem() says why).
    bool acquire();
    void release();
    // Why the last acquire() found no folder to keep the lock in; empty when it did.
    QString folderProblem() const { return m_folderProblem; }

    // Asks the copy holding the lock to come to the front. Waits up to timeoutMs for
    // the running copy to answer; false when none could be reached, or when what
    // answers belongs to another account.
    bool requestActivation(int timeoutMs = 3000) const;

    // What the lock file says of the copy that holds it.
    struct Holder
    {
        qint64 processId = 0;
        QString program;
        QString host;
    };
    std::optional<Holder> holder() const;

    QString name() const { return m_name; }
    // Empty when there is no safe folder.
    QString lockFilePath() const;
    QString serverPath() const;

    // The folder that holds this user's locks, made when missing; empty when no folder
    // only this user can write to could be found or made, and then *problem says what
    // was found.
    static QString lockFolder(QString* problem = nullptr);
    // Why the folder at path may not hold a lock: empty when it is a folder of this
    // user's that no other account may write to.
    static QString unsafeFolderReason(const QString& path);

    // The lock name of the running program: its file name in upper case.
    static QString programLockName();

  signals:
    // Another copy asked this one to come to the front.
    void activationRequested();

  private:
    QString pathWithSuffix(const QString& suffix) const;
    void readRequest();
    QString m_name;
    QString m_folderProblem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_owner = false;
};

// Whether the process at the other end of a connected local socket runs as this
// user (where the platform can tell; elsewhere true).
bool peerIsThisUser(qintptr socketDescriptor);

} // namespace rw
