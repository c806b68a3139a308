#include "ClientStart.h"

#include "ClientWindows.h"
#include "login/ConnectionDialog.h"
#include "login/LoginState.h"
#include "login/LoginWindow.h"
#include "mainwin/MainArt.h"
#include "mainwin/MainWindow.h"
#include "ui/Application.h"
#include "ui/SupportLog.h"

#include <QApplication>

#include "OpsVersion.h"

namespace client {

QString handoffText(const QStringList &arguments)
{
    // one argument is taken as it is: joining never changes it
    return arguments.join(QLatin1Char(' '));
}

Client::Client(const QStringList &arguments)
{
    m_logging = std::make_unique<ui::LoggingDialogs>(&ui::dialogs());
    m_previousDialogs = ui::setDialogs(m_logging.get());
    ui::setSupportLogUser([] { return login::loginState().EmployeeNo; });
    QCoreApplication::setApplicationVersion(QStringLiteral(OPS_VERSION));
    ui::useChineseLocale();
    // every window of the client, the login window too, carries the program's mark
    QApplication::setWindowIcon(mainwin::makeProgramIcon());
    ui::installFonts();
    ui::installQtTranslations();
    // the program ends only where it says so (Cancel, 退出, a confirmed close, a failed connection)
    QApplication::setQuitOnLastWindowClosed(false);
    registerClientWindows();

    login::setMainWindowOpener([this] {
        if (!m_mainWindow)
            m_mainWindow = std::make_unique<mainwin::MainWindow>();
        m_mainWindow->showAndRaise();
    });

    auto *loginWindow = new login::LoginWindow;
    loginWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_loginWindow = loginWindow;
    if (loginWindow->start(handoffText(arguments))) {
        loginWindow->show();
        // a first start: no settings yet (or a file that cannot be read) is said at once, not at 登录
        login::ensureConnectionSettings(loginWindow);
    }
}

login::LoginWindow *Client::loginWindow() const
{
    return static_cast<login::LoginWindow *>(m_loginWindow.data());
}

Client::~Client()
{
    login::setMainWindowOpener(nullptr);
    delete m_loginWindow.data();
    m_mainWindow.reset();
    ui::setSupportLogUser(nullptr);
    if (&ui::dialogs() == m_logging.get())
        ui::setDialogs(m_previousDialogs);
}

} // namespace client
