/*
 * Helpers shared by the benchmarks: finding or generating a size's demo database and opening it as
 * the main connection, deriving report inputs from the newest cut-off stored in it, reading the
 * benchmark settings from the environment, and measuring memory, CPU time and statement and
 * collation counts. openDatabase must come first, since allProjects, latestCutOff and inputsFor
 * all query db::MainConnection(). Counters takes its totals and resets the memory peak when
 * constructed, and report gives the growth per iteration, so it is built just before the timed
 * loop. measureGridShow and measureWindowRun time widgets being drawn, with SilentSignIn keeping
 * dialogs from blocking them.
 */
#include "BenchSupport.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/ServerCollation.h"
#include "db/Sql.h"
#include "demo/DemoData.h"
#include "login/LoginState.h"
#include "reports/frame/ProjectTree.h"
#include "reports/frame/ReportDescription.h"
#include "reports/frame/ReportFrame.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QTreeWidgetItem>

#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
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
    // The maximum key is read as year then month: "202403" gives year 2024 and month "03".
    const QString key = db::scalar(db::MainConnection(), QStringLiteral("Select Max(ZJ_CNY) From WYZJ")).toString();
    return {key.left(4).toInt(), key.mid(4, 2)};
}

reports::ReportInputs inputsFor(const reports::ReportDescription &r)
{
    reports::ReportInputs in;
    in.today = QDate::currentDate();
    const reports::CutOff cut = latestCutOff();
    // Only options named year, month, to or from get a value; any other option is left out of the
    // inputs.
    for (const reports::ReportOption &o : r.options) {
        if (o.name == QLatin1String("year"))
            in.values.insert(o.name, cut.yearText(0));
        else if (o.name == QLatin1String("month") || o.name == QLatin1String("to"))
            in.values.insert(o.name, cut.month);
        else if (o.name == QLatin1String("from"))
            in.values.insert(o.name, QStringLiteral("01"));
    }
    return in;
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
        // The database is built under a temporary name and renamed only when complete, so an
        // interrupted generation never leaves a file that the exists check above would accept.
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
    // The delay is given in milliseconds and passed in microseconds: 1.5 ms becomes 1500 µs, and
    // no setting gives 0.
    db::setRoundTripDelay(std::chrono::microseconds(static_cast<long long>(roundTripMs() * 1000)));
}

