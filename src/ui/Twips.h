#pragma once
// Layouts are given in twips: 15 twips a pixel at 96 dpi.
#include <QRect>

namespace ui {
constexpr int kTwipsPerPixel = 15;
constexpr int twips(int t) { return (t + kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr int toTwips(int px) { return px * kTwipsPerPixel; }
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
} // namespace ui
