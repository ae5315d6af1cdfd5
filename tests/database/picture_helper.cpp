// Reads one picture file as the picture dialogs do and writes the stored form to
// standard output, so that a test can compare what separate processes store.
#include "database/Shared.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const auto stored = rw::loadPictureFile(QString::fromLocal8Bit(argv[1]));
    if (!stored)
        return 1;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 3;
    out.write(*stored);
    return 0;
}
