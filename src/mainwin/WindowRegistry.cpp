#include "mainwin/WindowRegistry.h"

#include <QHash>

namespace mainwin {

namespace {
QHash<QString, WindowFactory> &registry()
{
    static QHash<QString, WindowFactory> r;
    return r;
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
}

} // namespace mainwin
