// The operations client: the login window first, then the main window.
#include "ClientStart.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"

#include "OpsVersion.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // answered before Qt starts, so it works without a display
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ops-client %s\n", OPS_VERSION);
        return 0;
    }
    ui::Application app(argc, argv);
    ui::QtDialogs dialogs;
    ui::setDialogs(&dialogs);
    const client::Client client(QCoreApplication::arguments().mid(1));
    return app.exec();
}
