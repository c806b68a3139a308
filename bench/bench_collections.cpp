// The collections reports: the arrears trend over 12 months and the reminder register of every
// project, each with the grouped reference statement timed in the same run ("ref_ms", "ratio" = run
// time / ref_ms), and the notices' PDF in pages per second.
#include "BenchSupport.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "reports/arrears/ArrearsEngine.h"
#include "reports/arrears/ArrearsWindow.h"
#include "reports/frame/GridLayout.h"
#include "reports/frame/ProjectTree.h"
#include "reports/reminders/ReminderEngine.h"
#include "reports/reminders/ReminderPrint.h"
#include "reports/reminders/RemindersWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QSpinBox>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using bench::allProjects;
using bench::latestCutOff;
using bench::msSince;

using Clock = std::chrono::steady_clock;

// Each trend benchmark takes its period from here, so the reference statement, the engine and the
// window all cover the same 12 months ending at the latest cut-off.
const reports::ArrearsPeriod trendPeriod()
{
    return {latestCutOff(), 12};
}

// The trend as one grouped statement per slice of codes: the month-end sums over the property-fee
// lines joined to the property contracts, without the engine's checks of operations data and names.
int trendReference(const QStringList &codes, const reports::ArrearsPeriod &period)
{
    // The project code is the group key, and one SUM column per month is added below, so a
    // 12-month period selects 13 columns.
    QString sql = QStringLiteral("Select 合同信息.区域代号");
    QVariantList params;
    // Month i counts a line whose month key is at or before that month's key and that was not yet
    // paid by the day after it. Its two values are appended in the order their placeholders appear
    // in the text.
    for (int i = 0; i < period.months; ++i) {
        sql += QStringLiteral(", SUM(Case When ZJ_CNY <= ? And (ZJ_SKRQ Is Null Or ZJ_SKRQ >= ?) Then ZJ_JE End)");
        params << period.monthList().at(i).key() << period.dayAfter(i);
    }
    // The Where clause binds dayAfter(0), so a line paid before that day is left out of every
    // column, whatever the Case conditions say. The list of codes is closed per slice below.
    sql += QStringLiteral(" From WYZJ Inner Join 合同信息 On WYZJ.合同编号 = 合同信息.合同编号"
                          " Where ZJ_LX In (Select DH From 运营_物业费集合) And 合同信息.合同类型 = '01'"
                          " And (合同状态 = '履行中' Or 合同状态 = '已中止')"
                          " And (ZJ_SKRQ Is Null Or ZJ_SKRQ >= ?) And 合同信息.区域代号 In (");
    // This value follows the month pairs because its placeholder comes after every SUM column. The
    // codes of each slice go after it.
    params << period.dayAfter(0);
    int rows = 0;
    // At most 1,000 codes go into a statement. With 12 months that is 24 + 1 + 1,000 = 1,025 bound
    // values.
    for (const QStringList &slice : bench::slices(codes, 1000)) {
        // The text is finished per slice, because the count of placeholders follows the size of
        // the slice.
        const db::Query q(db::MainConnection(),
                          sql + db::placeholders(int(slice.size())) + QStringLiteral(") Group By 合同信息.区域代号"),
                          params + db::toVariantList(slice));
        // Each result row is the group of one project code, so this sum counts the groups over all
        // slices.
        rows += q.size();
    }
    return rows;
}

// The register as one grouped statement per slice: per customer of a project, the months, the sum and
// the first and last month of the unpaid property-fee lines up to the cut-off.
int registerReference(const QStringList &codes, const reports::CutOff &cut)
{
    // The cut-off key is the only value before the codes, so a slice of 1,000 codes binds 1,001
    // values. Groups are per project and customer.
    const QString sql = QStringLiteral(
        "Select 合同信息.区域代号, 合同信息.对方单位, Count(Distinct ZJ_CNY), SUM(ZJ_JE), Min(ZJ_CNY), Max(ZJ_CNY)"
        " From WYZJ Inner Join 合同信息 On WYZJ.合同编号 = 合同信息.合同编号"
        " Where ZJ_SKRQ Is Null And ZJ_CNY <= ? And ZJ_LX In (Select DH From 运营_物业费集合)"
        " And 合同信息.合同类型 = '01' And (合同状态 = '履行中' Or 合同状态 = '已中止') And 合同信息.区域代号 In (");
    int rows = 0;
    for (const QStringList &slice : bench::slices(codes, 1000)) {
        const db::Query q(db::MainConnection(),
                          sql + db::placeholders(int(slice.size())) +
                              QStringLiteral(") Group By 合同信息.区域代号, 合同信息.对方单位"),
                          QVariantList{cut.key()} + db::toVariantList(slice));
        // The counted rows are customer groups, which BM_Register reports beside its own count.
        rows += q.size();
    }
    return rows;
}

