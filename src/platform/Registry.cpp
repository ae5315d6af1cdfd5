/*
 * Reads and writes string values through a replaceable registry service. The real layer serves
 * only CurrentUser, opening a fresh QSettings store for each call. The Registry functions forward
 * every call to whichever service is installed.
 */
#include "platform/Registry.h"

#include "platform/ServiceSlot.h"

#include <QSettings>
#include <memory>

namespace rw {

namespace {
// The user's part of the registry: the registry key itself on Windows, elsewhere the
// desktop's per-user settings file, with the key as a group.
std::unique_ptr<QSettings> userStore(const QString& key)
{
#ifdef Q_OS_WIN
    // On Windows the key is a path under HKEY_CURRENT_USER.
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + key, QSettings::NativeFormat);
#else
    auto store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Rotawell"),
                                             QStringLiteral("Rotawell"));
    // Keys use backslashes and settings groups use slashes, so "A\\B" becomes the group "A/B".
    store->beginGroup(QString(key).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return store;
#endif
}
} // namespace

std::optional<QString> SystemRegistry::readString(RegistryRoot root, const QString& key, const QString& name,
                                                  int maxChars)
{
    // The local machine part is never read.
    if (root != RegistryRoot::CurrentUser)
        return std::nullopt;
    const QVariant value = userStore(key)->value(name);
    // A missing value gives nullopt, which is distinct from a stored empty string.
    if (!value.isValid())
        return std::nullopt;
    const QString text = value.toString();
    // A negative maxChars means no limit. For example, maxChars 3 on "abcdef" gives "abc".
    return maxChars >= 0 ? text.left(maxChars) : text;
}

bool SystemRegistry::writeString(RegistryRoot root, const QString& key, const QString& name, const QString& value)
{
    if (root != RegistryRoot::CurrentUser)
        return false;
    const auto store = userStore(key);
    store->setValue(name, value);
    // Syncing at once lets status() report whether the write was actually kept.
    store->sync();
    return store->status() == QSettings::NoError;
}

namespace Registry {

namespace {
// With no replacement installed, calls go to a SystemRegistry made on first use.
ServiceSlot<RegistryService, SystemRegistry> g_slot;
}

RegistryService& service() { return g_slot.get(); }

void setService(RegistryService* s) { g_slot.set(s); }

std::optional<QString> readString(RegistryRoot root, const QString& key, const QString& name, int maxChars)
{
    return service().readString(root, key, name, maxChars);
}

bool writeString(RegistryRoot root, const QString& key, const QString& name, const QString& value)
{
    return service().writeString(root, key, name, value);
}

} // namespace Registry

} // namespace rw
