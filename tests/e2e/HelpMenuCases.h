#pragma once
// The walk's cases for the items of the menu 帮助, which open no database window.
class QAction;
class QMainWindow;

namespace e2e {

// Opens the item's window, checks it and closes it with its own button; false when the item is not
// one of 帮助's.
bool runHelpMenuItem(QMainWindow *mainWindow, QAction *item);

} // namespace e2e
