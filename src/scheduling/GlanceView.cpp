#include "scheduling/GlanceView.h"

#include <QLocale>
#include <QPainter>
#include <QSet>

namespace rw::sched {

namespace {
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00);
constexpr int kLineSpacing = 2;
const char* kDayLetters = "SMTWTFS"; // the week starts on Sunday
} // namespace

GlanceView::GlanceView(Span span, ScheduleManager* manager, QWidget* parent)
    : QWidget(parent), m_span(span), m_manager(manager)
{
    setObjectName(span == Span::Week ? QStringLiteral("JvTFWeeks1") : QStringLiteral("JvTFMonths1"));
    setAccessibleName(span == Span::Week ? tr("Week view") : tr("Month view"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_manager, &ScheduleManager::changed, this, [this] {
        m_linesDirty = true;
        update();
    });
}

GlanceView::~GlanceView() { m_manager->releaseNeeds(this); }

void GlanceView::setScheduleNames(const QStringList& names)
{
    m_names = names;
    redraw();
}

void GlanceView::setDisplayDate(const QDate& date)
{
    if (!date.isValid() || date == m_displayDate)
        return;
    m_displayDate = date;
    redraw();
}

QList<QDate> GlanceView::dates() const
{
    QDate first;
    int days = 7;
    if (m_span == Span::Week) {
        first = m_displayDate.addDays(-(m_displayDate.dayOfWeek() % 7));
    } else {
        const QDate firstOfMonth(m_displayDate.year(), m_displayDate.month(), 1);
        first = firstOfMonth.addDays(-(firstOfMonth.dayOfWeek() % 7));
        days = 42;
    }
    QList<QDate> out;
    for (int i = 0; i < days; ++i)
        out << first.addDays(i);
    return out;
}

void GlanceView::redraw()
{
    QList<SchedKey> keys;
    const QList<QDate> shown = dates();
    for (const QString& n : std::as_const(m_names))
        if (!n.isEmpty()) // no employee chosen: nothing to show
            for (const QDate& d : shown)
                keys.append({n, d});
    m_linesDirty = true;
    m_manager->setNeeds(this, keys);
    update();
}

void GlanceView::layOutLines(const QList<QDate>& shown, const QSizeF& cell) const
{
    const QFontMetrics fm(font());
    m_cellLines.clear();
    for (const QDate& date : shown) {
        QList<QStaticText> lines;
        double y = fm.height() + kLineSpacing;
        for (const QString& line : linesOf(date)) {
            if (y + fm.height() > cell.height())
                break;
            QStaticText text(fm.elidedText(line, Qt::ElideRight, int(cell.width()) - 6));
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), font());
            lines << text;
            y += fm.height() + kLineSpacing;
        }
        m_cellLines << lines;
    }
    m_linesCell = cell;
    m_linesDirty = false;
}

QStringList GlanceView::linesOf(const QDate& date) const
{
    QStringList lines;
    QSet<const Appointment*> seen;
    QList<std::pair<const Appointment*, QString>> entries;
    for (const QString& n : m_names) {
        const Schedule* s = m_manager->schedule(n, date);
        if (!s)
            continue;
        for (const Appointment* a : s->appts()) {
            if (seen.contains(a))
                continue;
            seen.insert(a);
            entries.append({a, n});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.first->start() < y.first->start(); });
    for (const auto& [a, name] : entries) {
        // A visit over several days shows where it goes on from or to.
        const QString from = a->startDate() == date ? a->startTime().toString(QStringLiteral("HH:mm")) : QStringLiteral("...");
        const QString to = a->endDate() == date ? a->endTime().toString(QStringLiteral("HH:mm")) : QStringLiteral("...");
        const QString when = from + QLatin1Char('-') + to;
        QString line = when + QLatin1Char(' ') + a->description();
        if (m_names.size() > 1)
            line = name + QStringLiteral(": ") + line;
        lines << line;
    }
    return lines;
}

QString GlanceView::title() const
{
    const QLocale locale;
    if (m_span == Span::Month)
        return locale.toString(m_displayDate, QStringLiteral("MMMM yyyy"));
    const QList<QDate> d = dates();
    return tr("Week of %1").arg(locale.toString(d.first(), QLocale::LongFormat));
}

void GlanceView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSize(font().pointSize() + 4);
    const int titleH = QFontMetrics(titleFont).height() + 8;
    p.setFont(titleFont);
    p.setPen(kNavy);
    p.drawText(QRect(0, 0, width(), titleH), Qt::AlignCenter, title());

    p.setFont(font());
    const QFontMetrics fm(font());
    const int letterH = fm.height() + 4;
    const QList<QDate> shown = dates();
    const int rows = int(shown.size()) / 7;
    const double cw = width() / 7.0;
    const double ch = double(height() - titleH - letterH) / rows;
    p.setPen(Qt::black);
    for (int d = 0; d < 7; ++d)
        p.drawText(QRectF(d * cw, titleH, cw, letterH), Qt::AlignCenter, QString(QLatin1Char(kDayLetters[d])));
    if (m_linesDirty || m_linesCell != QSizeF(cw, ch) || m_cellLines.size() != shown.size())
        layOutLines(shown, QSizeF(cw, ch));
    for (int i = 0; i < shown.size(); ++i) {
        const QRectF cell((i % 7) * cw, titleH + letterH + (i / 7) * ch, cw, ch);
        const QDate date = shown[i];
        const bool inMonth = m_span == Span::Week || date.month() == m_displayDate.month();
        p.fillRect(cell, inMonth ? Qt::white : QColor(0xf0, 0xf0, 0xf0));
        p.setPen(Qt::black);
        p.drawRect(cell);
        p.drawText(cell.adjusted(3, 1, -3, 0), Qt::AlignRight | Qt::AlignTop, QString::number(date.day()));
        p.setPen(kMaroon);
        double y = cell.top() + fm.height() + kLineSpacing;
        for (const QStaticText& line : std::as_const(m_cellLines[i])) {
            p.drawStaticText(QPointF(cell.left() + 3, y), line);
            y += fm.height() + kLineSpacing;
        }
    }
}

} // namespace rw::sched
