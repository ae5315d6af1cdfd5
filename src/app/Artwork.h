#pragma once
// Rotawell's pictures, drawn in code so that they stay sharp at any size: the logo,
// the splash picture and the home page's banner.
#include <QPixmap>
#include <QWidget>

namespace rw::artwork {

// The brand colours.
QColor brandDark();
QColor brandLight();

// The logo (a house holding a clock face) in a square of the given side.
QPixmap logo(int side);
// The splash picture: rounded corners, transparent outside them.
QPixmap splash();
// A band of the product's artwork, for the About box.
QPixmap band(const QSize& size);
// Draws the home page's banner into rect.
void paintBanner(class QPainter& p, const QRectF& rect);

} // namespace rw::artwork

namespace rw {
// The home page's picture, drawn to fill its place at any size.
class BannerPicture : public QWidget
{
    Q_OBJECT
public:
    explicit BannerPicture(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {640, 220}; }
    QSize minimumSizeHint() const override { return {300, 110}; }

protected:
    void paintEvent(QPaintEvent*) override;
};
} // namespace rw
