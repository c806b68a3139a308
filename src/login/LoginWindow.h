#pragma once
// frmLogin: the first window. Takes a launch hand-off or checks employee number and password, lets the
// employee choose one of the current posts and sets the login values. In switch mode ("切换") it changes
// the employee while the main window stays open.
#include "login/LoginService.h"

#include <QDialog>
#include <QPixmap>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace login {

// How the login window shows the main window (not modal, brought to the front). Set by the program.
void setMainWindowOpener(std::function<void()> opener);

class LoginWindow : public QDialog {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget *parent = nullptr);
    ~LoginWindow() override;

    // The window's load. A non-empty command line is a launch hand-off; when it is taken the main window
    // is open and the login window closed, and false is returned. True: show the window for a login.
    bool start(const QString &commandLine);

    // Window mode: empty for the first login, "切换" when the main window switches the employee.
    QString windowMode() const { return m_mode; }
    void setWindowMode(const QString &mode) { m_mode = mode; }
    // Switch mode as the main window asks for it: post list hidden, password emptied, mode "切换".
    void prepareSwitch();

    const QVector<PostChoice> &postChoices() const { return m_choices; }

    // Closes the login window (without ending the program, unlike Cancel and Esc).
    void closeLogin();
    // The login window that is open, if any (the main window closes it when it loads).
    static LoginWindow *current();

    void login();      // cmdOK
    void takePost();   // List1 double-click, or the only post
    void cancel();     // cmdCancel and Esc: ends the program

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool takeHandoff(const QString &commandLine);
    void openMainWindow();
    void showPostList(const QVector<PostChoice> &posts);
    void hidePostList();

    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QLabel *m_version;
    QListWidget *m_list;
    QLabel *m_choose;
    QPixmap m_background;

    QString m_mode;
    QVector<PostChoice> m_choices;
    bool m_closing = false;
};

} // namespace login
