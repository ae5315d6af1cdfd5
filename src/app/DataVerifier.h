#pragma once
// Checks every page of the data file while the user works: the engine's integrity
// check runs in a process of its own (this program started in its verifying mode), so
// that a long check on a large file neither holds the window nor outlives the program:
// the process ends with it. It reads the file in place, one state of it, while saves go
// on (see rw::verifyDatabase), and runs only when it is due (rw::WholeFileCheck). Damage
// found is noted for the next start, which repairs it, and the user is told at once.
#include <QObject>
#include <QProcess>

namespace rw {

class DataVerifier : public QObject
{
    Q_OBJECT
public:
    explicit DataVerifier(QObject* parent = nullptr);
    ~DataVerifier() override;
    // `program` is this program unless told otherwise. Nothing is started for data that
    // lives on a server.
    void start(const QString& dataFolder, const QString& program = QString());
    // Starts the check only when it is due; returns whether it started.
    bool startIfDue(const QString& dataFolder, const QString& program = QString());
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // The verifying mode: checks the folder's data file, says the first problem on
    // standard output. Exit code 0: whole; 2: damaged (and noted); 1: could not check.
    static int verifyMain(const QString& dataFolder);

signals:
    // The check has ended: 0 whole, 2 damaged, anything else could not check.
    void finished(int code);

private:
    QProcess m_process;
};

} // namespace rw
