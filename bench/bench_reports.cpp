// Every registered report as the tool runs it: the engine through its description on each size, and
// each format it writes (.xlsx, .csv, .pdf) on the first size. A report added to the registry is
// measured here without a benchmark of its own.
#include "BenchSupport.h"

#include "db/Connection.h"
#include "reports/output/GridCsv.h"
#include "reports/output/ReportPrint.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/registry/ReportRegistry.h"
#include "spreadsheet/OutputFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using bench::inputsFor;

// The codes and inputs are built once before the loop, so only the description's run is timed.
// "rows" is the row count of the last grid.
void BM_ReportRun(benchmark::State &state, const reports::ReportDescription *r, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = bench::allProjects();
    const reports::ReportInputs in = inputsFor(*r);
    bench::Counters counters;
    int rows = 0;
    for (auto _ : state) {
        const ui::GridData g = r->run(db::MainConnection(), codes, in);
        rows = g.rows();
    }
    counters.report(state);
    state.counters["rows"] = rows;
}

// The grid is made once before the loop, so each iteration times only the writing of one file, in
// the given format, over the same path.
void BM_ReportWrite(benchmark::State &state, const reports::ReportDescription *r, QString size, QString format)
{
    bench::openDatabase(size);
    const reports::ReportInputs in = inputsFor(*r);
    const ui::GridData grid = r->run(db::MainConnection(), bench::allProjects(), in);
    QTemporaryDir dir;
    // The format doubles as the file's suffix, so ".csv" gives "out.csv".
    const QString path = dir.filePath(QStringLiteral("out") + format);
    bench::Counters counters;
    for (auto _ : state) {
        // Any format other than .xlsx and .csv is written as a PDF: by the report's own writer
        // when it has one, and otherwise by the shared grid printer with the report's heading.
        if (format == QLatin1String(".xlsx"))
            r->writeWorkbook(grid, path, in);
        else if (format == QLatin1String(".csv"))
            output::writeOutputFile(path, reports::gridToCsv(grid));
        else if (r->writeOwnPdf)
            r->writeOwnPdf(db::MainConnection(), grid, path, in, nullptr);
        else
            reports::writeReportPdf(grid, r->printHeading(in), path);
    }
    counters.report(state);
    state.counters["rows"] = grid.rows();
}

const bool registered = [] {
    const QStringList sizes = bench::sizes();
    for (const reports::ReportDescription &r : reports::reportRegistry()) {
        const std::string name = r.name.toStdString();
        for (const QString &size : sizes)
            benchmark::RegisterBenchmark(("report_run/" + name + "/" + size.toStdString()).c_str(), BM_ReportRun, &r, size)
                ->Unit(benchmark::kMillisecond);
        // With no sizes there is no first size to write on, so the write benchmarks are left out.
        if (sizes.isEmpty())
            continue;
        // Each format is written once and on the first size only, which gives three write
        // benchmarks per report.
        for (const QString &format : {QStringLiteral(".xlsx"), QStringLiteral(".csv"), QStringLiteral(".pdf")})
            benchmark::RegisterBenchmark(("report_write/" + name + format.toStdString() + "/" + sizes.first().toStdString()).c_str(),
                                         BM_ReportWrite, &r, sizes.first(), format)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
    return true;
}();

} // namespace
