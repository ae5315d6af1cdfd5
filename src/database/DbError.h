#pragma once
// Every failure of the data engine surfaces as a DbError carrying the engine's text,
// so each handler can catch it around its own step and show its own message.
#include <QString>
#include <stdexcept>

namespace rw {

class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace rw
