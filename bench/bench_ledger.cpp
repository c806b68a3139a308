// The operations analysis ledger: the engine run per size, grouped and one statement per figure,
// against one set-based statement computing the same sums (the physical limit), and the export of
// the largest grid. The ratio counter is run time / reference time, both measured in this process.
#include "BenchSupport.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/ledger/LedgerExport.h"
#include "reports/ledger/LedgerWindow.h"
#include "reports/frame/ProjectTree.h"

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

QStringList allProjects()
{
    QStringList codes;
    for (const reports::ProjectEntry &p :
         reports::visibleProjects(db::MainConnection(), true, QString(), reports::periodDepartmentClause()))
        codes << p.code;
    return codes;
}

// The last whole billing year of the database: twelve months with paid and unpaid lines.
reports::LedgerPeriod benchPeriod()
{
    const QString last = db::scalar(db::MainConnection(), QStringLiteral("Select Max(ZJ_CNY) From WYZJ")).toString();
    return {last.left(4).toInt(), QStringLiteral("01"), QStringLiteral("12")};
}

// One statement (per slice of codes) for every sum of the ledger: billing lines joined to the running or suspended
// property-service contracts of the projects, summed per project and charge item (billed and
// received), the receipt lines per project and item, and the claims per department. What the
// database must do at least; folding items into sets is left to the caller.
QString setBasedStatement(int codes)
{
    const QString list = db::placeholders(codes);
    return QStringLiteral(
               "Select 合同信息.区域代号 As 代号, WYZJ.ZJ_LX As 项目, SUM(WYZJ.ZJ_JE) As 应收,"
               " SUM(Case When WYZJ.ZJ_SKRQ Is Not Null Then WYZJ.ZJ_JE End) As 实收"
               " From WYZJ Inner Join 合同信息 On WYZJ.合同编号 = 合同信息.合同编号"
               " Where 合同信息.合同类型 = '01' And (合同信息.合同状态 = '履行中' Or 合同信息.合同状态 = '已中止')"
               " And 合同信息.区域代号 In (") + list + QStringLiteral(") And WYZJ.ZJ_CNY Between ? And ?"
               " Group By 合同信息.区域代号, WYZJ.ZJ_LX"
               " Union All"
               " Select 票据.管理处, 票据开票数据.收费项目代号, Null, Sum(票据开票数据.金额)"
               " From 票据 Inner Join 票据开票数据 On 票据.ID = 票据开票数据.票据id"
               " Where 票据.管理处 In (") + list + QStringLiteral(") And Convert(Char(6), 票据.收款日期, 112) Between ? And ?"
               " And 票据.作废日期 Is Null And (票据.合同编号 Is Null Or 票据开票数据.非日常 = 1)"
               " Group By 票据.管理处, 票据开票数据.收费项目代号"
               " Union All"
               " Select 报销单表.部门代号, Null, Null, Sum(报销单明细.金额)"
               " From 报销单明细 Inner Join 报销单表 On 报销单明细.报销单ID = 报销单表.报销单ID"
               " Where 报销单表.部门代号 In (Select 对应部门代号 From 设置管理处 Where GYD_DH In (") + list +
           QStringLiteral("))"
               " And Convert(Char(6), 报销单表.报批日期, 112) Between ? And ?"
               " And ((报销单表.审批通过 = 1 And 报销单表.审批日期 Is Not Null) Or (报销单表.审批通过 = 0 And 报销单表.审批日期 Is Null))"
               " And 报销单表.作废日期 Is Null And 报销类型 <> '向公司借款' And 报销类型 <> '非预算' And 报销单类型 <> '分摊'"
               " And 出纳退回 = 0 And 报销单表.报销单类型 <> '物资采购'"
               " Group By 报销单表.部门代号");
}

// Seconds of one set-based run, remembered per size so that engine runs can report their ratio.
std::map<std::string, double> &referenceSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

// The same in processor time: on a loaded machine the wall clock measures the neighbours as well.
std::map<std::string, double> &referenceCpuSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

// The statement binds the codes three times: 600 codes a statement stay under 2,100 values.
double runSetBased(const QStringList &codes, const reports::LedgerPeriod &p, int *rows)
{
    QElapsedTimer t;
    t.start();
    *rows = 0;
    for (const QStringList &slice : bench::slices(codes, 600)) {
        QVariantList params;
        for (int part = 0; part < 3; ++part)
            params += db::toVariantList(slice) + QVariantList{p.fromKey(), p.toKey()};
        db::Query q(db::MainConnection(), setBasedStatement(int(slice.size())), params);
        *rows += q.size();
    }
    return t.nsecsElapsed() / 1e9;
}

