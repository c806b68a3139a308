// The receivable report (项目应收未收款明细表): engine runs per size with both methods, the one
// grouped statement that bounds what any engine can do on this database, the export of the largest
// grid, the customer detail of the biggest customer, the largest grid shown in the grid widget, and
// the window's whole run of 统计 against the engine's.
//
// Every run reports "ref_ms" (the grouped statement, timed in the same process just before) and
// "ratio" (run time / ref_ms).
#include "BenchSupport.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "reports/frame/GridLayout.h"
#include "reports/frame/ProjectTree.h"
#include "reports/receivables/UnreceivedDetail.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/receivables/UnreceivedExport.h"
#include "reports/receivables/UnreceivedWindow.h"
#include "ui/FlexGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTreeWidgetItem>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using bench::allProjects;
using bench::cpuMs;
using bench::latestCutOff;
using bench::msSince;

using reports::UnreceivedMethod;
using Clock = std::chrono::steady_clock;

reports::UnreceivedEngine engineFor(UnreceivedMethod method)
{
    return reports::UnreceivedEngine(reports::fontTextWidth(reports::reportFont()), method);
}

// One statement (per slice of codes): every figure of every customer of the projects, grouped sums
// over the unpaid billing lines joined to the property contracts. Returns the rows read.
int groupedStatement(const QStringList &codes, const reports::CutOff &cut)
{
    QString sql = QStringLiteral("Select 合同信息.区域代号, 合同信息.对方单位");
    QVariantList params;
    for (const reports::ChargeCategory &cat : reports::chargeCategories()) {
        sql += QStringLiteral(", SUM(Case When ZJ_CNY <= ? And ZJ_LX In (Select DH") + cat.setPiece +
               QStringLiteral(") Then ZJ_JE End)");
        params << cut.key();
    }
    using G = reports::AgeingGroup;
    for (G g : {G::Month1, G::Month2, G::Month3Plus, G::Year1, G::Year2, G::Year3Plus}) {
        const reports::SqlPiece cond = reports::ageingCondition(g, cut);
        if (cond.text.isEmpty())
            continue;
        sql += QStringLiteral(", SUM(Case When ZJ_LX In (Select DH From 运营_物业费集合)") + cond.text +
               QStringLiteral(" Then ZJ_JE End)");
        params += cond.params;
    }
    sql += QStringLiteral(" From WYZJ Inner Join 合同信息 On WYZJ.合同编号 = 合同信息.合同编号"
                          " Where ZJ_SKRQ Is Null And 合同信息.合同类型 = '01'"
                          " And (合同状态 = '履行中' Or 合同状态 = '已中止') And 合同信息.区域代号 In (");
    // a slice of codes at a time, under SQL Server's 2,100 bound values
    int rows = 0;
    for (const QStringList &slice : bench::slices(codes, 1000)) {
        const db::Query q(db::MainConnection(),
                          sql + db::placeholders(int(slice.size())) +
                              QStringLiteral(") Group By 合同信息.区域代号, 合同信息.对方单位"),
                          params + db::toVariantList(slice));
        rows += q.size();
    }
    return rows;
}

// Best of three, in ms.
double groupedStatementMs(const QStringList &codes, const reports::CutOff &cut)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(groupedStatement(codes, cut));
        best = std::min(best, msSince(start));
    }
    return best;
}

void BM_Reference(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::CutOff cut = latestCutOff();
    bench::Counters counters;
    int rows = 0;
    for (auto _ : state)
        rows = groupedStatement(codes, cut);
    counters.report(state);
    state.counters["rows"] = rows;
}

void BM_Run(benchmark::State &state, QString size, UnreceivedMethod method)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::CutOff cut = latestCutOff();
    const double refMs = groupedStatementMs(codes, cut);
    const reports::UnreceivedEngine engine = engineFor(method);
    bench::Counters counters;
    int rows = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const ui::GridData g = engine.run(db::MainConnection(), codes, cut);
        rows = g.rows();
        benchmark::DoNotOptimize(rows);
    }
    const double runMs = msSince(start) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    counters.report(state);
    state.counters["rows"] = rows;
    state.counters["ref_ms"] = refMs;
    state.counters["ratio"] = runMs / refMs;
}

ui::GridData largestGrid()
{
    bench::openDatabase(QStringLiteral("large"));
    return engineFor(UnreceivedMethod::SetBased).run(db::MainConnection(), allProjects(), latestCutOff());
}

void BM_Export(benchmark::State &state)
{
    const ui::GridData g = largestGrid();
    const reports::CutOff cut = latestCutOff();
    QTemporaryDir dir;
    bench::Counters counters;
    for (auto _ : state)
        reports::ExportUnreceivedSheet(g, dir.filePath(QStringLiteral("unreceived.xlsx")), cut, QDate::currentDate());
    counters.report(state);
    state.counters["rows"] = g.rows();
}

