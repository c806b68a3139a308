#include "mainwin/SharedProcedures.h"

#include "ui/Dialogs.h"
#include "ui/Messages.h"
#include "ui/FlexGrid.h"

#include <QMainWindow>
#include <QPointer>

namespace mainwin {

namespace {
QPointer<QMainWindow> g_mainWindow;
QPointer<QWidget> g_clientArea;
}

void setMainWindow(QMainWindow *w)
{
    g_mainWindow = w;
}

QMainWindow *mainWindow()
{
    return g_mainWindow.data();
}

void setMainClientArea(QWidget *area)
{
    g_clientArea = area;
}

void CentreOnMainWindow(QWidget *window)
{
    if (!window || !g_mainWindow)
        return;
    QWidget *area = g_clientArea ? g_clientArea.data()
        : g_mainWindow->centralWidget() ? g_mainWindow->centralWidget()
                                        : g_mainWindow.data();
    const QRect client = area->rect();
    // A top-level dialog is placed in screen coordinates over the client area; a child window (an MDI
    // child, whose parent is the client area's viewport) in its parent's coordinates. The parent need
    // not be an ancestor of the client area, so the mapping goes through the screen.
    QPoint origin = area->mapToGlobal(QPoint(0, 0));
    if (QWidget *parent = window->parentWidget(); parent && !window->isWindow())
        origin = parent->mapFromGlobal(origin);
    window->move(origin.x() + (client.width() - window->width()) / 2,
                 origin.y() + (client.height() - window->height()) / 2);
}

void ReportProcedureError(int errorNumber, const QString &procedureName)
{
    ui::dialogs().message(QString::number(errorNumber) + QLatin1Char(' ') + procedureName, QString(), ui::Icon::None);
}

void ReportProcedureError(const db::DbError &error, const QString &procedureName)
{
    ui::dialogs().message(ui::withReason(QString::number(error.number()) + QLatin1Char(' ') + procedureName, error),
                          QString(), ui::Icon::None);
}

void ResetGridRows(ui::FlexGrid *grid)
{
    grid->setRows(1);
    grid->setRows(2);
}

} // namespace mainwin
