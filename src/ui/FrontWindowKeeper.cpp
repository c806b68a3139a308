/*
 * Remembers the MDI child the user last activated and, when the main window is reactivated or
 * restored from minimised, activates that child again on the next event-loop pass. The
 * subWindowActivated handler records the user's choices. The event filters spot the return and any
 * later click or key. comingBack() arms one pending return, and bringBack() either restores the
 * remembered child or adopts the current one. m_returning and m_userActed carry the state from the
 * filter to the queued call.
 */
#include "ui/FrontWindowKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace ui {

FrontWindowKeeper::FrontWindowKeeper(QMdiArea *area) : QObject(area), m_area(area)
{
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        // what the program does on the way back is not the user's choice
        if (sub && !m_returning)
            m_front = sub;
    });
    area->window()->installEventFilter(this);
    qApp->installEventFilter(this);
}

FrontWindowKeeper::~FrontWindowKeeper()
{
    qApp->removeEventFilter(this);
}

bool FrontWindowKeeper::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        // A click or key press while the return is pending means the user chose for themselves, so
        // bringBack() will keep whatever is active.
        if (m_returning)
            m_userActed = true;
        break;
    case QEvent::ActivationChange:
        if (watched == m_area->window() && m_area->window()->isActiveWindow())
            comingBack();
        break;
    case QEvent::WindowStateChange:
        if (watched == m_area->window() &&
            (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized) &&
            !(m_area->window()->windowState() & Qt::WindowMinimized))
            comingBack();
        break;
    default:
        break;
    }
    return false;
}

void FrontWindowKeeper::comingBack()
{
    // The window's events reach both filters, and one return can bring both an activation and a
    // state change, so this guard makes sure only one bringBack() is queued.
    if (m_returning)
        return;
    m_returning = true;
    m_userActed = false;
    // after Qt has given the focus back (which activates the child holding it)
    QTimer::singleShot(0, this, [this] { bringBack(); });
}

void FrontWindowKeeper::bringBack()
{
    m_returning = false;
    QMdiSubWindow *active = m_area->activeSubWindow();
    // Example: the user clicks another child before the queued call runs, so m_userActed is true
    // and that child becomes m_front instead.
    if (m_userActed || !m_front || m_front->isHidden() || !m_area->subWindowList().contains(m_front)) {
        if (active)
            m_front = active;
        return;
    }
    if (active != m_front) {
        m_area->setActiveSubWindow(m_front);
        m_front->raise();
    }
}

} // namespace ui
