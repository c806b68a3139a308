#pragma once
// Which window a menu item of the main window opens. The program registers each window's factory under
// the caption of its menu item; the main window decides modal or not and what to do with the window.
// Items the main window does not know itself (the reports) are given by the program with their menu.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace mainwin {

using WindowFactory = std::function<QWidget *(QWidget *parent)>;

// Registers (or replaces) the factory of a menu item. An empty factory removes the entry.
void registerWindow(const QString &menuItem, WindowFactory factory);
// The factory of a menu item; empty when none is registered.
WindowFactory windowFactory(const QString &menuItem);
void clearWindowRegistry();

// An item the program puts into a menu: its caption (also its objectName) and the window it opens, not
// modal.
struct ProgramMenuItem {
    QString caption;
    WindowFactory factory;
};
// Sets the items the program puts into the level 1 menu `menu`, after the main window's own items and
// in this order; replaces those set before (their factories go with them). A main window built
// afterwards shows them.
void setProgramMenuItems(const QString &menu, const QList<ProgramMenuItem> &items);
// The captions set for `menu`, in menu order.
QStringList programMenuItems(const QString &menu);

} // namespace mainwin
