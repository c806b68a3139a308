#pragma once
// The program's mark, drawn with QPainter only (no fonts, no window system), so the build can also write it
// out as the desktop icon in every size the desktop asks for.
#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace mainwin {

// A house filling r: walls and a pitched roof.
void drawHouse(QPainter &p, const QRectF &r, const QColor &c);
// The program icon at size × size pixels, transparent around the rounded square.
QImage drawProgramIcon(int size);

} // namespace mainwin
