#include "demo/DemoData.h"

#include "db/DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ops-demo-data"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Creates the embedded demo database of the operations client."));
    p.addHelpOption();
    p.addOption({QStringLiteral("out"), QStringLiteral("Database file to create (replaced if present)."), QStringLiteral("file")});
    p.process(app);
    const QString out = p.value(QStringLiteral("out"));
    if (out.isEmpty()) {
        std::fprintf(stderr, "ops-demo-data: --out FILE is required\n");
        return 2;
    }
    try {
        demo::createDemoDatabase(out);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "ops-demo-data: %d %s\n", e.number(), e.description().toLocal8Bit().constData());
        return 1;
    }
    std::printf("demo database written to %s\n", out.toLocal8Bit().constData());
    return 0;
}
