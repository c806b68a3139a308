/*
 * Paints the login window's artwork in code: a background with a gradient header, captions and
 * thin frames for the two text boxes, button pictures and an arrow cursor. Each call returns a new
 * pixmap or cursor. Caption and frame positions come from fixed twip rectangles, so those numbers
 * must change together with where the text boxes themselves are placed.
 */
#include "login/LoginArt.h"

#include "ui/Twips.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace login {

QPixmap loginBackground(const QSize &size)
{
    // The pixmap is left unfilled because the two gradient fills below together cover every row.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // a blue header above the version label (blue text on a light ground below it)
    const int header = ui::twips(540);
    QLinearGradient g(0, 0, 0, header);
    g.setColorAt(0.0, QColor(28, 84, 150));
    g.setColorAt(1.0, QColor(58, 128, 196));
    p.fillRect(QRect(0, 0, size.width(), header), g);
    QLinearGradient body(0, header, 0, size.height());
    body.setColorAt(0.0, QColor(238, 244, 251));
    body.setColorAt(1.0, QColor(206, 222, 240));
    p.fillRect(QRect(0, header, size.width(), size.height() - header), body);
    // This 2-pixel orange line on the header boundary is drawn after the body fill so it stays on
    // top.
    p.fillRect(QRect(0, header, size.width(), 2), QColor(240, 170, 60));

    // a few light roofs in the header: the company manages buildings
    p.setPen(QPen(QColor(255, 255, 255, 70), 2));
    // Four roof outlines start 150 px left of the right edge, each 30 px wide (x at w-150, w-120,
    // w-90, w-60). The peaks are at y 8 and the feet 6 px above the header's bottom.
    for (int i = 0; i < 4; ++i) {
        const int x = size.width() - 150 + i * 30;
        p.drawLine(x, header - 6, x + 15, 8);
        p.drawLine(x + 15, 8, x + 30, header - 6);
    }

    QFont title(QStringLiteral("微软雅黑"));
    title.setPixelSize(20);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title is vertically centred in the header, inset 16 px on each side.
    p.drawText(QRect(16, 0, size.width() - 32, header), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("运营管理"));
    QFont sub(QStringLiteral("微软雅黑"));
    sub.setPixelSize(12);
    p.setFont(sub);
    p.setPen(QColor(40, 70, 120));
    p.drawText(QRect(18, header + 6, size.width() - 120, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("物业项目运营管理系统"));

    // captions of the two text boxes, right-aligned in front of them
    QFont label(QStringLiteral("微软雅黑"));
    label.setPixelSize(13);
    p.setFont(label);
    p.setPen(QColor(30, 50, 80));
    const QRect user = ui::twipsRect(2070, 1050, 1755, 254);
    const QRect pass = ui::twipsRect(2070, 1440, 1755, 254);
    // The caption rectangle runs from the left edge to 8 px before the box and extends 3 px above
    // and below it. Right alignment ends the text just in front of the box.
    p.drawText(QRect(0, user.top() - 3, user.left() - 8, user.height() + 6), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("用户名："));
    p.drawText(QRect(0, pass.top() - 3, pass.left() - 8, pass.height() + 6), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("密  码："));
    // a thin frame around the borderless text boxes
    p.setPen(QColor(150, 170, 200));
    p.setBrush(Qt::NoBrush);
    // adjusted(-2, -2, 1, 1) puts the outline just outside the box on every side.
    p.drawRect(user.adjusted(-2, -2, 1, 1));
    p.drawRect(pass.adjusted(-2, -2, 1, 1));

    p.setPen(QPen(QColor(28, 84, 150), 2));
    // Inset by 1 px for a 2 px pen, so the whole border stays inside the pixmap.
    p.drawRect(pm.rect().adjusted(1, 1, -1, -1));
    return pm;
}

QPixmap loginButtonPicture(const QString &text, const QSize &size, bool primary)
{
    QPixmap pm(size);
    // A transparent fill keeps the corners outside the rounded rectangle clear.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, primary ? QColor(70, 140, 210) : QColor(245, 247, 250));
    g.setColorAt(1, primary ? QColor(30, 90, 160) : QColor(200, 208, 220));
    QPainterPath path;
    // The half-pixel offset puts the 1 px outline on pixel centres so it draws sharp.
    path.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 4, 4);
    p.fillPath(path, g);
    p.setPen(primary ? QColor(20, 60, 120) : QColor(130, 140, 160));
    p.drawPath(path);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(primary ? Qt::white : QColor(30, 40, 60));
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

QCursor loginCursor()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 18);
    arrow.lineTo(5.5, 14);
    arrow.lineTo(9, 21);
    arrow.lineTo(12, 19.5);
    arrow.lineTo(8.5, 13);
    arrow.lineTo(14, 13);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(34, 96, 164));
    p.setPen(QPen(Qt::white, 1.2));
    p.drawPath(arrow);
    // The hotspot (1, 1) is the arrow's tip, the point the path starts from.
    return QCursor(pm, 1, 1);
}

} // namespace login
