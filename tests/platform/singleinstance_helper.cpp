// Usage: singleinstance_helper <lock name>
// Prints "owner" when it took the lock (then "activated" for each request, and runs
// until killed), or "second" when another copy holds it (after asking it to come to
// the front), and ends.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    rw::SingleInstance lock(app.arguments().value(1));
    if (!lock.acquire()) {
        const bool reached = lock.requestActivation();
        out << (reached ? "second" : "second-unreached") << Qt::endl;
        return 0;
    }
    QObject::connect(&lock, &rw::SingleInstance::activationRequested, &app,
                     [&out] { out << "activated" << Qt::endl; });
    out << "owner" << Qt::endl;
    return app.exec();
}
