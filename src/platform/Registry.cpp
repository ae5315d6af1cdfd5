#include "platform/Registry.h"

#include "platform/ServiceSlot.h"

namespace rw {

std::optional<QString> SystemRegistry::readString(RegistryRoot, const QString&, const QString&, int)
{
    return std::nullopt;
}

QString ScriptedRegistry::path(RegistryRoot root, const QString& key, const QString& name)
{
    // Keys and value names are matched without regard to case, as the registry does.
    return QString::number(int(root)) + QLatin1Char('\\') + key.toLower() + QLatin1Char('\\') + name.toLower();
}

std::optional<QString> ScriptedRegistry::readString(RegistryRoot root, const QString& key, const QString& name,
                                                    int maxChars)
{
    reads.append({root, key, name});
    const auto it = m_values.constFind(path(root, key, name));
    if (it == m_values.constEnd())
        return std::nullopt;
    return maxChars >= 0 ? it->left(maxChars) : *it;
}

void ScriptedRegistry::setValue(RegistryRoot root, const QString& key, const QString& name, const QString& value)
{
    m_values.insert(path(root, key, name), value);
}

namespace Registry {

namespace {
ServiceSlot<RegistryService, SystemRegistry> g_slot;
}

RegistryService& service() { return g_slot.get(); }

void setService(RegistryService* s) { g_slot.set(s); }

std::optional<QString> readString(RegistryRoot root, const QString& key, const QString& name, int maxChars)
{
    return service().readString(root, key, name, maxChars);
}

} // namespace Registry

} // namespace rw
