/*
 * Runs the data-file check in a child copy of this program and reports its result. start launches
 * the child with "--verify-data" and the folder, and the child runs verifyMain, whose exit code
 * comes back through the constructor's finished handler. That handler warns the user on damage and
 * emits finished.
 */
#include "app/DataVerifier.h"

#include "database/Database.h"
#include "database/WholeFileCheck.h"
#include "platform/MessageService.h"

#include <QCoreApplication>

#include <cstdio>

namespace rw {

DataVerifier::DataVerifier(QObject* parent) : QObject(parent)
{
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // A crash or kill counts as 1, "could not check", so only a normal exit with code 2 brings
        // the warning.
        const int result = status == QProcess::NormalExit ? code : 1;
        if (result == 2) {
            ShownMessage m;
            m.type = MsgType::Warning;
            m.text = tr("Rotawell found damage in its data file. Close Rotawell and start it again: it will "
                        "check the file and offer to repair it.");
            // The detail is the one problem line verifyMain wrote to standard output.
            m.detail = QString::fromUtf8(m_process.readAllStandardOutput()).trimmed();
            m.buttons = {MsgButton::Ok};
            Messages::ask(m);
        }
        emit finished(result);
    });
}

DataVerifier::~DataVerifier()
{
    // The check does not outlive the program: it only reads, so stopping it loses nothing.
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void DataVerifier::start(const QString& dataFolder, const QString& program)
{
    // Data on a server has no file here to check: the server looks after its own.
    if (running() || Database::onServer(dataFolder))
        return;
    m_process.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                    {QStringLiteral("--verify-data"), dataFolder});
}

bool DataVerifier::startIfDue(const QString& dataFolder, const QString& program)
{
    // These tests repeat start's own so that the return value is false whenever start would do
    // nothing.
    if (running() || Database::onServer(dataFolder) || !WholeFileCheck::due(dataFolder))
        return false;
    start(dataFolder, program);
    return true;
}

int DataVerifier::verifyMain(const QString& dataFolder)
{
    try {
        const QStringList problems = verifyDatabase(dataFolder);
        // The result is recorded before the exit code is chosen, whole or not.
        WholeFileCheck::noteDone(dataFolder, problems.isEmpty());
        if (problems.isEmpty())
            return 0;
        std::fputs(problems.first().toUtf8().constData(), stdout);
        return 2;
    } catch (const DbError& e) {
        std::fputs(e.text().toUtf8().constData(), stderr);
        return 1;
    }
}

} // namespace rw
