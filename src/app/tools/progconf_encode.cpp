// Writes "progconf.db", the file from which the About box reads Rotawell's version.
// Usage: progconf_encode <output file> <version> <edition>
#include "app/ProgConf.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 4) {
        err << "usage: progconf_encode <output file> <version> <edition>\n";
        return 2;
    }
    // Any key of six digits serves; this one is fixed so the build is reproducible.
    constexpr quint32 kKey = 0x5A3C71;
    const QByteArray bytes = rw::progconf::encode(kKey, QStringLiteral("RWL"), args[2], args[3]);
    if (rw::progconf::versionText(bytes) != args[2].trimmed() + QLatin1Char(' ') + args[3].trimmed()) {
        err << "progconf_encode: the texts do not fit the file (version up to 15, edition up to 20 characters)\n";
        return 1;
    }
    QFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        err << "progconf_encode: cannot write " << args[1] << ": " << out.errorString() << "\n";
        return 1;
    }
    return 0;
}
