// Draws the main window's background picture and writes it as a BMP file, or PNG-compressed under the
// same name for the package (the program reads either by its content), at build time.
// Shapes only, no text: no font or window system is needed.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2 && !(argc == 3 && QByteArray(argv[2]) == "PNG")) {
        std::fprintf(stderr, "usage: %s OUTPUT.BMP [PNG]\n", argv[0]);
        return 2;
    }
    const char *format = argc == 3 ? "PNG" : "BMP";
    const int w = 1024, h = 640;
    QImage img(w, h, QImage::Format_RGB32);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0.0, QColor(222, 232, 244));
        sky.setColorAt(0.65, QColor(196, 212, 232));
        sky.setColorAt(1.0, QColor(176, 194, 218));
        p.fillRect(img.rect(), sky);

        QRadialGradient glow(w * 0.78, h * 0.22, h * 0.45);
        glow.setColorAt(0, QColor(255, 255, 255, 150));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(img.rect(), glow);

        // two rows of buildings, the far one lighter
        auto row = [&](int seed, int base, int maxH, const QColor &c) {
            unsigned s = unsigned(seed);
            int x = -10;
            while (x < w) {
                s = s * 1103515245u + 12345u;
                const int bw = 40 + int((s >> 16) % 60);
                s = s * 1103515245u + 12345u;
                const int bh = maxH / 3 + int((s >> 16) % unsigned(maxH * 2 / 3));
                p.fillRect(QRect(x, base - bh, bw, bh), c);
                if (((s >> 20) & 3) == 0) { // a pitched roof now and then
                    QPainterPath roof;
                    roof.moveTo(x, base - bh);
                    roof.lineTo(x + bw / 2.0, base - bh - bw / 3.0);
                    roof.lineTo(x + bw, base - bh);
                    roof.closeSubpath();
                    p.fillPath(roof, c);
                }
                x += bw + 6;
            }
        };
        row(7, h - 70, 260, QColor(170, 188, 214));
        row(11, h - 40, 180, QColor(142, 164, 196));
        p.fillRect(QRect(0, h - 40, w, 40), QColor(126, 148, 180));
        p.fillRect(QRect(0, h - 40, w, 3), QColor(240, 170, 60));
    }
    if (!img.convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(argv[1]), format, format[0] == 'P' ? 0 : -1)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
