#include "records/DateBox.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace rw {

namespace {
// The box's lowest date stands for "no date" and is shown as nothing.
const QDate kNoDate(1752, 9, 14);
} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    setMinimumDate(kNoDate);
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    setDate(kNoDate);
    // An empty box's calendar opens on today's month, not on the lowest date.
    calendarWidget()->installEventFilter(this);
}

void DateBox::setDateOrNull(const QDate& date) { setDate(date.isValid() ? date : kNoDate); }

QDate DateBox::dateOrNull() const { return isNull() ? QDate() : date(); }

bool DateBox::isNull() const { return date() == kNoDate; }

void DateBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (isNull()) {
        // Typing or stepping in an empty box starts from today.
        const bool digit = !event->text().isEmpty() && event->text().front().isDigit();
        if (digit || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            setDate(QDate::currentDate());
            setCurrentSectionIndex(0);
            setSelectedSection(currentSection());
        }
    } else if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) &&
               lineEdit()->selectedText() == lineEdit()->text()) {
        setDate(kNoDate);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

bool DateBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == calendarWidget() && event->type() == QEvent::Show && isNull()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

} // namespace rw
