#pragma once
// A date box that can show and keep "no date": it stays empty until the user picks a
// date in its calendar or types one, and then holds that date. Emptying its whole text
// (Delete or Backspace with everything selected) gives "no date" again.
#include <QDate>
#include <QDateEdit>

namespace rw {

class DateBox : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // An invalid date means no date.
    void setDateOrNull(const QDate& date);
    QDate dateOrNull() const;
    bool isNull() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace rw
