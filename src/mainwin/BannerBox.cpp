/*
 * Draws the banner: paintEvent fills the box with the palette's window colour, draws the picture
 * unscaled, then draws the drawing layer over it. PaintBanner rebuilds that layer at the current
 * size from copies of the picture that bannerCopies lays out in twips.
 */
#include "mainwin/BannerBox.h"

#include "mainwin/BannerLayout.h"
#include "ui/Twips.h"

#include <QPainter>

namespace mainwin {

namespace {
QRectF toPixels(const QRect &twipsRect)
{
    // Twips are divided by the twips-per-pixel factor and kept as floating point, so fractional
    // pixel positions are not rounded here.
    const qreal k = ui::kTwipsPerPixel;
    return QRectF(twipsRect.x() / k, twipsRect.y() / k, twipsRect.width() / k, twipsRect.height() / k);
}
} // namespace

BannerBox::BannerBox(const QPixmap &picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{
    setObjectName(QStringLiteral("Picture1"));
    setFixedHeight(ui::twips(810));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BannerBox::PaintBanner()
{
    // Cls: the drawing goes, the picture stays
    m_drawing = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_drawing.fill(Qt::transparent);
    if (!m_picture.isNull() && !size().isEmpty()) {
        const QImage picture = m_picture.toImage();
        QPainter p(&m_drawing);
        // Source mode makes each copy replace the pixels under it instead of blending with them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const auto copies = bannerCopies(ui::toTwips(width()), ui::toTwips(height()), ui::toTwips(picture.width()),
                                         ui::toTwips(picture.height()));
        for (const BannerCopy &c : copies)
            p.drawImage(toPixels(c.destination), picture, toPixels(c.source));
    }
    update();
}

void BannerBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.drawPixmap(0, 0, m_picture);
    if (!m_drawing.isNull())
        p.drawImage(0, 0, m_drawing);
}

void BannerBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The drawing is rebuilt on every resize, so it always matches the box's current size.
    PaintBanner();
}

} // namespace mainwin
