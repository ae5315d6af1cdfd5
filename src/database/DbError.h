#pragma once
// Two kinds of failure. Every failure of the data engine surfaces as a DbError carrying
// the engine's text, so each handler can catch it around its own step and show its own
// message. A programming mistake (a field, parameter, index or table name the data
// layer does not know) is a LogicError: no handler turns it into a user's message, so
// it reaches the program's general error display with its own text.
//
// A DbError says whether the engine found the file damaged (a page it cannot read, a
// file that is not a database): a reader that meets one must not pass its rows off as
// all there are, and the next start must check and repair the file.
//
// A save can also be refused for what happened elsewhere: another desk changed or
// deleted the row after it was read (the row's edit stays pending, see Dataset::post),
// or the connection to the server was lost (the next use connects again).
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace rw {

class DbError : public std::runtime_error
{
public:
    // damaged: the engine found the data file damaged.
    explicit DbError(const QString& text, bool damaged = false)
        : std::runtime_error(text.toStdString()), m_text(text), m_damaged(damaged)
    {
    }
    QString text() const { return m_text; }
    bool damaged() const { return m_damaged; }

    enum class Cause { Engine, RowChanged, RowDeleted, ConnectionLost };
    Cause cause() const { return m_cause; }
    bool connectionLost() const { return m_cause == Cause::ConnectionLost; }
    // Another desk changed (the fields it changed) or deleted the row being saved.
    bool rowChangedElsewhere() const { return m_cause == Cause::RowChanged || m_cause == Cause::RowDeleted; }
    QStringList fieldsChanged() const { return m_fields; }

    static DbError lostConnection(const QString& text)
    {
        DbError e(text);
        e.m_cause = Cause::ConnectionLost;
        return e;
    }
    static DbError rowChanged(const QStringList& fields)
    {
        DbError e(QStringLiteral("Record changed by another user"));
        e.m_cause = Cause::RowChanged;
        e.m_fields = fields;
        return e;
    }
    static DbError rowDeleted()
    {
        DbError e(QStringLiteral("Record deleted by another user"));
        e.m_cause = Cause::RowDeleted;
        return e;
    }

    // Whether an engine result code (primary or extended, as a number or its text)
    // reports a damaged file: SQLITE_CORRUPT or SQLITE_NOTADB.
    static bool isDamageCode(int code)
    {
        const int primary = code & 0xff;
        return primary == 11 || primary == 26;
    }
    static bool isDamageCode(const QString& nativeCode)
    {
        bool ok = false;
        const int code = nativeCode.toInt(&ok);
        return ok && isDamageCode(code);
    }

private:
    QString m_text;
    bool m_damaged = false;
    Cause m_cause = Cause::Engine;
    QStringList m_fields;
};

class LogicError : public std::logic_error
{
public:
    explicit LogicError(const QString& text)
        : std::logic_error(text.toStdString()), m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace rw
