#pragma once
// The copies that stretch the banner picture over any width, in twips: the picture's left part stays,
// one 300-wide strip from x 8850 repeats, and the picture's right part fills the last 4000.
#include <QRect>
#include <QVector>

namespace mainwin {

struct BannerCopy {
    QRect source;       // in the banner picture
    QRect destination;  // in the banner box
};

// w, h: inner size of the banner box; pictureWidth, pictureHeight: size of the banner picture.
QVector<BannerCopy> bannerCopies(int w, int h, int pictureWidth, int pictureHeight);

} // namespace mainwin
