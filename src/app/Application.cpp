#include "app/Application.h"

#include "database/DbError.h"
#include "dataui/CheckTables.h"
#include "platform/MessageService.h"

namespace rw {

RotawellApplication::RotawellApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

QString uncaughtErrorText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return db->text();
    if (const auto* check = dynamic_cast<const CheckTablesError*>(&e))
        return check->text();
    return QString::fromUtf8(e.what());
}

bool RotawellApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Messages::error(uncaughtErrorText(e));
    }
    return false;
}

} // namespace rw
