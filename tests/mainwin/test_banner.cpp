#include "mainwin/BannerBox.h"
#include "mainwin/BannerLayout.h"
#include "mainwin/MainArt.h"
#include "ui/Twips.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace mainwin;

TEST(Banner, CopiesForWidths)
{
    const int pw = 12855, ph = 810, h = 810;
    struct Case {
        int width;
        int strips;
    };
    // a strip at x needs w - 4000 > x, the first one sits at 9150
    for (const Case c : {Case{5000, 0}, Case{13150, 0}, Case{13151, 1}, Case{13450, 1}, Case{13451, 2},
                         Case{19200, 21}}) {
        const auto copies = bannerCopies(c.width, h, pw, ph);
        ASSERT_EQ(copies.size(), c.strips + 1) << c.width;
        for (int i = 0; i < c.strips; ++i) {
            EXPECT_EQ(copies[i].source, QRect(8850, 0, 300, ph));
            EXPECT_EQ(copies[i].destination, QRect(8850 + 300 * (i + 1), 0, 300, h));
        }
        EXPECT_EQ(copies.last().source, QRect(8850, 0, pw - 8850, ph)) << c.width;
        EXPECT_EQ(copies.last().destination, QRect(c.width - 4000, 0, 4000, h)) << c.width;
    }
}

namespace {
// Left of x 590 px red, the strip 590..610 green, the rest blue: where each copy lands shows in the colour.
QPixmap stripedPicture()
{
    QPixmap pm(ui::twips(12855), ui::twips(810));
    QPainter p(&pm);
    p.fillRect(0, 0, 590, pm.height(), Qt::red);
    p.fillRect(590, 0, 20, pm.height(), Qt::green);
    p.fillRect(610, 0, pm.width() - 610, pm.height(), Qt::blue);
    return pm;
}
} // namespace

TEST(Banner, NarrowBannerDrawsNoMiddleStrips)
{
    BannerBox box(stripedPicture());
    box.show();
    box.resize(800, ui::twips(810)); // 12000 twips: narrower than 9150 + 4000
    const QImage &d = box.drawing();
    const int right = 800 - ui::twips(4000);
    for (int x = 0; x < right; x += 7)
        EXPECT_EQ(qAlpha(d.pixel(x, 20)), 0) << x; // nothing drawn left of the right-hand part
    EXPECT_EQ(QColor(d.pixel(right + 2, 20)), QColor(Qt::green)); // the right part starts with the source at 8850
    EXPECT_EQ(QColor(d.pixel(799, 20)), QColor(Qt::blue));
}

TEST(Banner, WideBannerRepeatsTheStripAndRedrawsOnResize)
{
    BannerBox box(stripedPicture());
    box.show();
    box.resize(1200, ui::twips(810));
    const QImage &d = box.drawing();
    ASSERT_EQ(d.width(), 1200);
    for (int x = 610; x < 1200 - ui::twips(4000) - 20; x += 5)
        EXPECT_EQ(QColor(d.pixel(x, 30)), QColor(Qt::green)) << x;
    EXPECT_EQ(qAlpha(d.pixel(300, 30)), 0); // the picture's own left part is not painted over
    box.resize(700, ui::twips(810));
    EXPECT_EQ(box.drawing().width(), 700);
    EXPECT_EQ(qAlpha(box.drawing().pixel(420, 30)), 0);
}

TEST(Banner, ShippedPictureFitsTheLayout)
{
    const QPixmap pm = makeBannerPicture();
    EXPECT_EQ(pm.height(), ui::twips(810));
    EXPECT_GT(ui::toTwips(pm.width()), 8850 + 300); // the strip and a right-hand part exist
}
