/*
 * Draws the house mark as a filled five-point path and builds the program icon from it: a rounded
 * blue square, the white house and an orange door, all scaled to the size asked for.
 */
#include "mainwin/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace mainwin {

void drawHouse(QPainter &p, const QRectF &r, const QColor &c)
{
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    // The walls rise to 40% of the height below the top; the roof peaks at the middle of the top
    // edge.
    path.lineTo(r.left(), r.top() + r.height() * 0.4);
    path.lineTo(r.center().x(), r.top());
    path.lineTo(r.right(), r.top() + r.height() * 0.4);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    p.fillPath(path, c);
}

QImage drawProgramIcon(int size)
{
    const qreal s = size;
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(34, 96, 164));
    p.setPen(Qt::NoPen);
    // Corner radius is a sixth of the side: 8 pixels at size 48.
    p.drawRoundedRect(QRectF(0, 0, s, s), s / 6.0, s / 6.0);
    drawHouse(p, QRectF(s * 0.18, s * 0.16, s * 0.64, s * 0.66), Qt::white);
    p.fillRect(QRectF(s * 0.42, s * 0.56, s * 0.16, s * 0.26), QColor(240, 170, 60));
    return img;
}

} // namespace mainwin
