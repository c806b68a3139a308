/*
 * Paints the main window's two pictures in code. The banner pixmap has a vertical gradient band,
 * an accent line, the house mark, a title and subtitle, and a row of translucent blocks on the
 * right. The icon gathers drawProgramIcon at three sizes. Pixel positions in the banner are fixed,
 * while its overall size comes from ui::twips.
 */
#include "mainwin/MainArt.h"

#include "mainwin/ProgramIcon.h"
#include "ui/Twips.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace mainwin {

QPixmap makeBannerPicture()
{
    const int w = ui::twips(12855);
    const int h = ui::twips(810);
    QPixmap pm(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // the band only changes from top to bottom, so the repeated strip joins without seams
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0.0, QColor(34, 96, 164));
    g.setColorAt(1.0, QColor(18, 60, 112));
    p.fillRect(pm.rect(), g);
    // A 3-pixel accent line along the bottom; it is the same across the width, so it repeats
    // cleanly too.
    p.fillRect(QRect(0, h - 3, w, 3), QColor(240, 170, 60));

    // mark and title on the left
    drawHouse(p, QRectF(14, 9, 34, 34), QColor(255, 255, 255, 230));
    // The door, cut into the house in the band's darker blue.
    p.fillRect(QRectF(26, 28, 10, 15), QColor(34, 96, 164));
    QFont title(QStringLiteral("微软雅黑"));
    title.setPixelSize(22);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(60, 4, 400, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("项目运营管理"));
    QFont sub(QStringLiteral("微软雅黑"));
    sub.setPixelSize(11);
    p.setFont(sub);
    p.setPen(QColor(200, 220, 245));
    p.drawText(QRect(61, 32, 400, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("管理处 · 合同 · 台账 · 应收未收"));

    // skyline on the right-hand part (right of x 8850 + a margin)
    const QColor sky(255, 255, 255, 70);
    const int base = h - 3;
    // Widths and heights pair by index; each block stands on the accent line, and the next starts
    // 4 pixels after it.
    const int x0 = ui::twips(8850) + 60;
    const int widths[] = {18, 26, 14, 30, 20, 24, 16, 22};
    const int heights[] = {22, 36, 28, 44, 30, 40, 24, 34};
    int x = x0;
    // Stops after the eighth block or once x comes within 8 pixels of the right edge; a block
    // begun just before may run past the edge and is clipped by the pixmap.
    for (int i = 0; i < 8 && x < w - 8; ++i) {
        p.fillRect(QRect(x, base - heights[i], widths[i], heights[i]), sky);
        x += widths[i] + 4;
    }
    return pm;
}

QIcon makeProgramIcon()
{
    QIcon icon;
    // Three pixmap sizes, so QIcon can pick the nearest one for each use instead of scaling a
    // single picture.
    for (int s : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(drawProgramIcon(s)));
    return icon;
}

} // namespace mainwin
