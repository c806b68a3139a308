// The projects-under-management list: engine run per size, export of the largest grid, and the
// report grid widget filled offscreen with 10,000 rows.
#include "BenchSupport.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "reports/frame/GridLayout.h"
#include "reports/list/ProjectListEngine.h"
#include "reports/list/ProjectListExport.h"
#include "reports/list/ProjectListWindow.h"
#include "reports/frame/ProjectTree.h"
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidgetItem>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using bench::allProjects;

// The physical limit: the list's rows fetched by one set-based statement, nothing else done.
std::map<std::string, double> &referenceSeconds()
{
    static std::map<std::string, double> m;
    return m;
}
// The same by processor time, in ms.
std::map<std::string, double> &referenceCpuMs()
{
    static std::map<std::string, double> m;
    return m;
}

void BM_ListReference(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    auto sql = [](int count) -> QString {
        return QStringLiteral("Select 运营_项目信息表.*, 设置管理处.GYD_Name , 设置管理处.GYD_DH From 运营_项目信息表"
                              " Right Join 设置管理处 On 管理处代号 = GYD_DH Where GYD_DH In (")
               + db::placeholders(count) + QStringLiteral(") And 管理处分类 Is Not Null Order By 管理处分类, LEN(GYD_DH), GYD_DH ");
    };
    bench::Counters counters;
    QElapsedTimer t;
    t.start();
    const double cpu = bench::cpuMs();
    for (auto _ : state) {
        for (const QStringList &slice : bench::slices(codes, 2000)) {
            db::Query q(db::MainConnection(), sql(int(slice.size())), db::toVariantList(slice));
            benchmark::DoNotOptimize(q.size());
        }
    }
    referenceSeconds()[size.toStdString()] = t.nsecsElapsed() / 1e9 / double(state.iterations());
    referenceCpuMs()[size.toStdString()] = (bench::cpuMs() - cpu) / double(state.iterations());
    counters.report(state);
}

void BM_ListRun(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::ProjectListEngine engine(reports::fontTextWidth(reports::reportFont()));
    bench::Counters counters;
    int rows = 0;
    QElapsedTimer t;
    t.start();
    const double cpu = bench::cpuMs();
    for (auto _ : state) {
        const ui::GridData g = engine.run(db::MainConnection(), codes, QDate::currentDate());
        rows = g.rows();
        benchmark::DoNotOptimize(rows);
    }
    const double seconds = t.nsecsElapsed() / 1e9 / double(state.iterations());
    const double cpuMs = (bench::cpuMs() - cpu) / double(state.iterations());
    counters.report(state);
    state.counters["rows"] = rows;
    if (const double ref = referenceSeconds()[size.toStdString()]; ref > 0)
        state.counters["ratio"] = seconds / ref;
    // processor time: on a loaded machine the wall clock measures the neighbours as well
    if (const double ref = referenceCpuMs()[size.toStdString()]; ref > 0)
        state.counters["cpu_ratio"] = cpuMs / ref;
}

// The window's whole run of 统计 on every project, against the engine alone.
void BM_ListWindowRun(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::ProjectListEngine engine(reports::fontTextWidth(reports::reportFont()));
    const bench::SilentSignIn signIn;
    reports::ProjectListWindow w;
    bench::measureWindowRun(state, w, [&] {
        benchmark::DoNotOptimize(engine.run(db::MainConnection(), codes, QDate::currentDate()).rows());
    });
}

// Painting the window's grid once more after a run, nothing changed: the part of the window's run
// that any grid of that many visible cells costs, whatever the engine. Counter "paint_cpu_ms" (the
// process's processor time a paint) beside "engine_cpu_ms" (best of three), and their ratio.
void BM_ListGridPaint(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::ProjectListEngine engine(reports::fontTextWidth(reports::reportFont()));
    double engineCpuMs = 1e300;
    for (int i = 0; i < 3; ++i) {
        const double cpu = bench::cpuMs();
        benchmark::DoNotOptimize(engine.run(db::MainConnection(), codes, QDate::currentDate()).rows());
        engineCpuMs = std::min(engineCpuMs, bench::cpuMs() - cpu);
    }
    const bench::SilentSignIn signIn;
    reports::ProjectListWindow w;
    w.resize(1600, 1000);
    w.show();
    for (int i = 1; i <= w.nodeCount(); ++i)
        w.node(i)->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    w.runClicked();
    w.repaint();
    double paintCpuMs = 0;
    for (auto _ : state) {
        const double cpu = bench::cpuMs();
        w.grid()->viewport()->repaint();
        paintCpuMs += bench::cpuMs() - cpu;
    }
    const double iterations = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["rows"] = w.grid()->rows();
    state.counters["engine_cpu_ms"] = engineCpuMs;
    state.counters["paint_cpu_ms"] = paintCpuMs / iterations;
    state.counters["paint_to_engine"] = paintCpuMs / iterations / engineCpuMs;
}

void BM_ListExport(benchmark::State &state)
{
    bench::openDatabase(QStringLiteral("large"));
    const reports::ProjectListEngine engine(reports::fontTextWidth(reports::reportFont()));
    const ui::GridData g = engine.run(db::MainConnection(), allProjects(), QDate::currentDate());
    QTemporaryDir dir;
    bench::Counters counters;
    for (auto _ : state)
        reports::ExportProjectListSheet(g, dir.filePath(QStringLiteral("list.xlsx")), QDate::currentDate());
    counters.report(state);
    state.counters["rows"] = g.rows();
}

// Showing a 10,000-row report grid: setGridData plus the first layout and paint of the view.
void BM_GridShow10k(benchmark::State &state)
{
    ui::GridData g(10002, 22);
    for (int r = 1; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            g.setText(r, c, QString::number(r * 7.25 + c, 'f', 2));
    bench::measureGridShow(state, g);
}

const bool registered = [] {
    for (const QString &size : bench::sizes()) {
        benchmark::RegisterBenchmark(("list_reference/" + size.toStdString()).c_str(), BM_ListReference, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("list_run/" + size.toStdString()).c_str(), BM_ListRun, size)
            ->Unit(benchmark::kMillisecond);
        if (size != QLatin1String("xlarge")) {
            benchmark::RegisterBenchmark(("list_window_run/" + size.toStdString()).c_str(), BM_ListWindowRun, size)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("list_grid_paint/" + size.toStdString()).c_str(), BM_ListGridPaint, size)
                ->Unit(benchmark::kMillisecond);
        }
    }
    if (bench::sizes().contains(QStringLiteral("large")))
        benchmark::RegisterBenchmark("list_export/large", BM_ListExport)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("grid_show/10000_rows", BM_GridShow10k)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
