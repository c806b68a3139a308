// The operations client: the login window first, then the main window.
#include "ClientCommandLine.h"
#include "ClientStart.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"

int main(int argc, char **argv)
{
    // --help, --version and the super user's password are answered before a window system is needed
    if (const std::optional<int> code = client::runTerminalCommand(argc, argv))
        return *code;
    if (const std::optional<int> code = client::refuseWithoutDisplay(argc, argv))
        return *code;
    ui::Application app(argc, argv);
    ui::QtDialogs dialogs;
    ui::setDialogs(&dialogs);
    const client::Client client(QCoreApplication::arguments().mid(1));
    return app.exec();
}
