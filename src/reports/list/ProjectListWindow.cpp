/*
 * Hosts the projects list in a report frame. A run stores the day from the today provider and
 * fills the grid from the engine. Export, chart and print heading then reuse that stored day, so
 * they agree with the validity column already computed. Clicking a cell selects its whole row.
 */
#include "reports/list/ProjectListWindow.h"

#include "db/Connection.h"
#include "reports/list/ProjectListExport.h"
#include "reports/frame/ProjectTree.h"
#include "reports/output/ReportSheet.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"
#include "reports/list/ProjectListChart.h"

#include <QItemSelectionModel>

namespace reports {

namespace {
ReportFrameSpec listSpec()
{
    ReportFrameSpec s;
    s.objectName = QStringLiteral("frm运营信息统计");
    s.caption = QStringLiteral("项目信息统计");
    s.banner = QStringLiteral("项目运营信息统计");
    s.title = QStringLiteral("在 管 项 目 一 览 表");
    s.departmentClause = listDepartmentClause();
    s.treeTop = 390;
    return s;
}
} // namespace

ProjectListWindow::ProjectListWindow(QWidget *parent) : ReportFrame(listSpec(), parent)
{
    connect(grid(), &ui::FlexGrid::cellClicked, this, ui::guarded([this](int row, int) { selectClickedRow(row); }));
    load();
}

ProjectListEngine ProjectListWindow::engine() const
{
    return ProjectListEngine(fontTextWidth(reportFont()));
}

void ProjectListWindow::setUpGrid()
{
    grid()->setGridData(engine().loadGrid());
}

void ProjectListWindow::FillProjectListGrid(const QStringList &projectCodes)
{
    // Kept so later exports, charts and printing use the run's day even if the clock has moved on.
    m_runDate = m_today();
    grid()->setGridData(engine().run(db::MainConnection(), projectCodes, m_runDate));
}

void ProjectListWindow::ExportProjectListSheet(const QString &fileName)
{
    // dated as the run the grid holds: its validity column was computed for that day
    const QString written = reports::ExportProjectListSheet(grid()->gridData(), fileName, m_runDate, &exportProgress());
    ui::dialogs().message(exportedMessage(projectListExportedMessage(), written), QStringLiteral("系统提示"),
                          ui::Icon::Information);
}

void ProjectListWindow::selectClickedRow(int row)
{
    ui::FlexGrid *g = grid();
    // Out-of-range rows and a grid without columns select nothing.
    if (row < 0 || row >= g->rows() || g->cols() == 0)
        return;
    QAbstractItemModel *m = g->model();
    g->selectionModel()->select(QItemSelection(m->index(row, 0), m->index(row, g->cols() - 1)),
                                QItemSelectionModel::ClearAndSelect);
}

PrintHeading ProjectListWindow::printHeading() const
{
    // Before any run m_runDate is invalid, so the heading falls back to today.
    return projectListPrintHeading(m_runDate.isValid() ? m_runDate : m_today());
}

ReportChart ProjectListWindow::reportChart() const
{
    return projectListChart(grid()->gridData(), m_runDate);
}

} // namespace reports
