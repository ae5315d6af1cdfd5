#pragma once
// File and folder dialogs go through this service so that tests can choose the file.
#include <QString>
#include <QStringList>

class QWidget;

namespace rw {

struct OpenFileRequest
{
    QString title;
    QString directory;
    QString filter;           // Qt filter text, e.g. "Bitmaps (*.bmp)"
    QString defaultSuffix;    // without the dot
};

class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    // The chosen existing file, or an empty string when the user cancelled.
    virtual QString getOpenFileName(QWidget* parent, const OpenFileRequest& request) = 0;
    // The file to write (the user has agreed to replace it when it exists), or an empty
    // string when the user cancelled. request.directory may name the proposed file.
    virtual QString getSaveFileName(QWidget* parent, const OpenFileRequest& request) = 0;
    // The chosen existing folder, or an empty string when the user cancelled.
    virtual QString getExistingDirectory(QWidget* parent, const OpenFileRequest& request) = 0;
};

namespace FileDialogs {
FileDialogService& service();
void setService(FileDialogService* service); // nullptr restores the real dialog
QString getOpenFileName(QWidget* parent, const OpenFileRequest& request);
QString getSaveFileName(QWidget* parent, const OpenFileRequest& request);
QString getExistingDirectory(QWidget* parent, const OpenFileRequest& request);
} // namespace FileDialogs

} // namespace rw
