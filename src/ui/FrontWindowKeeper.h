#pragma once
// Keeps the child window that was in front of a multiple-document area in front when the user comes
// back to the program (Alt+Tab, a click on the taskbar, a restore from minimised). On its way back
// Qt gives the keyboard focus to the main window's last focus widget, or to the first one in tab
// order, and whichever child holds that widget is activated and raised; a restore shows the
// children again. Neither is a choice of the user's, so the child in front when the program was
// left is brought back — unless the user clicked or typed somewhere since coming back.
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>

class QMdiArea;

namespace ui {

class FrontWindowKeeper final : public QObject {
    Q_OBJECT
public:
    explicit FrontWindowKeeper(QMdiArea *area);
    ~FrontWindowKeeper() override;

    // The child that is brought back to the front.
    QMdiSubWindow *front() const { return m_front.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void comingBack();
    void bringBack();

    QMdiArea *m_area;
    QPointer<QMdiSubWindow> m_front;
    bool m_returning = false;
    bool m_userActed = false;
};

} // namespace ui
