/*
 * Lists the copies that widen the banner: the strip at x 8850 repeated every 300 from x 9150, then
 * the picture's remainder pinned to the box's right 4000.
 */
#include "mainwin/BannerLayout.h"

namespace mainwin {

QVector<BannerCopy> bannerCopies(int w, int h, int pictureWidth, int pictureHeight)
{
    constexpr int kStripSource = 8850;
    constexpr int kStrip = 300;
    constexpr int kRightPart = 4000;
    QVector<BannerCopy> out;
    for (int i = 1; i <= 10000; ++i) {
        const int x = kStripSource + kStrip * i;
        // With w 13500 the right part starts at 9500: strips land at 9150 and 9450, and x 9750
        // ends the loop.
        if (w - kRightPart <= x)
            break;
        out.append({QRect(kStripSource, 0, kStrip, pictureHeight), QRect(x, 0, kStrip, h)});
    }
    out.append({QRect(kStripSource, 0, pictureWidth - kStripSource, pictureHeight),
                QRect(w - kRightPart, 0, kRightPart, h)});
    return out;
}

} // namespace mainwin
