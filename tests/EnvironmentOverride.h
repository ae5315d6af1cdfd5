#pragma once
// Sets or unsets environment variables for the lifetime of the object, then puts back
// what was there.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace rwtest {

class EnvironmentOverride
{
  public:
    EnvironmentOverride() = default;
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
    ~EnvironmentOverride()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
    // value: std::nullopt unsets the variable.
    void set(const char* name, const std::optional<QString>& value)
    {
        std::optional<QByteArray> before;
        if (qEnvironmentVariableIsSet(name))
            before = qgetenv(name);
        m_saved.append({QByteArray(name), before});
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }

  private:
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace rwtest
