#pragma once
// Rotawell's command line: --help, --version, and --verify-data <folder> (the whole-file
// check the program runs of itself beside the user's work). Without options the
// program starts as usual. The windowing system's own options are let through.
#include <QCommandLineParser>
#include <QStringList>

namespace rw {

class CommandLine
{
  public:
    enum class Action
    {
        Start,
        Help,
        Version,
        VerifyData,
        Error
    };

    CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Reads the arguments, the program's name first.
    Action read(const QStringList& arguments);
    Action action() const { return m_action; }
    QString dataFolder() const { return m_dataFolder; }

    // Carries out every action but Start: prints the help or the version on standard
    // output, or the error and the help on standard error, or runs the data check.
    // Returns the exit code. Needs the application object.
    int runWithoutWindow() const;

    // The name and version the program gives itself.
    static void nameApplication();

  private:
    QCommandLineParser m_parser;
    QCommandLineOption m_verifyData;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    Action m_action = Action::Start;
    QString m_dataFolder;
};

} // namespace rw
