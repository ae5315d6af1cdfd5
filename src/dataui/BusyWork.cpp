#include "dataui/BusyWork.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace rw {

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

void runWhileWaiting(QWidget* parent, const QString& text, const std::function<void()>& work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);

    // A busy window with no Cancel: the engine's copy cannot be stopped half way, and
    // it ends by itself.
    QProgressDialog busy(text, QString(), 0, 0, parent);
    busy.setObjectName(QStringLiteral("BusyWindow"));
    busy.setWindowTitle(QGuiApplication::applicationDisplayName());
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setAutoClose(false);
    busy.setAutoReset(false);
    busy.hide();
    // Shown only when the work is long enough to be noticed.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &busy, &QWidget::show);
    later.start(400);
    {
        const WaitCursor waiting;
        thread->start();
        // Input to the program's windows waits until the work has ended; painting goes on.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        thread->wait();
    }
    busy.close();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace rw
