#pragma once
// Choosing a folder goes through this service so that tests can choose it.
#include <QString>
#include <QStringList>

class QWidget;

namespace rw {

class FolderDialogService
{
public:
    virtual ~FolderDialogService() = default;
    // The chosen existing folder, or an empty string when the user cancelled.
    virtual QString getExistingDirectory(QWidget* parent, const QString& title, const QString& directory) = 0;
};

class ScriptedFolderDialogService : public FolderDialogService
{
public:
    QString getExistingDirectory(QWidget*, const QString& title, const QString&) override
    {
        titles.append(title);
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    }
    void queueFolder(const QString& path) { m_answers.append(path); }
    QStringList titles;

private:
    QStringList m_answers;
};

namespace FolderDialogs {
FolderDialogService& service();
void setService(FolderDialogService* service); // nullptr restores the real dialog
QString getExistingDirectory(QWidget* parent, const QString& title, const QString& directory);
} // namespace FolderDialogs

} // namespace rw
