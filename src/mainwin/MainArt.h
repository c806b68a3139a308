#pragma once
// The main window's own pictures, drawn by the program: the banner and the program icon.
#include <QIcon>
#include <QPixmap>

namespace mainwin {

// 12855 × 810 twips: title on the left, an even band from x 8850 that repeats, a skyline on the right.
QPixmap makeBannerPicture();
QIcon makeProgramIcon();

} // namespace mainwin
