/*
 * Builds the home page as a rounded panel with a picture above a grid of buttons, the picture
 * taking five parts of the spare height to the grid's four. Each call to addButton makes one
 * styled button for a section and puts it at that section's row and column. m_buttons is kept
 * sorted by cell, so the Tab chain is rebuilt to run row by row whatever order the sections are
 * added in.
 */
#include "app/HomePage.h"

#include "app/Artwork.h"

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace rw {

namespace {
// Any enum value not listed falls out of the switch and gets gray.
QColor colourOf(SectionPlace::Colour c)
{
    switch (c) {
    case SectionPlace::Colour::Green: return {0x2e, 0x9e, 0x5b};
    case SectionPlace::Colour::Purple: return {0x7b, 0x4f, 0xb5};
    case SectionPlace::Colour::Blue: return {0x2f, 0x78, 0xc4};
    case SectionPlace::Colour::Red: return {0xc9, 0x43, 0x43};
    }
    return Qt::gray;
}

// Reads back the sort key that addButton stores on each button; a button without the property
// reads as 0.
int cellOf(const QPushButton* b) { return b->property("homeCell").toInt(); }
} // namespace

HomePage::HomePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsMain"));
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("homeFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setStyleSheet(QStringLiteral("QFrame#homeFrame { background: #f4f6f9; border: 1px solid #d5dbe3;"
                                        " border-radius: 12px; }"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 10);
    page->addWidget(frame);

    auto* picture = new BannerPicture(frame);
    picture->setObjectName(QStringLiteral("Image1"));
    m_grid = new QGridLayout;
    m_grid->setSpacing(12);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    // Stretch factors 5 and 4 split the frame's spare height between picture and grid.
    layout->addWidget(picture, 5);
    layout->addLayout(m_grid, 4);
}

QPushButton* HomePage::addButton(const SectionPlace& place)
{
    auto* b = new QPushButton(place.buttonCaption, this);
    b->setObjectName(place.buttonName);
    b->setToolTip(place.buttonHint);
    b->setStatusTip(place.buttonHint);
    b->setAccessibleName(place.buttonCaption);
    b->setAccessibleDescription(place.buttonHint);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setMinimumHeight(56);
    b->setCursor(Qt::PointingHandCursor);
    const QColor colour = colourOf(place.buttonColour);
    b->setStyleSheet(QStringLiteral(
                         "QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                         " font: bold 15pt 'Liberation Sans'; padding: 8px; }"
                         "QPushButton:hover { background: %2; }"
                         "QPushButton:pressed { background: %3; }"
                         "QPushButton:focus { border: 3px solid #1b2631; }"
                         "QPushButton:disabled { background: #c9ced6; color: #f4f6f9; }")
                         .arg(colour.name(), colour.lighter(112).name(), colour.darker(115).name()));
    // Row-major sort key: row 1 column 2 gives 102, ahead of row 2 column 0 at 200. The order
    // holds only while columns stay below 100.
    b->setProperty("homeCell", place.buttonRow * 100 + place.buttonColumn);
    m_grid->addWidget(b, place.buttonRow, place.buttonColumn);

    // upper_bound puts a button after any with the same cell, so equal cells keep the order they
    // were added in.
    m_buttons.insert(std::upper_bound(m_buttons.begin(), m_buttons.end(), b,
                                      [](const QPushButton* x, const QPushButton* y) { return cellOf(x) < cellOf(y); }),
                     b);
    // The whole chain is rebuilt on every add, because a new button can land between two existing
    // ones.
    for (qsizetype i = 1; i < m_buttons.size(); ++i)
        setTabOrder(m_buttons[i - 1], m_buttons[i]);
    return b;
}

} // namespace rw