// Best of three in ms, by wall clock and (in *cpuBest) by processor time.
template <class F>
double bestOfThree(F &&f, double *cpuBest = nullptr)
{
    // Starting at 1e300 lets the first run set both minima. The wall-clock and processor minima
    // are kept apart and may come from different runs.
    double best = 1e300, bestCpu = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        const double cpu = bench::cpuMs();
        // DoNotOptimize keeps the result alive, so the call is not dropped as unused.
        benchmark::DoNotOptimize(f());
        bestCpu = std::min(bestCpu, bench::cpuMs() - cpu);
        best = std::min(best, msSince(start));
    }
    // The processor time is written only when the caller passes somewhere to put it.
    if (cpuBest)
        *cpuBest = bestCpu;
    return best;
}

// Runs `run` (the rows it gives) as the benchmark's body, against `reference` (best of three just before):
// counters "ref_ms"/"ratio" by wall clock and "ref_cpu_ms"/"cpu_ratio" by processor time, and those of
// Counters. Returns the rows of the last run.
template <class Reference, class Run>
int measureAgainstReference(benchmark::State &state, Reference &&reference, Run &&run)
{
    double refCpuMs = 0;
    // The reference runs before the loop, in the same process and on the same database as the run,
    // so the ratio compares like with like.
    const double refMs = bestOfThree(reference, &refCpuMs);
    // Because the reset comes after the reference runs, they are left out of any peak taken from
    // here on.
    bench::resetPeakMemory();
    bench::Counters counters;
    int rows = 0;
    // The timing brackets the whole loop and is divided by the iteration count afterwards, so each
    // counter is a mean per run, not a best.
    const auto start = Clock::now();
    const double cpu = bench::cpuMs();
    for (auto _ : state) {
        rows = run();
        benchmark::DoNotOptimize(rows);
    }
    // The count is kept at 1 or more, so an empty loop causes no division by zero. Example: 5
    // iterations in 500 ms give a runMs of 100, and against a refMs of 40 the ratio is 2.5; a
    // ratio above 1 means slower than the reference.
    const double iterations = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double runMs = msSince(start) / iterations;
    const double runCpuMs = (bench::cpuMs() - cpu) / iterations;
    counters.report(state);
    state.counters["ref_ms"] = refMs;
    state.counters["ratio"] = runMs / refMs;
    state.counters["ref_cpu_ms"] = refCpuMs;
    state.counters["cpu_ratio"] = runCpuMs / refCpuMs;
    return rows;
}

// Runs the reference alone as a benchmark of its own, with the same codes and period as BM_Trend,
// and reports its group count as "rows".
void BM_TrendReference(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::ArrearsPeriod period = trendPeriod();
    bench::Counters counters;
    int rows = 0;
    for (auto _ : state)
        rows = trendReference(codes, period);
    counters.report(state);
    state.counters["rows"] = rows;
}

void BM_Trend(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::ArrearsPeriod period = trendPeriod();
    // The engine is built once, outside the timing, from the width measure of the report font.
    const reports::ArrearsEngine engine(reports::fontTextWidth(reports::reportFont()));
    state.counters["rows"] = measureAgainstReference(
        state, [&] { return trendReference(codes, period); },
        [&] { return engine.run(db::MainConnection(), codes, period).rows(); });
}

// Runs the register's reference alone and reports its customer groups as "rows".
void BM_RegisterReference(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::CutOff cut = latestCutOff();
    bench::Counters counters;
    int rows = 0;
    for (auto _ : state)
        rows = registerReference(codes, cut);
    counters.report(state);
    state.counters["rows"] = rows;
}

void BM_Register(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::CutOff cut = latestCutOff();
    state.counters["notices"] = measureAgainstReference(
        state, [&] { return registerReference(codes, cut); },
        [&] {
            // Selecting the reminders and building the register are both timed. The count reported
            // as "notices" is the register's row count less one.
            return reports::reminderRegister(
                       reports::selectReminders(db::MainConnection(), codes, cut, reports::ReminderFilter{}))
                       .rows() - 1;
        });
}

