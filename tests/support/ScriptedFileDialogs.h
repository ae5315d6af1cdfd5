#pragma once
// File and folder dialogs answered from a queue, every request recorded.
#include "platform/FileDialogService.h"

#include <QList>
#include <QStringList>

namespace rwtest {

class ScriptedFileDialogService : public rw::FileDialogService
{
public:
    QString getOpenFileName(QWidget*, const rw::OpenFileRequest& request) override
    {
        requests.append(request);
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    }
    // Save and folder dialogs take their answers from the same queue, in order.
    QString getSaveFileName(QWidget* parent, const rw::OpenFileRequest& request) override
    {
        return getOpenFileName(parent, request);
    }
    QString getExistingDirectory(QWidget* parent, const rw::OpenFileRequest& request) override
    {
        return getOpenFileName(parent, request);
    }
    void queueFile(const QString& path) { m_answers.append(path); }
    QList<rw::OpenFileRequest> requests;

private:
    QStringList m_answers;
};

} // namespace rwtest