// The report grid as the window shows it: setGridData plus the first layout and paint.
void BM_GridShow(benchmark::State &state)
{
    bench::measureGridShow(state, largestGrid());
}

// The window's whole run of 统计 on every project, as a user starts it, against the engine alone
// (bench::measureWindowRun), plus "fill_cpu_ms": the part of the run that puts the figures into the
// grid and paints the window.
void BM_WindowRun(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const reports::CutOff cut = latestCutOff();
    const QStringList codes = allProjects();
    const reports::UnreceivedEngine engine = engineFor(UnreceivedMethod::SetBased);

    const bench::SilentSignIn signIn;
    reports::UnreceivedWindow w;
    w.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(QDate(cut.year, 1, 1));
    w.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(cut.month);
    ui::GridData figures;
    bench::measureWindowRun(state, w, [&] { figures = engine.run(db::MainConnection(), codes, cut); });

    // the grid's share: the same figures put into the window's grid, and the window painted
    double fillCpuMs = 1e300;
    for (int i = 0; i < 3; ++i) {
        w.grid()->setGridData(reports::UnreceivedEngine(reports::fontTextWidth(reports::reportFont())).headerGrid());
        const double cpu = cpuMs();
        w.grid()->setGridData(figures);
        w.repaint();
        fillCpuMs = std::min(fillCpuMs, cpuMs() - cpu);
    }
    state.counters["fill_cpu_ms"] = fillCpuMs;
}

// The customer of a project with the most unpaid property-fee lines up to the cut-off.
struct Biggest {
    QString project, customer;
    int lines = 0;
};

Biggest biggestCustomer(const reports::CutOff &cut)
{
    const db::Query q(db::MainConnection(),
                      QStringLiteral("Select 合同信息.区域代号, 合同信息.对方单位, Count(*) As 行数"
                                     " From WYZJ Inner Join 合同信息 On WYZJ.合同编号 = 合同信息.合同编号"
                                     " Where ZJ_SKRQ Is Null And ZJ_CNY <= ? And 合同信息.合同类型 = '01'"
                                     " And (合同状态 = '履行中' Or 合同状态 = '已中止')"
                                     " And ZJ_LX In (Select DH From 运营_物业费集合)"
                                     " Group By 合同信息.区域代号, 合同信息.对方单位 Order By 3 Desc"),
                      {cut.key()});
    Biggest b;
    if (q.size() > 0) {
        const QVariantList &r = q.rows().first();
        b = {r.at(0).toString(), r.at(1).toString(), r.at(2).toInt()};
    }
    return b;
}

void BM_Detail(benchmark::State &state, QString size, bool ageing)
{
    bench::openDatabase(size);
    const reports::CutOff cut = latestCutOff();
    const Biggest b = biggestCustomer(cut);
    const reports::UnreceivedDetail detail(reports::fontTextWidth(reports::reportFont()));
    const ui::GridData header = reports::unreceivedDetailHeaderGrid(reports::fontTextWidth(reports::reportFont()));
    const QString setQuery = QStringLiteral("Select DH From 运营_物业费集合");
    bench::Counters counters;
    int lines = 0;
    for (auto _ : state) {
        ui::GridData g = header;
        lines = ageing ? detail.ShowAgeingDetail(db::MainConnection(), g, b.project, b.customer, setQuery,
                                                 reports::AgeingGroup::Year1, cut)
                       : detail.ShowItemDetail(db::MainConnection(), g, b.project, b.customer, setQuery, cut);
        benchmark::DoNotOptimize(lines);
    }
    counters.report(state);
    state.counters["lines"] = lines;
}

const bool registered = [] {
    const bool slowReference = qEnvironmentVariableIsSet("OPS_BENCH_RTT_MS");
    for (const QString &size : bench::sizes()) {
        const std::string s = size.toStdString();
        benchmark::RegisterBenchmark(("unreceived_grouped_statement/" + s).c_str(), BM_Reference, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("unreceived_run/setbased/" + s).c_str(), BM_Run, size, UnreceivedMethod::SetBased)
            ->Unit(benchmark::kMillisecond);
        auto *perFigure = benchmark::RegisterBenchmark(("unreceived_run/perfigure/" + s).c_str(), BM_Run, size,
                                                       UnreceivedMethod::PerFigure);
        perFigure->Unit(benchmark::kMillisecond);
        // a minute and more per run: once is enough
        if (size == QLatin1String("large") || (slowReference && size == QLatin1String("medium")))
            perFigure->Iterations(1);
        benchmark::RegisterBenchmark(("unreceived_detail/item/" + s).c_str(), BM_Detail, size, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("unreceived_detail/ageing/" + s).c_str(), BM_Detail, size, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("unreceived_window_run/" + s).c_str(), BM_WindowRun, size)
            ->Unit(benchmark::kMillisecond);
    }
    if (bench::sizes().contains(QStringLiteral("large"))) {
        benchmark::RegisterBenchmark("unreceived_export/large", BM_Export)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("unreceived_grid_show/large", BM_GridShow)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