QStringList sizes()
{
    const QString env = qEnvironmentVariable("OPS_BENCH_SIZES");
    // SkipEmptyParts drops empty entries, so "small,,large" yields two sizes.
    return (env.isEmpty() ? QStringLiteral("small,medium,large") : env).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QList<QStringList> slices(const QStringList &codes, int size)
{
    QList<QStringList> out;
    // Seven codes in slices of 3 give [3, 3, 1]; size must be positive for the loop to advance.
    for (qsizetype i = 0; i < codes.size(); i += size)
        out << codes.mid(i, size);
    return out;
}

double roundTripMs()
{
    bool ok = false;
    const double v = qEnvironmentVariable("OPS_BENCH_RTT_MS").toDouble(&ok);
    // A value that is unparsable, zero or negative counts as no simulated round trip.
    return ok && v > 0 ? v : 0.0;
}

void resetPeakMemory()
{
    std::ofstream f("/proc/self/clear_refs");
    // Writing 5 to clear_refs resets the process's peak resident size (VmHWM), so peakMemoryMb
    // then reports the peak since this point.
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

Counters::Counters()
    : m_startStatements(db::statementStats().statements), m_startComparisons(db::collationCounts().comparisons),
      m_startSortKeyComparisons(db::collationCounts().sortKeyComparisons)
{
    resetPeakMemory();
}

void Counters::report(benchmark::State &state) const
{
    // A state with no iterations is divided by 1, which keeps the per-iteration counters finite.
    const double iterations = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["statements"] = double(db::statementStats().statements - m_startStatements) / iterations;
    state.counters["collations"] = double(db::collationCounts().comparisons - m_startComparisons) / iterations;
    state.counters["collations_slow"] =
        double(db::collationCounts().sortKeyComparisons - m_startSortKeyComparisons) / iterations;
    state.counters["peak_MB"] = peakMemoryMb();
    state.counters["rtt_ms"] = roundTripMs();
}

void measureGridShow(benchmark::State &state, const ui::GridData &g)
{
    Counters counters;
    for (auto _ : state) {
        // A new grid every iteration, so each one pays for building and laying out the data, and
        // grabbing it forces a full paint.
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

double cpuMs()
{
    // std::clock measures the process's CPU time summed over all its threads, not wall time.
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

namespace {
// Answers nothing and prints nothing: the windows' messages are not what is measured.
class SilentDialogs final : public ui::Dialogs {
public:
    // Every question is declined and no file name is given, so no code path waits on a user.
    void message(const QString &, const QString &, ui::Icon) override {}
    bool question(const QString &, const QString &, ui::Icon, ui::Answer) override { return false; }
    ui::Answer questionYesNoCancel(const QString &, const QString &, ui::Icon) override { return ui::Answer::Cancel; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return QString(); }
};
} // namespace

struct SilentSignIn::Impl {
    SilentDialogs silent;
    ui::Dialogs *previous = nullptr;
};

SilentSignIn::SilentSignIn() : m_impl(new Impl)
{
    // The previous dialogs are remembered so the destructor can put them back.
    m_impl->previous = ui::setDialogs(&m_impl->silent);
    login::loginState().clear();
    login::loginState().EmployeeNo = QStringLiteral("超级用户");
    login::SpecialAuditAllowed() = true;
}

SilentSignIn::~SilentSignIn()
{
    ui::setDialogs(m_impl->previous);
    delete m_impl;
}

void measureWindowRun(benchmark::State &state, reports::ReportFrame &w, const std::function<void()> &engineRun)
{
    // The engine is run three times and the fastest wall and CPU times are kept separately, giving
    // a stable baseline for the ratios below.
    double engineMs = 1e300, engineCpuMs = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = cpuMs();
        engineRun();
        engineCpuMs = std::min(engineCpuMs, cpuMs() - cpu);
        engineMs = std::min(engineMs, msSince(start));
    }

    w.resize(1600, 1000);
    w.show();
    // Nodes are numbered from 1 to nodeCount; checking every one runs the window over all
    // projects.
    for (int i = 1; i <= w.nodeCount(); ++i)
        w.node(i)->setCheckState(0, Qt::Checked);
    // Pending show and layout events are handled here so they are not counted in the first timed
    // run.
    QApplication::processEvents();

    Counters counters;
    int rows = 0;
    double windowCpuMs = 0, paintCpuMs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const double cpu = cpuMs();
        w.runClicked();
        const double ran = cpuMs();
        // The paint time is kept apart from the run's own CPU time.
        w.repaint();   // what the user sees at the end of the run
        const double painted = cpuMs();
        windowCpuMs += painted - cpu;
        paintCpuMs += painted - ran;
        rows = w.grid()->rows();
    }
    const double iterations = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    counters.report(state);
    state.counters["rows"] = rows;
    state.counters["engine_ms"] = engineMs;
    state.counters["engine_cpu_ms"] = engineCpuMs;
    state.counters["window_cpu_ms"] = windowCpuMs / iterations;
    state.counters["ratio"] = msSince(start) / iterations / engineMs;
    state.counters["cpu_ratio"] = windowCpuMs / iterations / engineCpuMs;
    // With 30 ms of window CPU per iteration, 10 ms of it painting, and a 20 ms engine, cpu_ratio
    // is 1.5 and run_cpu_ratio is 1.0.
    state.counters["run_cpu_ratio"] = (windowCpuMs - paintCpuMs) / iterations / engineCpuMs;
    state.counters["paint_cpu_ms"] = paintCpuMs / iterations;
}

} // namespace bench
