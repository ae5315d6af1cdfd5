#pragma once
// The home page: a picture over a grid of big coloured buttons, one per section, which
// Tab goes through row by row.
#include "dataui/Section.h"

#include <QList>
#include <QWidget>

class QGridLayout;
class QPushButton;

namespace rw {

class HomePage : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent = nullptr);
    // The section's button, in its place of the grid: its caption is its spoken name,
    // its hint the description.
    QPushButton* addButton(const SectionPlace& place);

private:
    QGridLayout* m_grid;
    QList<QPushButton*> m_buttons; // row by row
};

} // namespace rw
