#include "demo/DemoData.h"

#include "db/DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "OpsVersion.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ops-demo-data"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OPS_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Creates the embedded demo database of the operations client."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOption({QStringLiteral("out"), QStringLiteral("Database file to create (replaced if present)."), QStringLiteral("file")});
    p.addOption({QStringLiteral("scale"),
                 QStringLiteral("Size: demo (default), small (10 projects), medium (100 projects, ~2,000 customers) or "
                                "large (300 projects, ~10,000 customers, ~2.5 million billing lines) or xlarge (2,500 projects, "
                                "~50,000 customers, ~10 million billing lines)."),
                 QStringLiteral("size"), QStringLiteral("demo")});
    p.addOption({QStringLiteral("db"),
                 QStringLiteral("Fill an empty database that has the tables (on SQL Server: packaging/sqlserver/schema.sql), "
                                "named by a connection string, instead of creating a file."),
                 QStringLiteral("connection string")});
    p.addOption({QStringLiteral("seed"), QStringLiteral("Random seed (default: the fixed demo seed)."), QStringLiteral("n")});
    p.process(app);
    const QString out = p.value(QStringLiteral("out"));
    const QString server = p.value(QStringLiteral("db"));
    if (out.isEmpty() == server.isEmpty()) {
        std::fprintf(stderr, "ops-demo-data: either --out FILE or --db CONNECTION-STRING is required\n");
        return 2;
    }
    std::optional<demo::DemoSpec> spec = demo::DemoSpec::named(p.value(QStringLiteral("scale")));
    if (!spec) {
        std::fprintf(stderr, "ops-demo-data: --scale must be demo, small, medium, large or xlarge\n");
        return 2;
    }
    if (p.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        spec->seed = p.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok) {
            std::fprintf(stderr, "ops-demo-data: --seed must be a whole number\n");
            return 2;
        }
    }
    QElapsedTimer timer;
    timer.start();
    try {
        const demo::TableCounts counts =
            server.isEmpty() ? demo::createDemoDatabase(out, *spec) : demo::fillServerDatabase(server, *spec);
        for (const auto &[table, rows] : counts)
            std::printf("%10lld  %s\n", static_cast<long long>(rows), table.toLocal8Bit().constData());
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "ops-demo-data: %d %s\n", e.number(), e.description().toLocal8Bit().constData());
        return 1;
    }
    if (server.isEmpty())
        std::printf("demo database written to %s in %.1f s\n", out.toLocal8Bit().constData(), timer.elapsed() / 1000.0);
    else
        std::printf("demo data written to the database in %.1f s\n", timer.elapsed() / 1000.0);
    return 0;
}
