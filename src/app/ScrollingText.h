#pragma once
// Lines of text moving from bottom to top through a framed panel in an endless loop,
// in raised lettering.
#include <QFrame>
#include <QStringList>
#include <QTimer>

namespace rw {

class ScrollingText : public QFrame
{
    Q_OBJECT
public:
    explicit ScrollingText(QWidget* parent = nullptr);

    void clear();
    void addLine(const QString& line);
    QStringList lines() const { return m_lines; }

    void start();
    void stop();
    bool isScrolling() const { return m_timer.isActive(); }

    static constexpr int kStepsPerPass = 200;
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void advance();
    QStringList m_lines;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace rw
