#include "app/CommandLine.h"

#include "app/DataVerifier.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace rw {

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
                QCoreApplication::translate("CommandLine", "Shows Rotawell's version and ends."))
{
    m_parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Rotawell: a home-care agency's carers, clients, visits and "
                       "schedules. Started without options, it opens its window."));
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    m_parser.addOption(m_verifyData);
    // The windowing system's own options (-platform offscreen, -style fusion) are taken
    // by the application object; here they are only let through, unlisted.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
          "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
          "title", "name", "visual", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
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
    if (!m_parser.parse(arguments))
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

int CommandLine::runWithoutWindow() const
{
    switch (m_action) {
    case Action::Start:
        return 0;
    case Action::Help:
        QTextStream(stdout) << m_parser.helpText();
        return 0;
    case Action::Version:
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    case Action::VerifyData:
        return DataVerifier::verifyMain(m_dataFolder);
    case Action::Error: {
        QTextStream err(stderr);
        const QString error = m_parser.errorText();
        err << (error.isEmpty()
                    ? QCoreApplication::translate("CommandLine", "Unexpected argument: %1")
                          .arg(m_parser.positionalArguments().join(QLatin1Char(' ')))
                    : error)
            << "\n\n"
            << m_parser.helpText();
        return 1;
    }
    }
    return 1;
}

} // namespace rw
