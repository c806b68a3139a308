#pragma once
// The login window's pictures, drawn by the program itself: background and the two button images.
#include <QCursor>
#include <QPixmap>
#include <QSize>

namespace login {

QPixmap loginBackground(const QSize &size);
QPixmap loginButtonPicture(const QString &text, const QSize &size, bool primary);
// The window's own mouse pointer: a blue arrow.
QCursor loginCursor();

} // namespace login
