/*
 * Puts folder choosing behind a replaceable service: the real one calls QFileDialog's static
 * folder dialog, showing folders only and returning an empty string on cancel, and FolderDialogs
 * forwards each call to the service the slot holds.
 */
#include "platform/FolderDialogService.h"

#include "platform/ServiceSlot.h"

#include <QFileDialog>

namespace rw {

namespace {
class RealFolderDialogService : public FolderDialogService
{
public:
    QString getExistingDirectory(QWidget* parent, const QString& title, const QString& directory) override
    {
        return QFileDialog::getExistingDirectory(parent, title, directory, QFileDialog::ShowDirsOnly);
    }
};

ServiceSlot<FolderDialogService, RealFolderDialogService> g_slot;
} // namespace

namespace FolderDialogs {
FolderDialogService& service() { return g_slot.get(); }
void setService(FolderDialogService* s) { g_slot.set(s); }
QString getExistingDirectory(QWidget* parent, const QString& title, const QString& directory)
{
    return service().getExistingDirectory(parent, title, directory);
}
} // namespace FolderDialogs

} // namespace rw
