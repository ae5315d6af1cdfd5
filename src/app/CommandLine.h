#pragma once
// Rotawell's command line: --help, --version, --verify-data <folder> (the whole-file
// check the program runs of itself beside the user's work), and --server <service>
// [--database <name>] or --data-file, which choose where the working folder's data lives
// and are remembered for it. Without options the program starts as usual, on the data
// remembered for its working folder. The windowing system's own options are let through.
#include "database/Database.h"

#include <QCommandLineParser>
#include <QStringList>
#include <optional>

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
    // The data chosen for the working folder at this start: a server, or (an empty
    // service) its data file; nullopt when the command line chose none.
    std::optional<ServerChoice> dataChoice() const { return m_dataChoice; }

    // Carries out every action but Start: prints the help or the version on standard
    // output, or the error and the help on standard error, or runs the data check.
    // Returns the exit code. Needs the application object.
    int runWithoutWindow() const;

    // The name and version the program gives itself.
    static void nameApplication();

  private:
    bool readDataChoice();
    QCommandLineParser m_parser;
    QCommandLineOption m_verifyData;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_server;
    QCommandLineOption m_database;
    QCommandLineOption m_dataFile;
    Action m_action = Action::Start;
    QString m_dataFolder;
    std::optional<ServerChoice> m_dataChoice;
    QString m_error; // an error the parser itself does not see
};

} // namespace rw
