#pragma once
// A registry of values set in advance; every read and write is recorded, and writes
// can be made to fail.
#include "platform/Registry.h"

#include <QHash>
#include <QList>

namespace rwtest {

class ScriptedRegistry : public rw::RegistryService
{
public:
    std::optional<QString> readString(rw::RegistryRoot root, const QString& key, const QString& name,
                                      int maxChars) override;
    bool writeString(rw::RegistryRoot root, const QString& key, const QString& name, const QString& value) override;
    void setValue(rw::RegistryRoot root, const QString& key, const QString& name, const QString& value);
    struct Read
    {
        rw::RegistryRoot root;
        QString key, name;
    };
    QList<Read> reads;
    QList<Read> writes;
    bool refuseWrites = false; // writes fail and keep nothing

private:
    static QString path(rw::RegistryRoot root, const QString& key, const QString& name);
    QHash<QString, QString> m_values;
};

} // namespace rwtest
