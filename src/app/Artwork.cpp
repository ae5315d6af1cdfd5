/*
 * Paints the program's pictures with QPainter at run time. drawLogo draws a house and a clock face
 * in coordinates that are fractions of a square, so one path serves every size. paintBanner fills
 * a rounded gradient, adds translucent circles and the logo, then fits a title and subtitle beside
 * it. splash puts that banner above a light footer line, and band is a plain horizontal gradient.
 * The logo pixmap, the splash and BannerPicture all paint through drawLogo or paintBanner, so a
 * change there shows in every place.
 */
#include "app/Artwork.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace rw::artwork {

QColor brandDark()
{
    return QColor(0x1f, 0x4e, 0x79);
}

QColor brandLight()
{
    return QColor(0x3a, 0x9a, 0xd9);
}

namespace {
void drawLogo(QPainter& p, const QRectF& r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The logo takes the shorter side of r and is centred in it: a 100 x 60 rect gets a 60 x 60
    // square starting 20 pixels from the left.
    const qreal s = qMin(r.width(), r.height());
    const QPointF o(r.center().x() - s / 2, r.center().y() - s / 2);
    // Maps unit coordinates into that square, so every point below is a fraction of the side s.
    auto pt = [&](qreal x, qreal y) { return o + QPointF(x * s, y * s); };

    // Roof peak at the top middle, eaves reaching 0.12 beyond the walls on each side, walls down
    // to 0.92.
    QPainterPath house;
    house.moveTo(pt(0.50, 0.06));
    house.lineTo(pt(0.94, 0.44));
    house.lineTo(pt(0.82, 0.44));
    house.lineTo(pt(0.82, 0.92));
    house.lineTo(pt(0.18, 0.92));
    house.lineTo(pt(0.18, 0.44));
    house.lineTo(pt(0.06, 0.44));
    house.closeSubpath();
    QLinearGradient g(pt(0, 0), pt(0, 1));
    g.setColorAt(0, QColor(0xff, 0xb3, 0x47));
    g.setColorAt(1, QColor(0xe8, 0x6a, 0x1f));
    // Pen width, like every length below, scales with s, so the outline keeps its proportion at 44
    // and 96 pixels alike.
    p.setPen(QPen(Qt::white, s * 0.03, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(house);

    // The clock face sits in the lower part of the house, with a radius of a fifth of the side.
    const QPointF c = pt(0.50, 0.64);
    const qreal rad = s * 0.20;
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, rad, rad);
    p.setPen(QPen(brandDark(), s * 0.04, Qt::SolidLine, Qt::RoundCap));
    // One hand points straight up to 72 % of the radius; the other points right and a little down.
    p.drawLine(c, c + QPointF(0, -rad * 0.72));
    p.drawLine(c, c + QPointF(rad * 0.55, rad * 0.25));
    // Restores the caller's pen, brush and hints, since paintBanner goes on drawing after this
    // call.
    p.restore();
}
} // namespace

QPixmap logo(int side)
{
    QPixmap pm(side, side);
    // Filled transparent first, because a new QPixmap's contents are undefined.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    drawLogo(p, QRectF(0, 0, side, side));
    return pm;
}

void paintBanner(QPainter& p, const QRectF& r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, brandDark());
    g.setColorAt(1, brandLight());
    QPainterPath frame;
    // The fill and the clip share this path, so the circles below stay inside the rounded corners.
    frame.addRoundedRect(r, 10, 10);
    p.fillPath(frame, g);
    p.setClipPath(frame);

    // Soft circles for depth.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 22));
    p.drawEllipse(QPointF(r.right() - r.height() * 0.3, r.top() + r.height() * 0.2), r.height() * 0.8, r.height() * 0.8);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.55, r.bottom()), r.height() * 0.5, r.height() * 0.5);

    // The logo is 62 % of the height unless a quarter of the width is smaller; for the 640 x 220
    // size hint that is 136.4 against 160, so 136.4.
    const qreal logoSide = qMin(r.height() * 0.62, r.width() * 0.26);
    const QRectF logoRect(r.left() + logoSide * 0.3, r.center().y() - logoSide / 2, logoSide, logoSide);
    drawLogo(p, logoRect);

    // The texts take what room is left beside the logo, shrinking to fit it.
    const qreal textLeft = logoRect.right() + logoSide * 0.25;
    // Leaves a right margin of 8 % of the height.
    const qreal textWidth = r.right() - textLeft - r.height() * 0.08;
    const QString titleText = QStringLiteral("Rotawell");
    QFont title(QStringLiteral("Liberation Sans"));
    title.setBold(true);
    // Starts at 28 % of the height, never under 12 pixels, and shrinks a pixel at a time until the
    // title fits the width; at 12 it stops shrinking whatever the width.
    int titleSize = qMax(12, int(r.height() * 0.28));
    title.setPixelSize(titleSize);
    while (titleSize > 12 && QFontMetricsF(title).horizontalAdvance(titleText) > textWidth)
        title.setPixelSize(--titleSize);
    p.setFont(title);
    p.setPen(Qt::white);
    const QRectF titleRect(textLeft, r.top() + r.height() * 0.18, textWidth, r.height() * 0.38);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom, titleText);

    const QString subText = QObject::tr("Home care, organised: staff, clients and visits in one place");
    const QRectF subRect(textLeft, titleRect.bottom() + r.height() * 0.04, textWidth, r.bottom() - titleRect.bottom() - r.height() * 0.1);
    QFont sub(QStringLiteral("Liberation Sans"));
    // The subtitle starts at the smaller of 10 % of the height and half the title size, never
    // below 9, and shrinks until its word-wrapped height fits subRect.
    int subSize = qMax(9, qMin(int(r.height() * 0.10), titleSize / 2));
    sub.setPixelSize(subSize);
    while (subSize > 9
           && QFontMetricsF(sub).boundingRect(subRect, Qt::TextWordWrap, subText).height() > subRect.height())
        sub.setPixelSize(--subSize);
    p.setFont(sub);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(subRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subText);
    p.restore();
}

QPixmap splash()
{
    const QSize size(460, 280);
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The banner leaves the bottom 48 pixels free for the footer; the half-pixel inset keeps its
    // antialiased edge inside the pixmap.
    paintBanner(p, QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -48));
    // Set again because paintBanner restored the painter to the state it had before the call.
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath foot;
    // The footer is 44 pixels tall and starts at 236, 4 pixels below the banner's bottom edge at
    // 232.
    foot.addRoundedRect(QRectF(0.5, size.height() - 44, size.width() - 1, 43.5), 10, 10);
    p.fillPath(foot, QColor(0xf4, 0xf6, 0xf9));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(0x44, 0x4c, 0x56));
    p.drawText(QRectF(16, size.height() - 44, size.width() - 32, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QObject::tr("Starting Rotawell..."));
    return pm;
}

QPixmap band(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The gradient runs along x only: dark at the left, light at the right.
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, brandDark());
    g.setColorAt(1, brandLight());
    p.fillRect(QRect(QPoint(0, 0), size), g);
    return pm;
}

} // namespace rw::artwork

namespace rw {
BannerPicture::BannerPicture(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(tr("Rotawell"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BannerPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Painted from scratch at the widget's current size on every paint, so it stays sharp as the
    // layout resizes it.
    artwork::paintBanner(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
} // namespace rw
