#pragma once
// Picture1: the banner across the top of the main window. It shows its picture and, over it, what
// PaintBanner has drawn; the drawing persists across repaints until the next PaintBanner clears it.
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace mainwin {

class BannerBox : public QWidget {
    Q_OBJECT
public:
    explicit BannerBox(const QPixmap &picture, QWidget *parent = nullptr);

    // Stretches the banner picture over the current width (runs on every resize).
    void PaintBanner();

    const QPixmap &picture() const { return m_picture; }
    // What PaintBanner drew, in pixels of the box (transparent where nothing was drawn).
    const QImage &drawing() const { return m_drawing; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap m_picture;
    QImage m_drawing;
};

} // namespace mainwin
