#pragma once
// The system-wide lock that lets only one copy of Rotawell run, and the request by
// which a second copy asks the running one to come to the front.
//
// The lock is a lock file holding the owner's process id, so a copy that crashed
// leaves no lasting lock: the next start sees that the owner is gone and takes it.
// The running copy listens on a local socket of the same name.
#include <QObject>
#include <QString>
#include <memory>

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
    // another running copy holds it.
    bool acquire();
    bool isOwner() const { return m_owner; }
    void release();

    // Asks the copy holding the lock to come to the front. Waits up to timeoutMs for
    // the running copy to answer; false when none could be reached.
    bool requestActivation(int timeoutMs = 3000) const;

    QString name() const { return m_name; }
    QString lockFilePath() const;
    QString serverPath() const;

    // The lock name of the running program: its file name in upper case.
    static QString programLockName();

signals:
    // Another copy asked this one to come to the front.
    void activationRequested();

private:
    void readRequest();
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_owner = false;
};

} // namespace rw
