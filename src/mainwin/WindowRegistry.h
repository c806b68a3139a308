#pragma once
// Which window a menu item of the main window opens. The program registers each window's factory under
// the caption of its menu item; the main window decides modal or not and what to do with the window.
#include <QString>

#include <functional>

class QWidget;

namespace mainwin {

using WindowFactory = std::function<QWidget *(QWidget *parent)>;

// Registers (or replaces) the factory of a menu item. An empty factory removes the entry.
void registerWindow(const QString &menuItem, WindowFactory factory);
// The factory of a menu item; empty when none is registered.
WindowFactory windowFactory(const QString &menuItem);
void clearWindowRegistry();

} // namespace mainwin
