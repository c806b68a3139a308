/*
 * Keeps two process-wide tables in function statics: menu caption to window factory, and level-1
 * menu to the captions the program adds to it. setProgramMenuItems keeps them in step, so
 * replacing a menu's items also drops the old factories.
 */
#include "mainwin/WindowRegistry.h"

#include <QHash>

namespace mainwin {

namespace {
QHash<QString, WindowFactory> &registry()
{
    static QHash<QString, WindowFactory> r;
    return r;
}

QHash<QString, QStringList> &programMenus()
{
    static QHash<QString, QStringList> m;
    return m;
}
} // namespace

void registerWindow(const QString &menuItem, WindowFactory factory)
{
    if (factory)
        registry().insert(menuItem, std::move(factory));
    else
        registry().remove(menuItem);
}

WindowFactory windowFactory(const QString &menuItem)
{
    return registry().value(menuItem);
}

void clearWindowRegistry()
{
    registry().clear();
    programMenus().clear();
}

void setProgramMenuItems(const QString &menu, const QList<ProgramMenuItem> &items)
{
    // take empties the menu's old list and unregisters its factories; a caption that was also
    // registered elsewhere loses its factory too.
    for (const QString &old : programMenus().take(menu))
        registry().remove(old);
    QStringList captions;
    for (const ProgramMenuItem &item : items) {
        captions << item.caption;
        // An empty factory removes the entry instead, while the caption is still listed for the
        // menu.
        registerWindow(item.caption, item.factory);
    }
    // An empty list leaves no entry, and programMenuItems then returns an empty list.
    if (!captions.isEmpty())
        programMenus().insert(menu, captions);
}

QStringList programMenuItems(const QString &menu)
{
    return programMenus().value(menu);
}

} // namespace mainwin
