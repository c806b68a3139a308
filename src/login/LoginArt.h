#pragma once
// The login window's pictures, drawn by the program itself: background and the two button images.
#include <QPixmap>
#include <QSize>

namespace login {

QPixmap loginBackground(const QSize &size);
QPixmap loginButtonPicture(const QString &text, const QSize &size, bool primary);

} // namespace login
