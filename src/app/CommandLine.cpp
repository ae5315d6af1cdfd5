/*
 * Sets up a QCommandLineParser with the program's own options and with the windowing system's
 * options, turns one argument list into a single Action, and carries out every action that needs
 * no window. read must come before runWithoutWindow, dataFolder or dataChoice, since it sets the
 * action, the error text and the data choice they use. Server and database names are checked
 * before they are kept. The windowing options are accepted but hidden from the help, so they reach
 * the application object without being refused here.
 */
#include "app/CommandLine.h"

#include "app/DataVerifier.h"
#include "database/ServerConnection.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace rw {

// Each option is built once here. The parser keeps copies, and isSet and value are later asked
// with these same members.
CommandLine::CommandLine()
    : m_verifyData(QStringLiteral("verify-data"),
                   QCoreApplication::translate(
                       "CommandLine",
                       "Checks every page of the data file in <folder> and ends: exit code 0 "
                       "when it is whole, 2 when it is damaged (noted for the next start), 1 "
                       "when it cannot be checked."),
                   QStringLiteral("folder")),
      m_help({QStringLiteral("h"), QStringLiteral("help")},
             QCoreApplication::translate("CommandLine", "Shows these options and ends.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")},
                QCoreApplication::translate("CommandLine", "Shows Rotawell's version and ends.")),
      m_server(QStringLiteral("server"),
               QCoreApplication::translate(
                   "CommandLine",
                   "Works on the agency's data on a PostgreSQL server, named by its libpq service "
                   "(pg_service.conf; a password goes in ~/.pgpass), and remembers that for this "
                   "working folder."),
               QStringLiteral("service")),
      m_database(QStringLiteral("database"),
                 QCoreApplication::translate("CommandLine",
                                             "With --server: a database of that server other than the service's."),
                 QStringLiteral("name")),
      m_dataFile(QStringLiteral("data-file"),
                 QCoreApplication::translate("CommandLine",
                                             "Works on the data file in this working folder again, and remembers "
                                             "that (the server is no longer used from here)."))
{
    m_parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Rotawell: a home-care agency's carers, clients, visits and "
                       "schedules. Started without options, it opens its window."));
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    m_parser.addOption(m_verifyData);
    m_parser.addOption(m_server);
    m_parser.addOption(m_database);
    m_parser.addOption(m_dataFile);
    // The windowing system's own options (-platform offscreen, -style fusion) are taken
    // by the application object; here they are only let through, unlisted.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Pass-through options that take a value: without them, parsing -platform offscreen would fail
    // as an unknown option.
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
          "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
          "title", "name", "visual", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
    // Pass-through flags of the same kind, which take no value.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
}

void CommandLine::nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Rotawell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RW_VERSION));
}

CommandLine::Action CommandLine::read(const QStringList& arguments)
{
    // Cleared on each call, so a second read reports neither the last call's error nor its data
    // choice.
    m_error.clear();
    m_dataChoice.reset();
    // The order decides between options given together. A parse or data-choice error wins, then
    // help, then version, so --help --verify-data x prints the help. Stray positional words count
    // as an error, and --verify-data is looked at only after all of these.
    if (!m_parser.parse(arguments))
        m_action = Action::Error;
    else if (!readDataChoice())
        m_action = Action::Error;
    else if (m_parser.isSet(m_help))
        m_action = Action::Help;
    else if (m_parser.isSet(m_version))
        m_action = Action::Version;
    else if (!m_parser.positionalArguments().isEmpty())
        m_action = Action::Error;
    else if (m_parser.isSet(m_verifyData)) {
        m_action = Action::VerifyData;
        m_dataFolder = m_parser.value(m_verifyData);
    } else
        m_action = Action::Start;
    return m_action;
}

// --server and --data-file: the names go to libpq as they are, so only plain names pass.
bool CommandLine::readDataChoice()
{
    const bool server = m_parser.isSet(m_server);
    // Stores the message for runWithoutWindow and yields false, so each check below is a single
    // return.
    const auto refuse = [this](const QString& error) {
        m_error = error;
        return false;
    };
    if (server && m_parser.isSet(m_dataFile))
        return refuse(QCoreApplication::translate("CommandLine", "--server and --data-file cannot be given together."));
    if (m_parser.isSet(m_database) && !server)
        return refuse(QCoreApplication::translate("CommandLine", "--database is given with --server only."));
    // --data-file alone records an empty ServerChoice, which stands for the working folder's data
    // file rather than a server.
    if (m_parser.isSet(m_dataFile))
        m_dataChoice = ServerChoice{};
    // Without --server nothing more is checked; a lone --database was already refused above.
    if (!server)
        return true;
    // When --database is absent its value is empty, and the database name check below is skipped.
    const ServerChoice choice{m_parser.value(m_server), m_parser.value(m_database)};
    if (!isPlainServiceName(choice.service))
        return refuse(QCoreApplication::translate("CommandLine",
                                                  "\"%1\" is not a service name: it may hold only letters, digits, "
                                                  "'_', '.' and '-'.")
                          .arg(choice.service));
    if (m_parser.isSet(m_database) && !isPlainServiceName(choice.database))
        return refuse(QCoreApplication::translate("CommandLine",
                                                  "\"%1\" is not a database name: it may hold only letters, digits, "
                                                  "'_', '.' and '-'.")
                          .arg(choice.database));
    // Kept only once both names have passed.
    m_dataChoice = choice;
    return true;
}

int CommandLine::runWithoutWindow() const
{
    switch (m_action) {
    case Action::Start:
        return 0;
    case Action::Help:
        // Help goes to standard output and ends with exit code 0.
        QTextStream(stdout) << m_parser.helpText();
        return 0;
    case Action::Version:
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    case Action::VerifyData:
        // The check's own exit code is passed straight back to the caller.
        return DataVerifier::verifyMain(m_dataFolder);
    case Action::Error: {
        QTextStream err(stderr);
        // An error found in readDataChoice is shown in place of the parser's. When both are empty,
        // the only cause left is a stray positional word, and all such words are listed.
        const QString error = m_error.isEmpty() ? m_parser.errorText() : m_error;
        err << (error.isEmpty()
                    ? QCoreApplication::translate("CommandLine", "Unexpected argument: %1")
                          .arg(m_parser.positionalArguments().join(QLatin1Char(' ')))
                    : error)
            << "\n\n"
            << m_parser.helpText();
        return 1;
    }
    }
    // Reached only if m_action holds a value outside the enum's cases.
    return 1;
}

} // namespace rw
