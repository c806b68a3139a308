// The operations client: the login window first, then the main window.
#include "ClientStart.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"

int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    ui::QtDialogs dialogs;
    ui::setDialogs(&dialogs);
    const client::Client client(QCoreApplication::arguments().mid(1));
    return app.exec();
}
