/*
 * Describes the arrears trend to the shared report framework: its name, captions, the year, month
 * and months options, and the callbacks that open the window, run, write the workbook, print and
 * chart. Each callback rebuilds the period from the inputs through arrearsPeriodOf, so an invalid
 * count surfaces wherever the inputs are read.
 */
#include "reports/arrears/ArrearsReport.h"

#include "reports/arrears/ArrearsChart.h"
#include "reports/arrears/ArrearsEngine.h"
#include "reports/arrears/ArrearsExport.h"
#include "reports/arrears/ArrearsWindow.h"
#include "reports/frame/GridLayout.h"
#include "reports/frame/ProjectTree.h"
#include "reports/receivables/UnreceivedReport.h"

namespace reports {

namespace {

ReportOption monthsOption()
{
    // The pattern admits one or two digits, 0 and 37 to 99 included; parseArrearsPeriod refuses
    // those, as it takes only 1 to 36.
    return {QStringLiteral("months"), QStringLiteral("月数"), QStringLiteral("欠费趋势的月数 1 至 36（默认 12）。"),
            QStringLiteral("[0-9]{1,2}"), QStringLiteral("一至两位数字"), QStringLiteral("月数无效（应为 1 至 %1）").arg(kArrearsMaxMonths),
            [](const ReportInputs &) { return QString::number(kArrearsDefaultMonths); }};
}

// --months months ending with --year/--month.
ArrearsPeriod arrearsPeriodOf(const ReportInputs &in)
{
    const CutOff cut = cutOffOf(in);
    const QString months = in.value(monthsOption());
    QString error;
    // The last month comes from the cut-off that the year and month options give; the count is
    // checked here.
    const std::optional<ArrearsPeriod> p = parseArrearsPeriod(cut.yearText(0), cut.month, months, &error);
    if (!p)
        throw ReportInputError{QStringLiteral("months"), error};
    return *p;
}

} // namespace

ReportDescription arrearsReport()
{
    ReportDescription r;
    r.name = QStringLiteral("arrears");
    r.caption = QStringLiteral("项目欠费趋势表");
    r.summary = QStringLiteral("项目欠费趋势表（--year、--month 为最后一个月，--months 为月数）");
    r.departmentClause = periodDepartmentClause();
    r.options = {yearOption(), cutOffMonthOption(), monthsOption()};
    r.window = [](QWidget *parent) -> QWidget * { return new ArrearsWindow(parent); };
    r.run = [](db::Connection &c, const QStringList &projects, const ReportInputs &in) {
        // The period is parsed before the operations-data check, so an invalid count is reported
        // before the database is consulted.
        const ArrearsPeriod period = arrearsPeriodOf(in);
        refuseWithoutOperationsData(c, projects, arrearsNoOperationsDataMessage());
        // A fresh engine for each run, measuring with the report font and using the default
        // grouped method.
        return ArrearsEngine(fontTextWidth(reportFont())).run(c, projects, period);
    };
    r.writeWorkbook = [](const ui::GridData &grid, const QString &chosenName, const ReportInputs &in) {
        return ExportArrearsSheet(grid, chosenName, arrearsPeriodOf(in), in.today);
    };
    r.printHeading = [](const ReportInputs &in) { return arrearsPrintHeading(arrearsPeriodOf(in), in.today); };
    r.chart = [](const ui::GridData &grid, const ReportInputs &in) { return arrearsChart(grid, arrearsPeriodOf(in)); };
    return r;
}

} // namespace reports
