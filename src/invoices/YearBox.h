#pragma once
// A year changed by its arrows (or the arrow keys) only: the number cannot be typed.
#include <QLineEdit>
#include <QSpinBox>

namespace rw {

class YearBox : public QSpinBox
{
public:
    explicit YearBox(QWidget* parent = nullptr) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }
};

} // namespace rw
