#pragma once
// Starting the client: everything main() does between creating the application and running its event
// loop, so that the program and its end-to-end tests start it the same way.
#include <QPointer>
#include <QWidget>
#include <QStringList>

#include <memory>

namespace login { class LoginWindow; }
namespace ui { class Dialogs; class LoggingDialogs; }
namespace mainwin { class MainWindow; }

namespace client {

// The launching program's hand-off text from the arguments after the program name. One argument is the
// text exactly as given (blanks and quotes included); several, as a shell splits an unquoted text, are
// joined again with one blank each.
QString handoffText(const QStringList &arguments);

// A running client: fonts and Qt's own Chinese texts installed, every window registered, the login
// window shown (or the hand-off taken and the main window open). The dialog service in use is the
// caller's; while the client runs every message also goes to the support log. Without connection
// settings the login window says so at once and offers the connection dialog. Destroying it closes
// the client's windows.
class Client {
public:
    explicit Client(const QStringList &arguments);
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // The main window once a login or hand-off has opened it; null before.
    mainwin::MainWindow *mainWindow() const { return m_mainWindow.get(); }
    // The first login window while it is open.
    login::LoginWindow *loginWindow() const;

private:
    std::unique_ptr<ui::LoggingDialogs> m_logging;
    ui::Dialogs *m_previousDialogs = nullptr;
    std::unique_ptr<mainwin::MainWindow> m_mainWindow;
    QPointer<QWidget> m_loginWindow;
};

} // namespace client
