#include "ClientStart.h"

#include "ClientWindows.h"
#include "login/LoginWindow.h"
#include "mainwin/MainWindow.h"
#include "ui/Application.h"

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
    QCoreApplication::setApplicationVersion(QStringLiteral(OPS_VERSION));
    ui::useChineseLocale();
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
    if (loginWindow->start(handoffText(arguments)))
        loginWindow->show();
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
}

} // namespace client
