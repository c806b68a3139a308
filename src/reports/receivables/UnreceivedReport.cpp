/*
 * Builds the report's registry entry, which ties the window, the command-line run, the workbook
 * writer, the print heading, the chart and the drill-down to the receivables functions. Each
 * callback reads the cut-off again from the inputs through cutOffOf, so all of them see the same
 * year and month.
 */
#include "reports/receivables/UnreceivedReport.h"

#include "reports/frame/GridLayout.h"
#include "reports/frame/ProjectTree.h"
#include "reports/receivables/UnreceivedChart.h"
#include "reports/receivables/UnreceivedDetail.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/receivables/UnreceivedExport.h"
#include "reports/receivables/UnreceivedWindow.h"

namespace reports {

CutOff cutOffOf(const ReportInputs &in)
{
    const QString year = in.value(yearOption());
    const QString month = in.value(cutOffMonthOption());
    QString error;
    // The year is first checked with a valid month, "1", so a bad year is reported against the
    // "year" input. For example, year "20x4" with month "13" is reported as a year error, not a
    // month error.
    if (!parseCutOff(year, QStringLiteral("1"), &error))
        throw ReportInputError{QStringLiteral("year"), error};
    const std::optional<CutOff> cut = parseCutOff(year, month, &error);
    if (!cut)
        throw ReportInputError{QStringLiteral("month"), error};
    return *cut;
}

void refuseWithoutOperationsData(db::Connection &c, const QStringList &projects, const QString &refusal)
{
    if (!anyOperationsData(c, projects))
        throw ReportRefused{refusal};
}

ReportDescription unreceivedReport()
{
    ReportDescription r;
    r.name = QStringLiteral("unreceived");
    r.caption = QStringLiteral("项目应收未收款明细表");
    r.summary = QStringLiteral("项目应收未收款明细表（--year、--month 为应收截止年月）");
    r.departmentClause = periodDepartmentClause();
    r.options = {yearOption(), cutOffMonthOption(), engineOption()};
    r.window = [](QWidget *parent) -> QWidget * { return new UnreceivedWindow(parent); };
    // The run picks its method, refuses to start when no project has operations data, and only
    // then computes the grid.
    r.run = [](db::Connection &c, const QStringList &projects, const ReportInputs &in) {
        const CutOff cut = cutOffOf(in);
        // The engine value "reference" selects the per-figure run. Any other value, or no value,
        // selects the set-based run.
        const UnreceivedMethod method = in.value(QStringLiteral("engine"), QString()) == QLatin1String("reference")
                                            ? UnreceivedMethod::PerFigure
                                            : UnreceivedMethod::SetBased;
        // The refusal comes before the engine runs, so no figure statements are sent for projects
        // that have no operations data.
        refuseWithoutOperationsData(c, projects, unreceivedNoOperationsDataMessage());
        return UnreceivedEngine(fontTextWidth(reportFont()), method).run(c, projects, cut);
    };
    r.writeWorkbook = [](const ui::GridData &grid, const QString &chosenName, const ReportInputs &in) {
        return ExportUnreceivedSheet(grid, chosenName, cutOffOf(in), in.today);
    };
    r.printHeading = [](const ReportInputs &in) { return unreceivedPrintHeading(cutOffOf(in), in.today); };
    r.chart = [](const ui::GridData &grid, const ReportInputs &in) { return unreceivedChart(grid, cutOffOf(in)); };
    r.detail = [](db::Connection &c, const ui::GridData &grid, int row, int col, const ReportInputs &in) {
        return unreceivedDrillDown(c, grid, row, col, cutOffOf(in));
    };
    return r;
}

} // namespace reports
