#include "platform/FileDialogService.h"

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
        if (!r.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(r.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

FileDialogService* g_service = nullptr;
} // namespace

namespace FileDialogs {
FileDialogService& service()
{
    static RealFileDialogService real;
    return g_service ? *g_service : real;
}
void setService(FileDialogService* s) { g_service = s; }
QString getOpenFileName(QWidget* parent, const OpenFileRequest& r)
{
    return service().getOpenFileName(parent, r);
}
} // namespace FileDialogs

} // namespace rw
