#pragma once
// Driving the client as its users do: typing into controls, clicking with the mouse, answering the
// modal windows that the main window opens with exec().
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QAbstractItemView;
class QCheckBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
namespace client { class Client; }
namespace testing_support { class ScriptedDialogs; }

namespace e2e {

// Types text key by key (Chinese and quotes included) into the widget that has the focus after
// clicking into it.
void typeText(QWidget *w, const QString &text);
// Selects everything in the line edit and types the new text over it.
void retype(QLineEdit *edit, const QString &text);
// A left click in the middle of the widget.
void click(QWidget *w);
// A left click on a check box's indicator.
void clickCheckBox(QCheckBox *box);
// A left click, or a double click, on an item of a view, scrolled into sight first.
void clickIndex(QAbstractItemView *view, const QModelIndex &index);
void doubleClickIndex(QAbstractItemView *view, const QModelIndex &index);

// Runs `body` on the modal window named `objectName` as soon as it is the active modal widget, then
// closes it if it is still open. Call before the action that opens the window with exec(). A window
// that does not come within the time limit is a test failure. The returned flag tells whether the
// body ran; it stays valid until the next call.
const bool &whenModal(const QString &objectName, std::function<void(QWidget *)> body);

// The named control of a window; a missing one fails the test (and gives null).
template <class T>
T *child(QWidget *w, const QString &name)
{
    T *c = w ? w->findChild<T *>(name) : nullptr;
    EXPECT_NE(c, nullptr) << "no " << name.toStdString() << " in " << (w ? w->objectName().toStdString() : "null");
    return c;
}
template <class T>
T *child(QWidget *w, const char *name)
{
    return child<T>(w, QString::fromUtf8(name));
}
QPushButton *button(QWidget *w, const char *name);

// With OPS_SCREENSHOT_DIR set (scripts/screenshots.sh), saves the window as a picture of that name.
void screenshot(QWidget *w, const QString &name);

// A client started as ops-client starts, logged in through its login window with the user's number as
// password (a login with one post). A refused login fails the test with the messages `dialogs` saw.
std::unique_ptr<client::Client> logIn(const QString &user, const testing_support::ScriptedDialogs &dialogs);
// The same login into a client started before (for what must be set between start and login).
void logIn(const client::Client &c, const QString &user, const testing_support::ScriptedDialogs &dialogs);
// The project editor opened from the client's menu item 管理项目设置.
QWidget *openProjectEditor(client::Client &c);

// Waits (running events) until `done` holds or about ten seconds passed; returns `done()`.
bool waitFor(const std::function<bool()> &done);

} // namespace e2e
