#include "ui/Dialogs.h"

#include <cstdio>

namespace ui {

namespace {
ConsoleDialogs consoleDialogs;
Dialogs *current = nullptr;
}

Dialogs &dialogs()
{
    return current ? *current : consoleDialogs;
}

Dialogs *setDialogs(Dialogs *service)
{
    Dialogs *old = current;
    current = service;
    return old;
}

void ConsoleDialogs::message(const QString &text, const QString &title, Icon)
{
    const QString line = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

bool ConsoleDialogs::question(const QString &text, const QString &title, Icon icon)
{
    message(text, title, icon);
    return false;
}

QString ConsoleDialogs::saveFileName(const QString &, const QString &, const QString &)
{
    return QString();
}

} // namespace ui
