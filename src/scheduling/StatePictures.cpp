/*
 * Draws the four 12-pixel state pictures, a yellow bell for a reminder that is on, a grey bell
 * struck through in red for one that is off, a blue pencil for a change not yet saved and two
 * green figures for a shared appointment. Each is painted once onto a transparent pixmap and kept
 * for reuse.
 */
#include "scheduling/StatePictures.h"

#include <QPainter>
#include <QPainterPath>

namespace rw::sched {

namespace {
// The coordinates are laid out for the 12 by 12 square of kStatePictureSize, so changing that size
// leaves the drawing at the same size in a corner.
QPixmap draw(ScheduleManager::StateImage which)
{
    const int n = kStatePictureSize;
    QPixmap pm(n, n);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
    case ScheduleManager::AlarmEnabled:
    case ScheduleManager::AlarmDisabled: {
        // A bell; struck through when the reminder is off.
        QPainterPath bell;
        bell.moveTo(2, 9);
        bell.cubicTo(3, 8, 3, 3, 6, 2);
        bell.cubicTo(9, 3, 9, 8, 10, 9);
        bell.closeSubpath();
        const bool on = which == ScheduleManager::AlarmEnabled;
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
        p.setBrush(on ? QColor(0xf2, 0xc0, 0x20) : QColor(0xc8, 0xc8, 0xc8));
        p.drawPath(bell);
        // The clapper hangs just below the rim, which is at y = 9.
        p.drawEllipse(QPointF(6, 10), 1.2, 1.2);
        if (!on) {
            p.setPen(QPen(QColor(0xb0, 0x00, 0x00), 1.5));
            // The stroke runs from the lower left to the upper right corner, across the grey bell.
            p.drawLine(1, 11, 11, 1);
        }
        break;
    }
    case ScheduleManager::Modified:
        // A pencil.
        p.setPen(QPen(QColor(0x20, 0x40, 0xa0), 2));
        p.drawLine(2, 10, 9, 3);
        p.setPen(QPen(QColor(0x20, 0x40, 0xa0), 1));
        p.drawLine(2, 10, 1, 11);
        break;
    case ScheduleManager::Shared:
        // Two people.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x80, 0x40));
        p.drawEllipse(QPointF(4, 4), 2, 2);
        p.drawEllipse(QPointF(8.5, 4.5), 2, 2);
        // Qt counts angles in sixteenths of a degree, so 0 to 180 * 16 is the upper half of the
        // ellipse, which gives the figure's shoulders.
        p.drawPie(QRectF(0.5, 6, 7, 8), 0, 180 * 16);
        p.drawPie(QRectF(5, 6.5, 7, 8), 0, 180 * 16);
        break;
    }
    return pm;
}
} // namespace

QPixmap statePicture(ScheduleManager::StateImage which)
{
    // The array is built on the first call and reused after that. It is indexed by the enum's
    // integer value, so its order must match the order of the StateImage values. As pixmaps, the
    // pictures can only be made once the GUI application exists.
    static const QPixmap pictures[] = {draw(ScheduleManager::AlarmEnabled),
                                       draw(ScheduleManager::AlarmDisabled),
                                       draw(ScheduleManager::Modified), draw(ScheduleManager::Shared)};
    return pictures[int(which)];
}

} // namespace rw::sched
