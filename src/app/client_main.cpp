#include "db/Connection.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"

#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    ui::installFonts();
    ui::QtDialogs dialogs;
    ui::setDialogs(&dialogs);

    if (!db::ConnectToDatabase(QString(), QString()))
        return 1;
    QMainWindow w;
    w.setObjectName(QStringLiteral("MDIForm1"));
    w.setWindowTitle(QStringLiteral("项目运营管理"));
    w.setCentralWidget(new QLabel(QStringLiteral("数据库已连接"), &w));
    w.showMaximized();
    return app.exec();
}
