#pragma once
// Open-file dialogs go through this service so that tests can choose the file.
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
};

class ScriptedFileDialogService : public FileDialogService
{
public:
    QString getOpenFileName(QWidget* parent, const OpenFileRequest& request) override
    {
        requests.append(request);
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    }
    void queueFile(const QString& path) { m_answers.append(path); }
    QList<OpenFileRequest> requests;

private:
    QStringList m_answers;
};

namespace FileDialogs {
FileDialogService& service();
void setService(FileDialogService* service); // nullptr restores the real dialog
QString getOpenFileName(QWidget* parent, const OpenFileRequest& request);
} // namespace FileDialogs

} // namespace rw
