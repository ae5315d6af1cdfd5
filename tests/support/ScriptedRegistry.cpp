/*
 * Keeps values in a map keyed by root, key and name and records each read and write; setValue
 * seeds values unrecorded and ignores refuseWrites.
 */
#include "support/ScriptedRegistry.h"

namespace rwtest {

// For a root whose value is 2, key Software\App and name Path, the map key is 2\software\app\path.
QString ScriptedRegistry::path(rw::RegistryRoot root, const QString& key, const QString& name)
{
    // Keys and value names are matched without regard to case, as the registry does.
    return QString::number(int(root)) + QLatin1Char('\\') + key.toLower() + QLatin1Char('\\') + name.toLower();
}

std::optional<QString> ScriptedRegistry::readString(rw::RegistryRoot root, const QString& key, const QString& name,
                                                    int maxChars)
{
    reads.append({root, key, name});
    const auto it = m_values.constFind(path(root, key, name));
    if (it == m_values.constEnd())
        return std::nullopt;
    // A negative maxChars returns the whole value; otherwise it is cut to that length, so 0 gives
    // an empty string.
    return maxChars >= 0 ? it->left(maxChars) : *it;
}

bool ScriptedRegistry::writeString(rw::RegistryRoot root, const QString& key, const QString& name,
                                   const QString& value)
{
    writes.append({root, key, name});
    // A refused write is still listed in writes.
    if (refuseWrites)
        return false;
    m_values.insert(path(root, key, name), value);
    return true;
}

void ScriptedRegistry::setValue(rw::RegistryRoot root, const QString& key, const QString& name, const QString& value)
{
    m_values.insert(path(root, key, name), value);
}

} // namespace rwtest
