/*
 * Holds the process-wide Dialogs service. setDialogs installs one and returns the previous
 * service, and dialogs() returns it or, when none is set, a console fallback. The fallback prints
 * to stderr and answers every question with no or Cancel. AskingWindow records the window that is
 * asking, and restores the previous one when it is destroyed, so nested askers unwind in order.
 */
#include "ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace ui {

bool replaceAccepted(const QString &target)
{
    // When the file does not exist, no question is asked.
    if (!QFileInfo::exists(target))
        return true;
    return dialogs().question(QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(target)),
                              QStringLiteral("系统提示"), Icon::Question);
}

namespace {
ConsoleDialogs consoleDialogs;
Dialogs *current = nullptr;
// The QPointer makes askingWindow return null once that window has been destroyed.
QPointer<QObject> asking;
}

AskingWindow::AskingWindow(QObject *window) : m_previous(asking)
{
    asking = window;
}

AskingWindow::~AskingWindow()
{
    asking = m_previous;
}

QObject *askingWindow()
{
    return asking.data();
}

Dialogs &dialogs()
{
    return current ? *current : consoleDialogs;
}

Dialogs *setDialogs(Dialogs *service)
{
    // The previous service is returned so the caller can put it back afterwards.
    Dialogs *old = current;
    current = service;
    return old;
}

void ConsoleDialogs::message(const QString &text, const QString &title, Icon)
{
    const QString line = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

bool ConsoleDialogs::question(const QString &text, const QString &title, Icon icon, Answer)
{
    message(text, title, icon);
    // A console cannot ask, so every question counts as refused.
    return false;
}

Answer ConsoleDialogs::questionYesNoCancel(const QString &text, const QString &title, Icon icon)
{
    message(text, title, icon);
    return Answer::Cancel;
}

QString ConsoleDialogs::saveFileName(const QString &, const QString &, const QString &)
{
    return QString();
}

} // namespace ui
