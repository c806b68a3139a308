#include "BenchSupport.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "demo/DemoData.h"
#include "reports/frame/ProjectTree.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "ui/FlexGrid.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

QStringList allProjects()
{
    QStringList codes;
    for (const reports::ProjectEntry &p : reports::visibleProjects(db::MainConnection(), true, QString()))
        codes << p.code;
    return codes;
}

reports::CutOff latestCutOff()
{
    const QString key = db::scalar(db::MainConnection(), QStringLiteral("Select Max(ZJ_CNY) From WYZJ")).toString();
    return {key.left(4).toInt(), key.mid(4, 2)};
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

QString databaseFor(const QString &size)
{
    QString dir = qEnvironmentVariable("OPS_BENCH_DATA");
    if (dir.isEmpty())
        dir = QStringLiteral(OPS_BINARY_DIR) + QStringLiteral("/bench-data");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + size + QStringLiteral(".db");
    if (!QFileInfo::exists(path)) {
        const auto spec = demo::DemoSpec::named(size);
        if (!spec)
            throw db::DbError(db::DbError::Unknown, QStringLiteral("unknown size ") + size);
        std::fprintf(stderr, "generating the %s database (once) ...\n", qPrintable(size));
        const QString tmp = path + QStringLiteral(".part");
        demo::createDemoDatabase(tmp, *spec);
        QFile::rename(tmp, path);
    }
    return path;
}

void openDatabase(const QString &size)
{
    db::ConnectionString() = db::embeddedConnectionString(databaseFor(size));
    if (!db::OpenMainConnection())
        throw db::DbError(db::DbError::Unknown, QStringLiteral("cannot open ") + size);
    db::setRoundTripDelay(std::chrono::microseconds(static_cast<long long>(roundTripMs() * 1000)));
}

QStringList sizes()
{
    const QString env = qEnvironmentVariable("OPS_BENCH_SIZES");
    return (env.isEmpty() ? QStringLiteral("small,medium,large") : env).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QList<QStringList> slices(const QStringList &codes, int size)
{
    QList<QStringList> out;
    for (qsizetype i = 0; i < codes.size(); i += size)
        out << codes.mid(i, size);
    return out;
}

double roundTripMs()
{
    bool ok = false;
    const double v = qEnvironmentVariable("OPS_BENCH_RTT_MS").toDouble(&ok);
    return ok && v > 0 ? v : 0.0;
}

void resetPeakMemory()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

double peakMemoryMb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

Counters::Counters() : m_startStatements(db::statementStats().statements)
{
    resetPeakMemory();
}

void Counters::report(benchmark::State &state) const
{
    const double iterations = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["statements"] = double(db::statementStats().statements - m_startStatements) / iterations;
    state.counters["peak_MB"] = peakMemoryMb();
    state.counters["rtt_ms"] = roundTripMs();
}

void measureGridShow(benchmark::State &state, const ui::GridData &g)
{
    Counters counters;
    for (auto _ : state) {
        ui::FlexGrid grid;
        grid.resize(1400, 800);
        grid.setGridData(g);
        grid.show();
        const QImage shot = grid.grab().toImage();
        benchmark::DoNotOptimize(shot.width());
    }
    counters.report(state);
    state.counters["rows"] = g.rows();
}

} // namespace bench
