/*
 * Puts file and folder choosing behind a replaceable service: the real service builds one modal
 * QFileDialog per request, set up for the kind of choice, and each FileDialogs function forwards
 * to the service the slot holds.
 */
#include "platform/FileDialogService.h"

#include "platform/ServiceSlot.h"

#include <QFileDialog>

namespace rw {

namespace {
class RealFileDialogService : public FileDialogService
{
public:
    QString getOpenFileName(QWidget* parent, const OpenFileRequest& r) override
    {
        QFileDialog dialog(parent, r.title, r.directory, r.filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setOption(QFileDialog::ReadOnly, false);
        // The suffix is added to a typed name that has none, e.g. defaultSuffix 'bmp' turns 'rota'
        // into 'rota.bmp'.
        if (!r.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(r.defaultSuffix);
        // A cancelled dialog and an accepted one with no selection both return an empty string,
        // which callers read as cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
    QString getSaveFileName(QWidget* parent, const OpenFileRequest& r) override
    {
        QFileDialog dialog(parent, r.title, r.directory, r.filter);
        dialog.setFileMode(QFileDialog::AnyFile);
        // AnyFile with AcceptSave lets the user name a file that does not exist yet; Qt asks
        // before replacing one that does.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (!r.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(r.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
    QString getExistingDirectory(QWidget* parent, const OpenFileRequest& r) override
    {
        // No filter is passed and ShowDirsOnly hides files, so only a folder can be chosen.
        QFileDialog dialog(parent, r.title, r.directory);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

ServiceSlot<FileDialogService, RealFileDialogService> g_slot;
} // namespace

namespace FileDialogs {
FileDialogService& service() { return g_slot.get(); }
void setService(FileDialogService* s) { g_slot.set(s); }
QString getOpenFileName(QWidget* parent, const OpenFileRequest& r)
{
    return service().getOpenFileName(parent, r);
}
QString getSaveFileName(QWidget* parent, const OpenFileRequest& r) { return service().getSaveFileName(parent, r); }
QString getExistingDirectory(QWidget* parent, const OpenFileRequest& r)
{
    return service().getExistingDirectory(parent, r);
}
} // namespace FileDialogs

} // namespace rw
