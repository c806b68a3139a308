// The operations client: the login window first, then the main window.
#include "ClientWindows.h"
#include "login/LoginWindow.h"
#include "mainwin/MainWindow.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"

#include <QStringList>

#include <memory>

int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    ui::installFonts();
    ui::QtDialogs dialogs;
    ui::setDialogs(&dialogs);
    // the program ends only where it says so (Cancel, 退出, a confirmed close, a failed connection)
    app.setQuitOnLastWindowClosed(false);
    registerClientWindows();

    std::unique_ptr<mainwin::MainWindow> mainWindow;
    login::setMainWindowOpener([&mainWindow] {
        if (!mainWindow)
            mainWindow = std::make_unique<mainwin::MainWindow>();
        mainWindow->showAndRaise();
    });

    // The launching program's hand-off is the whole command line after the program name.
    const QString commandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    auto *loginWindow = new login::LoginWindow;
    loginWindow->setAttribute(Qt::WA_DeleteOnClose);
    if (loginWindow->start(commandLine))
        loginWindow->show();

    const int rc = app.exec();
    login::setMainWindowOpener(nullptr);
    return rc;
}
