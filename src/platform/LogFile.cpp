/*
 * Copies Qt messages of info level and above into a log file through a message handler that then
 * calls the previous one: install opens the file and installs the handler, write appends one
 * timestamped line and rotates before a line would pass the limit, and uninstall restores the old
 * handler.
 */
#include "platform/LogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

#include <cstdio>

namespace rw::LogFile {

namespace {
QMutex g_mutex;
QFile* g_file = nullptr;
qint64 g_limit = kLimit;
QtMessageHandler g_previous = nullptr;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

// Opens the log for appending, made owner-only however it was found.
bool openLog(QFile& file)
{
    // The permissions apply only if open creates the file; an existing file keeps its own, which
    // the check below narrows.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, kOwnerOnly))
        return false;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((file.permissions() & others) && !file.setPermissions(kOwnerOnly)) {
        file.close();
        return false;
    }
    return true;
}

// rotawell.log becomes .1, .1 becomes .2, and so on; the oldest goes.
bool rotate(QFile& file)
{
    const QString base = file.fileName();
    file.close();
    // With kKept 3 this removes .3, moves .2 to .3 and .1 to .2, then the log to .1, leaving four
    // files at most.
    QFile::remove(base + QLatin1Char('.') + QString::number(kKept));
    for (int n = kKept - 1; n >= 1; --n) {
        const QString from = base + QLatin1Char('.') + QString::number(n);
        if (QFile::exists(from))
            QFile::rename(from, base + QLatin1Char('.') + QString::number(n + 1));
    }
    QFile::rename(base, base + QStringLiteral(".1"));
    // If reopening fails the file stays closed, and write skips every later line until install
    // runs again.
    return openLog(file);
}

void write(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debug messages never reach the file but still go to the previous handler.
    if (type != QtDebugMsg) {
        const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                                levelName(type) + ' ' + (context.category ? context.category : "default") + ": " +
                                message.toUtf8() + '\n';
        QMutexLocker lock(&g_mutex);
        if (g_file && g_file->isOpen()) {
            // An empty file is never rotated, so a single line longer than the limit is written
            // instead of rotating on every message.
            if (g_file->size() > 0 && g_file->size() + line.size() > g_limit && !rotate(*g_file))
                std::fputs("Rotawell: the log could not be started anew\n", stderr);
            if (g_file->isOpen()) {
                g_file->write(line);
                g_file->flush();
            }
        }
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

bool install(const QString& folder, qint64 limit)
{
    uninstall();
    auto file = std::make_unique<QFile>(QDir(folder).filePath(QStringLiteral("rotawell.log")));
    if (!openLog(*file)) {
        std::fprintf(stderr, "Rotawell: the log %s cannot be written\n", qPrintable(file->fileName()));
        return false;
    }
    {
        QMutexLocker lock(&g_mutex);
        g_file = file.release();
        g_limit = limit;
    }
    g_previous = qInstallMessageHandler(&write);
    return true;
}

void uninstall()
{
    if (!g_file)
        return;
    // The handler is restored before the file is deleted, so later messages no longer reach write.
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    QMutexLocker lock(&g_mutex);
    delete g_file;
    g_file = nullptr;
}

QString path()
{
    QMutexLocker lock(&g_mutex);
    return g_file ? g_file->fileName() : QString();
}

} // namespace rw::LogFile
