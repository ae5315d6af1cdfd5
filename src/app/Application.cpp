/*
 * Catches any std::exception escaping an event's delivery, reports it, and returns false so the
 * event loop keeps running.
 */
#include "app/Application.h"

#include "app/Log.h"
#include "platform/Faults.h"

namespace rw {

RotawellApplication::RotawellApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool RotawellApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showFailure(lcApp(), e);
    }
    return false;
}

} // namespace rw
