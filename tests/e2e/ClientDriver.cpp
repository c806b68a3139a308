/*
 * Acts as a user on the client's widgets. Synthetic key events carry text into focused controls,
 * and mouse clicks land at computed points: a widget's centre, a check box's indicator or an
 * item's visual rectangle. Waits run the event loop until a condition holds. Modal windows opened
 * with exec() are answered by a polling timer that is started before the opening action and fires
 * inside the dialog's nested event loop; its success flag is a single static shared by all calls.
 * The login helpers and openProjectEditor build on these to reach the main window and its
 * subwindows.
 */
#include "ClientDriver.h"

#include "ClientStart.h"
#include "ScriptedDialogs.h"
#include "login/LoginWindow.h"
#include "mainwin/MainWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAction>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace e2e {

void typeText(QWidget *w, const QString &text)
{
    ASSERT_NE(w, nullptr);
    w->setFocus(Qt::MouseFocusReason);
    for (const QChar ch : text) {
        // a key event that carries the character, as an input method delivers it
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

void retype(QLineEdit *edit, const QString &text)
{
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled() && !edit->isReadOnly()) << edit->objectName().toStdString();
    edit->setFocus(Qt::MouseFocusReason);
    // Ctrl+A selects everything and Delete removes the selection, so the typed text replaces the
    // old one. An empty text leaves the edit empty.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
    EXPECT_EQ(edit->text(), text) << edit->objectName().toStdString();
}

void click(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    // A hidden or disabled widget fails the test instead of getting a click a user could not give.
    ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void clickCheckBox(QCheckBox *box)
{
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible() && box->isEnabled()) << box->objectName().toStdString();
    QStyleOptionButton opt;
    opt.initFrom(box);
    // The indicator rectangle comes from the box's style, with options initialised from the box,
    // so the click hits the drawn square wherever the style places it.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

void clickIndex(QAbstractItemView *view, const QModelIndex &index)
{
    ASSERT_TRUE(index.isValid());
    // Scrolling first puts visualRect inside the viewport. The click goes to the viewport because
    // visualRect is in its coordinates.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

void doubleClickIndex(QAbstractItemView *view, const QModelIndex &index)
{
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // A single click at the same point comes before the double click, as the first click of a real
    // double click would.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

const bool &whenModal(const QString &objectName, std::function<void(QWidget *)> body)
{
    // One flag serves all calls. It is reset on each call and returned by reference, so it can be
    // read after exec() returns, but the next call overwrites it.
    static bool ran = false;
    ran = false;
    // The timer has no parent; every path that stops it also schedules its deletion.
    auto *timer = new QTimer;
    timer->setInterval(20);
    const QDeadlineTimer deadline(30000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, objectName, body = std::move(body)] {
        // Held in a QPointer because the body may close and delete the window; it is checked again
        // before closing.
        QPointer<QWidget> w = QApplication::activeModalWidget();
        if (w && w->objectName() == objectName && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            ran = true;
            body(w);
            if (w && w->isVisible())
                w->close();
            return;
        }
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            // After 30 seconds the failure names the modal widget that was active instead. That
            // widget is then closed so a waiting exec() returns rather than hanging the test.
            ADD_FAILURE() << "no modal window " << objectName.toStdString() << " came; the active modal widget is "
                          << (w ? w->objectName().toStdString() : std::string("none"));
            if (w)
                w->close();
        }
    });
    timer->start();
    return ran;
}

bool waitFor(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(10);
    // done() is evaluated once more, so a condition that became true just at the deadline still
    // counts.
    return done();
}

QPushButton *button(QWidget *w, const char *name)
{
    return child<QPushButton>(w, name);
}

void screenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("OPS_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    // Pending events are processed first so the grab shows the latest painting. The whole
    // top-level window is saved.
    QApplication::processEvents();
    w->window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

std::unique_ptr<client::Client> logIn(const QString &user, const testing_support::ScriptedDialogs &dialogs)
{
    // Started with an empty argument list.
    auto c = std::make_unique<client::Client>(QStringList{});
    logIn(*c, user, dialogs);
    return c;
}

void logIn(const client::Client &c, const QString &user, const testing_support::ScriptedDialogs &dialogs)
{
    login::LoginWindow *lw = c.loginWindow();
    EXPECT_NE(lw, nullptr);
    if (!lw)
        return;
    typeText(child<QLineEdit>(lw, QStringLiteral("TxtUser")), user);
    // The password typed is the user text itself.
    typeText(child<QLineEdit>(lw, QStringLiteral("txtPassword")), user);
    click(button(lw, "cmdOK"));
    mainwin::MainWindow *mw = c.mainWindow();
    EXPECT_NE(mw, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    if (mw) {
        EXPECT_TRUE(waitFor([mw] { return mw->isVisible(); }));
    }
}

QWidget *openProjectEditor(client::Client &c)
{
    mainwin::MainWindow *mw = c.mainWindow();
    auto *item = mw ? mw->findChild<QAction *>(QStringLiteral("管理项目设置")) : nullptr;
    EXPECT_NE(item, nullptr);
    if (!item)
        return nullptr;
    item->trigger();
    // The trigger is expected to have opened the editor as the active MDI subwindow.
    QMdiSubWindow *sub = mw->mdiArea()->activeSubWindow();
    EXPECT_NE(sub, nullptr);
    QWidget *w = sub ? sub->widget() : nullptr;
    EXPECT_EQ(w ? w->objectName() : QString(), QStringLiteral("frm管理处设置"));
    return w;
}

} // namespace e2e