// The windows' whole runs of 统计 on every project at the bench cut-off, against their engines alone.
void BM_TrendWindowRun(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::ArrearsPeriod period = trendPeriod();
    const reports::ArrearsEngine engine(reports::fontTextWidth(reports::reportFont()));
    // It is declared before the window, so it is destroyed after the window and stays in force for
    // the window's whole life.
    const bench::SilentSignIn signIn;
    reports::ArrearsWindow w;
    // The period's year goes in as a date on 1 January and its month as the text of Combo1, and
    // spnMonths takes the 12 months, so the window asks for the same period as the engine.
    w.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(QDate(period.end.year, 1, 1));
    w.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(period.end.month);
    w.findChild<QSpinBox *>(QStringLiteral("spnMonths"))->setValue(period.months);
    // The engine alone is the comparison that the window's run is measured against.
    bench::measureWindowRun(state, w, [&] { benchmark::DoNotOptimize(engine.run(db::MainConnection(), codes, period).rows()); });
}

void BM_RegisterWindowRun(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = allProjects();
    const reports::CutOff cut = latestCutOff();
    const bench::SilentSignIn signIn;
    reports::RemindersWindow w;
    // As for the trend window, the year goes in as a date and the month as the combo's text, so
    // the window's cut-off is the engine's.
    w.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(QDate(cut.year, 1, 1));
    w.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(cut.month);
    bench::measureWindowRun(state, w, [&] {
        benchmark::DoNotOptimize(reports::reminderRegister(
            reports::selectReminders(db::MainConnection(), codes, cut, reports::ReminderFilter{})).rows());
    });
}

// The PDF of the first 1,000 notices of the register (lines read from the database included).
void BM_NoticesPdf(benchmark::State &state, QString size)
{
    bench::openDatabase(size);
    const reports::CutOff cut = latestCutOff();
    QVector<reports::ReminderEntry> entries =
        reports::selectReminders(db::MainConnection(), allProjects(), cut, reports::ReminderFilter{});
    // The list is capped at 1,000 notices; a shorter register keeps all of its entries.
    entries.resize(std::min<qsizetype>(entries.size(), 1000));
    // The issue date is today's, so the content of the PDF changes with the day it runs.
    const reports::NoticeIssue issue{cut, QDate::currentDate(), {}};
    QTemporaryDir dir;
    bench::resetPeakMemory();
    bench::Counters counters;
    int pages = 0;
    double ms = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The writer pulls the notices through this callback, which reads their lines from the
        // database, so that reading falls inside the measured time.
        reports::writeNoticesPdf(
            [&](const std::function<void(const reports::ReminderNotice &)> &take) {
                reports::forEachNotice(db::MainConnection(), entries, cut, take);
            },
            issue, dir.filePath(QStringLiteral("notices.pdf")), &pages);
        // Only the write is summed, and the pages-per-second figure divides by that sum.
        ms += msSince(start);
    }
    counters.report(state);
    state.counters["notices"] = double(entries.size());
    state.counters["pages"] = pages;
    // The pages of the last run are multiplied by the runs and divided by the seconds: one run of
    // 2,000 pages in 4,000 ms gives 500 pages a second.
    state.counters["pages_per_s"] = pages * double(state.iterations()) / (ms / 1000.0);
}

// Registration happens during static initialization, once for each database size that bench::sizes
// gives.
const bool registered = [] {
    for (const QString &size : bench::sizes()) {
        const std::string s = size.toStdString();
        benchmark::RegisterBenchmark(("arrears_reference/12months/" + s).c_str(), BM_TrendReference, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("arrears_run/12months/" + s).c_str(), BM_Trend, size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("reminders_reference/register/" + s).c_str(), BM_RegisterReference, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("reminders_register/" + s).c_str(), BM_Register, size)->Unit(benchmark::kMillisecond);
        // The window runs are not registered for xlarge, but the engine and reference runs still
        // are.
        if (size != QLatin1String("xlarge")) {
            benchmark::RegisterBenchmark(("arrears_window_run/" + s).c_str(), BM_TrendWindowRun, size)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("reminders_window_run/" + s).c_str(), BM_RegisterWindowRun, size)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("reminders_pdf/" + s).c_str(), BM_NoticesPdf, size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

} // namespace