void BM_LedgerSetBased(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::LedgerPeriod p = benchPeriod();
    bench::Counters counters;
    double total = 0;
    int rows = 0;
    const double cpu = bench::cpuMs();
    for (auto _ : state)
        total += runSetBased(codes, p, &rows);
    counters.report(state);
    referenceSeconds()[size.toStdString()] = total / double(state.iterations());
    referenceCpuSeconds()[size.toStdString()] = (bench::cpuMs() - cpu) / 1000.0 / double(state.iterations());
    state.counters["result_rows"] = rows;
}

void BM_LedgerRun(benchmark::State &state, QString size, reports::LedgerMethod method)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::LedgerPeriod p = benchPeriod();
    const reports::LedgerEngine engine(reports::makeLedgerFigures(method));
    if (!referenceSeconds().count(size.toStdString())) {   // when run alone (--benchmark_filter)
        int rows = 0;
        runSetBased(codes, p, &rows);
        const double cpu = bench::cpuMs();
        referenceSeconds()[size.toStdString()] = runSetBased(codes, p, &rows);
        referenceCpuSeconds()[size.toStdString()] = (bench::cpuMs() - cpu) / 1000.0;
    }
    bench::Counters counters;
    QElapsedTimer t;
    t.start();
    const double cpu = bench::cpuMs();
    int rows = 0;
    for (auto _ : state) {
        const reports::LedgerRun run = engine.run(db::MainConnection(), codes, p);
        if (run.outcome != reports::LedgerOutcome::Completed)
            state.SkipWithError("the ledger run did not complete");
        rows = run.grid.rows();
    }
    const double seconds = t.nsecsElapsed() / 1e9 / double(state.iterations());
    const double cpuSeconds = (bench::cpuMs() - cpu) / 1000.0 / double(state.iterations());
    counters.report(state);
    state.counters["rows"] = rows;
    state.counters["ratio"] = seconds / referenceSeconds()[size.toStdString()];
    state.counters["cpu_ratio"] = cpuSeconds / referenceCpuSeconds()[size.toStdString()];
}

// The window's whole run of 统计 over the bench period on every project, against the engine alone.
void BM_LedgerWindowRun(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::LedgerPeriod p = benchPeriod();
    const reports::LedgerEngine engine(reports::makeLedgerFigures(reports::LedgerMethod::SetBased));
    const bench::SilentSignIn signIn;
    reports::LedgerWindow w;
    w.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(QDate(p.year, 1, 1));
    w.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(p.fromMonth);
    w.findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentText(p.toMonth);
    bench::measureWindowRun(state, w, [&] { benchmark::DoNotOptimize(engine.run(db::MainConnection(), codes, p).grid.rows()); });
}

void BM_LedgerExport(benchmark::State &state)
{
    bench::openDatabase(QStringLiteral("large"));
    const reports::LedgerPeriod p = benchPeriod();
    const reports::LedgerRun run =
        reports::LedgerEngine(reports::makeLedgerFigures(reports::LedgerMethod::SetBased)).run(db::MainConnection(), allProjects(), p);
    QTemporaryDir dir;
    bench::Counters counters;
    for (auto _ : state)
        reports::ExportLedgerSheet(run.grid, dir.filePath(QStringLiteral("ledger.xlsx")), p, QDate::currentDate());
    counters.report(state);
    state.counters["rows"] = run.grid.rows();
}

// OPS_LEDGER_BENCH_METHODS: "setbased", "reference" or both (default); the reference takes minutes on
// the large database with the round-trip model.
QList<reports::LedgerMethod> methods()
{
    const QString env = qEnvironmentVariable("OPS_LEDGER_BENCH_METHODS", QStringLiteral("setbased,reference"));
    QList<reports::LedgerMethod> out;
    for (const QString &name : env.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const auto m = reports::ledgerMethodNamed(name.trimmed()))
            out << *m;
    return out;
}

const bool registered = [] {
    for (const QString &size : bench::sizes()) {
        const std::string s = size.toStdString();
        benchmark::RegisterBenchmark(("ledger_setbased/" + s).c_str(), BM_LedgerSetBased, size)
            ->Unit(benchmark::kMillisecond);
        for (reports::LedgerMethod m : methods()) {
            const bool fast = m == reports::LedgerMethod::SetBased;
            auto *b = benchmark::RegisterBenchmark(((fast ? "ledger_run/setbased/" : "ledger_run/reference/") + s).c_str(),
                                                   BM_LedgerRun, size, m);
            b->Unit(benchmark::kMillisecond);
            if (!fast && s == "large")
                b->Iterations(1);
        }
    }
    for (const QString &size : bench::sizes())
        if (size != QLatin1String("xlarge"))   // the xlarge runs time the engine only
            benchmark::RegisterBenchmark(("ledger_window_run/" + size.toStdString()).c_str(), BM_LedgerWindowRun, size)
                ->Unit(benchmark::kMillisecond);
    if (bench::sizes().contains(QStringLiteral("large")))
        benchmark::RegisterBenchmark("ledger_export/large", BM_LedgerExport)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
