#pragma once
// Checks shared by the tests that drive dialogs and read printed output.
#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace rwtest {

// The text of each page of a PDF, blanks run together.
inline QStringList pdfPages(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {QStringLiteral("<pdftotext failed on %1>").arg(file)};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& page : pages)
        page = page.simplified();
    return pages;
}

// Acts on the modal dialog of that class as soon as it is shown (from inside its own
// event loop), once.
template <class Dialog>
void whenShown(const std::function<void(Dialog*)>& act)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start();
}

} // namespace rwtest
