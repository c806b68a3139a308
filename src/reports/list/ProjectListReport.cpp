/*
 * Registers the projects list as a report description. It wires the window for interactive use
 * and, for runs without a window, the engine, the workbook export, the print heading and the
 * chart. Each of these takes its date from the inputs' today.
 */
#include "reports/list/ProjectListReport.h"

#include "reports/frame/GridLayout.h"
#include "reports/frame/ProjectTree.h"
#include "reports/list/ProjectListChart.h"
#include "reports/list/ProjectListEngine.h"
#include "reports/list/ProjectListExport.h"
#include "reports/list/ProjectListWindow.h"

namespace reports {

ReportDescription listReport()
{
    ReportDescription r;
    r.name = QStringLiteral("list");
    r.caption = QStringLiteral("在管项目一览表");
    r.summary = QStringLiteral("在管项目一览表");
    r.departmentClause = listDepartmentClause();
    r.window = [](QWidget *parent) -> QWidget * { return new ProjectListWindow(parent); };
    r.run = [](db::Connection &c, const QStringList &projects, const ReportInputs &in) {
        // A fresh engine is built per run with the report font's text widths, the same widths the
        // window's engine uses.
        return ProjectListEngine(fontTextWidth(reportFont())).run(c, projects, in.today);
    };
    r.writeWorkbook = [](const ui::GridData &grid, const QString &chosenName, const ReportInputs &in) {
        return ExportProjectListSheet(grid, chosenName, in.today);
    };
    r.printHeading = [](const ReportInputs &in) { return projectListPrintHeading(in.today); };
    r.chart = [](const ui::GridData &grid, const ReportInputs &in) { return projectListChart(grid, in.today); };
    return r;
}

} // namespace reports
