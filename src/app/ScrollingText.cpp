/*
 * Paints its lines as a block that scrolls upward through a sunken white panel. A 40 ms timer
 * advances m_step, which wraps at kStepsPerPass, and paintEvent turns the step into the block's
 * vertical offset. start() rewinds to the beginning of a pass.
 */
#include "app/ScrollingText.h"

#include <QPainter>

namespace rw {

ScrollingText::ScrollingText(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(10);
    f.setBold(true);
    setFont(f);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, &ScrollingText::advance);
}

void ScrollingText::clear()
{
    m_lines.clear();
    update();
}

void ScrollingText::addLine(const QString& line)
{
    m_lines.append(line);
    update();
}

void ScrollingText::start()
{
    m_step = 0;
    m_timer.start();
}

void ScrollingText::stop()
{
    m_timer.stop();
}

void ScrollingText::advance()
{
    // The wrap restarts the pass, so the block comes up again from below.
    m_step = (m_step + 1) % kStepsPerPass;
    update();
}

void ScrollingText::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect area = contentsRect();
    p.setClipRect(area);
    const int lineHeight = fontMetrics().height();
    const int textHeight = lineHeight * int(m_lines.size());
    // One pass carries the block from just below the panel to just above it.
    const int travel = area.height() + textHeight;
    // With a 100-pixel area and three 15-pixel lines, travel is 145; halfway through a pass, the
    // first line sits 72 pixels above the bottom.
    int y = area.bottom() - (travel * m_step) / kStepsPerPass;
    for (const QString& line : m_lines) {
        const QRect r(area.left(), y, area.width(), lineHeight);
        // Raised lettering: a light edge above left, a shadow below right.
        p.setPen(QColor(0xff, 0xff, 0xff));
        p.drawText(r.translated(-1, -1), Qt::AlignHCenter | Qt::AlignVCenter, line);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(r.translated(1, 1), Qt::AlignHCenter | Qt::AlignVCenter, line);
        p.setPen(QColor(0x1f, 0x4e, 0x79));
        // Drawn last so the main colour sits on top of both offset copies.
        p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace rw
