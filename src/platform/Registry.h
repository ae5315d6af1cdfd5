#pragma once
// The system registry, behind an interface so tests can supply values. This system has
// no registry: the real layer reads nothing under the local machine. The user's own
// choices (CurrentUser) are kept in the desktop's per-user settings store, which on
// Windows is the registry itself.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace rw {

enum class RegistryRoot { LocalMachine, CurrentUser };

class RegistryService
{
public:
    virtual ~RegistryService() = default;
    // A string value of key under root, at most maxChars characters; nullopt when it
    // cannot be read.
    virtual std::optional<QString> readString(RegistryRoot root, const QString& key, const QString& name,
                                              int maxChars) = 0;
    // Stores a string value of key under root; false when it cannot be kept.
    virtual bool writeString(RegistryRoot root, const QString& key, const QString& name, const QString& value) = 0;
};

// The real layer on this system, which has no registry: nothing under the local machine
// can be read or written; the user's values live in the per-user settings store.
class SystemRegistry : public RegistryService
{
public:
    std::optional<QString> readString(RegistryRoot root, const QString& key, const QString& name,
                                      int maxChars) override;
    bool writeString(RegistryRoot root, const QString& key, const QString& name, const QString& value) override;
};

namespace Registry {
RegistryService& service();
// Installs another layer (tests); nullptr restores the real one.
void setService(RegistryService* service);
std::optional<QString> readString(RegistryRoot root, const QString& key, const QString& name, int maxChars);
bool writeString(RegistryRoot root, const QString& key, const QString& name, const QString& value);
} // namespace Registry

} // namespace rw
