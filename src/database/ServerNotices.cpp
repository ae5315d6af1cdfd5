/*
 * Carries notices and locks between desks that share an agency on a server, and does nothing when
 * the folder's connection is the data file. The free functions run on the folder's connection, so
 * they join whatever transaction is open on it. A NoticeListener subscribes that connection's
 * driver to its channel and passes on what other connections send. Once it listens, a one-second
 * timer checks the connection and subscribes again on a new or restored one. stop undoes the
 * subscription and the timer, and the destructor calls it.
 */
#include "database/ServerNotices.h"

#include "database/Database.h"
#include "database/Engine.h"
#include "database/Log.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace rw {

namespace {
bool onServer(const QSqlDatabase& db) { return engineOf(db).isServer(); }
} // namespace

void sendNotice(const QString& dataFolder, const QString& channel, const QString& payload)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    if (!onServer(db))
        return;
    // The limit counts UTF-8 bytes, not characters: 4000 two-byte characters make 8000 bytes and
    // are refused.
    if (payload.toUtf8().size() > kNoticeBytes)
        throw LogicError(QStringLiteral("A notice of %1 bytes is longer than the server takes")
                             .arg(payload.toUtf8().size()));
    QSqlQuery& q = Database::statement(db, QStringLiteral("SELECT pg_notify(?, ?)"));
    q.bindValue(0, channel);
    q.bindValue(1, payload);
    if (!q.exec())
        throw engineError(db, q.lastError());
    // Finishing releases the shared statement's result so that the next call can run it again.
    q.finish();
}

QString transactionLockSql()
{
    // One 64-bit number per key; a prefix keeps Rotawell's keys apart from locks that
    // other programs on the same database may take.
    return QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended('rotawell:' || ?, 0))");
}

void lockForTransaction(const QString& dataFolder, QStringList keys)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    if (!onServer(db) || keys.isEmpty())
        return;
    // Sorting and dropping duplicates gives every desk one order of locks: {"b", "a", "b"} is
    // taken as "a" then "b", so no two desks can each hold what the other waits for.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QSqlQuery& q = Database::statement(db, transactionLockSql());
    for (const QString& key : std::as_const(keys)) {
        q.bindValue(0, key);
        if (!q.exec())
            throw engineError(db, q.lastError());
        q.finish();
    }
}

NoticeListener::NoticeListener(QString dataFolder, QString channel, QObject* parent)
    : QObject(parent), m_dataFolder(std::move(dataFolder)), m_channel(std::move(channel))
{
}

NoticeListener::~NoticeListener() { stop(); }

bool NoticeListener::listen()
{
    const QSqlDatabase db = Database::connection(m_dataFolder);
    if (!onServer(db))
        return false;
    QSqlDriver* driver = db.driver();
    // A changed driver means the connection was opened anew. The old driver's signals are cut
    // before the new one is connected, so that a notice is never reported twice.
    if (m_driver == driver && driver->subscribedToNotifications().contains(m_channel))
        return true;
    if (m_driver)
        disconnect(m_driver, nullptr, this, nullptr);
    m_driver = driver;
    // The driver may already be subscribed to this channel, and it is not subscribed twice.
    if (!driver->subscribedToNotifications().contains(m_channel) && !driver->subscribeToNotification(m_channel))
        throw engineError(db, driver->lastError());
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload) {
                onNotification(name, int(source), payload.toString());
            });
    qCInfo(lcDatabase).noquote() << "listening to other desks on" << m_channel;
    // A lost connection says nothing of itself while the desk only listens: it is looked
    // at (libpq's own state, no round trip) once a second.
    if (!m_watch) {
        m_watch = new QTimer(this);
        m_watch->setInterval(1000);
        connect(m_watch, &QTimer::timeout, this, &NoticeListener::listenAgainIfLost);
    }
    m_watch->start();
    return true;
}

void NoticeListener::listenAgainIfLost()
{
    const QSqlDatabase db = Database::connectionAsIs(m_dataFolder);
    // Lost covers a connection that is gone, closed, replaced by another driver, or one the engine
    // reports as lost.
    const bool lost = !db.isValid() || !db.isOpen() || db.driver() != m_driver.data() || engineOf(db).connectionLost(db);
    if (!lost)
        return;
    try {
        // listen returns false once the folder's data is no longer on a server; nothing is emitted
        // then.
        if (listen()) {
            m_toldUnreachable = false;
            qCInfo(lcDatabase).noquote() << "listening to other desks again on" << m_channel;
            emit received(QStringLiteral("all"));
        }
    } catch (const DbError& e) {
        // Tried again on the next tick; said once.
        if (!m_toldUnreachable)
            qCWarning(lcDatabase).noquote() << "other desks cannot be heard for now:" << e.text();
        // The flag stays set until a listen succeeds, so a long outage gives one warning rather
        // than one every second.
        m_toldUnreachable = true;
    }
}

void NoticeListener::stop()
{
    if (m_watch)
        m_watch->stop();
    if (!m_driver)
        return;
    disconnect(m_driver, nullptr, this, nullptr);
    // Only a driver that is still open and still subscribed is unsubscribed.
    if (m_driver->isOpen() && m_driver->subscribedToNotifications().contains(m_channel))
        m_driver->unsubscribeFromNotification(m_channel);
    m_driver = nullptr;
}

void NoticeListener::onNotification(const QString& name, int source, const QString& payload)
{
    // The desk's own saves were already shown where they were made.
    if (name != m_channel || source == QSqlDriver::SelfSource)
        return;
    emit received(payload);
}

} // namespace rw
