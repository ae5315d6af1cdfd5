#pragma once
// Word between desks that share one agency on a server. A save tells the other desks
// what it changed through the server's notices (NOTIFY, sent inside the save's
// transaction, so that they hear of it only when it commits); each desk listens on its
// own connection and hears the notices of the others. A save that must not race another
// desk's takes a lock for its transaction. On the data file none of this happens: one
// program holds the file, and its single writer already puts saves in a row.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlDriver;
class QTimer;

namespace rw {

// The largest notice the server takes is just under 8000 bytes; a payload longer than
// this is not sent as it is (the sender says something shorter, such as "all").
constexpr qsizetype kNoticeBytes = 7900;

// Sends a notice on the channel with the payload through the folder's connection, as a
// part of the transaction open on it; nothing on the file. The payload is a bound value,
// never part of the statement. A payload over kNoticeBytes is refused (LogicError).
// Throws DbError.
void sendNotice(const QString& dataFolder, const QString& channel, const QString& payload);

// Takes the server's lock of each key until the transaction open on the folder's
// connection ends, waiting for another desk that holds one; nothing on the file. The
// keys are taken in one order whatever the order given, so that two desks never wait on
// each other. Throws DbError.
void lockForTransaction(const QString& dataFolder, QStringList keys);

// The statement that takes one such lock, with the key as its one parameter: other
// programs (and tests) that must wait on the same saves use it too.
QString transactionLockSql();

// Listens on a channel through the folder's connection and reports what the other desks
// send; the desk's own notices are not reported. When the connection is lost or opened
// anew, the listener notices within a second, listens on the new connection and reports
// "all", since notices sent in between were missed.
class NoticeListener : public QObject
{
    Q_OBJECT
public:
    NoticeListener(QString dataFolder, QString channel, QObject* parent = nullptr);
    ~NoticeListener() override;
    // Whether the folder's data is on a server and the channel is listened to now.
    // Throws DbError when the server refuses.
    bool listen();
    void stop();

signals:
    // The payload as another desk sent it: untrusted text, to be parsed with care.
    void received(const QString& payload);

private:
    void onNotification(const QString& name, int source, const QString& payload);
    void listenAgainIfLost();

    QString m_dataFolder;
    QString m_channel;
    QPointer<QSqlDriver> m_driver;
    QTimer* m_watch = nullptr;
    bool m_toldUnreachable = false;
};

} // namespace rw
