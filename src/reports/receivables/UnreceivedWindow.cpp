/*
 * Builds the receivable report window on the shared report frame and sends the frame's hooks (grid
 * setup, run, export, print heading, chart) to the receivable engine and exporter. A run stores
 * its cut-off in m_runCutOff. The export, print heading, chart, drill-down and reminders all read
 * that stored value rather than the pickers, so they match the figures the grid holds. The
 * reminders button stays disabled until a run completes. buildDrillDown creates the drill-down
 * controls.
 */
#include "reports/receivables/UnreceivedWindow.h"

#include "db/Connection.h"
#include "reports/frame/ProjectTree.h"
#include "reports/output/ReportSheet.h"
#include "reports/receivables/UnreceivedExport.h"
#include "reports/reminders/RemindersWindow.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"
#include "reports/receivables/UnreceivedChart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace reports {

namespace {

// The fixed texts and tree placement the frame is built from; a free function because the base
// class needs them before this class's members exist.
ReportFrameSpec unreceivedSpec()
{
    ReportFrameSpec s;
    s.objectName = QStringLiteral("frm项目未收款明细表");
    s.caption = QStringLiteral("项目应收未收款明细表");
    s.banner = QStringLiteral("项目应收未收款明细表");
    s.title = QStringLiteral("项 目 应 收 未 收 款 明 细 表");
    s.departmentClause = periodDepartmentClause();
    s.waitText = QStringLiteral("正在统计未收款明细，请稍等......");
    s.treeTop = 900;
    return s;
}

} // namespace

// load() is called last, after every control this class uses has been created.
UnreceivedWindow::UnreceivedWindow(QWidget *parent) : ReportFrame(unreceivedSpec(), parent)
{
    buildPeriodControls();
    buildDrillDown();
    connect(grid(), &ui::FlexGrid::cellClicked, this, ui::guarded([this] { gridClicked(); }));
    m_reminders = addRowButton(QStringLiteral("催缴通知"), QStringLiteral("催缴通知"));
    // Disabled until a run fills the grid, because the reminders take that run's cut-off.
    m_reminders->setEnabled(false);
    connect(m_reminders, &QPushButton::clicked, this, ui::guarded([this] { remindersClicked(); }));
    load();
}

void UnreceivedWindow::remindersClicked()
{
    if (grid()->rows() <= kUnreceivedHeaderRows + 1)   // nothing but the header and the total
        return;
    // Inside an MDI area the reminders open as a sibling sub-window and become the active one;
    // otherwise as a top-level window. Both delete themselves on close.
    QMdiSubWindow *mine = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *area = mine ? mine->mdiArea() : nullptr;
    auto *w = new RemindersWindow(area);
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        area->setActiveSubWindow(sub);
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    // Takes the ticked projects and the cut-off of the last completed run, so the notices match
    // the grid even if the pickers have changed since.
    w->takeRun(CheckedProjectList(), m_runCutOff);
}

void UnreceivedWindow::buildPeriodControls()
{
    m_cutOff = addCutOffPickers(leftPanel(), "应收截止年月");
}

UnreceivedEngine UnreceivedWindow::engine() const
{
    return UnreceivedEngine(fontTextWidth(reportFont()));
}

UnreceivedDetail UnreceivedWindow::detail() const
{
    return UnreceivedDetail(fontTextWidth(reportFont()));
}

CutOff UnreceivedWindow::cutOff() const
{
    return m_cutOff.value();
}

QString UnreceivedWindow::defaultExportName() const
{
    return unreceivedExportName(m_today());
}

void UnreceivedWindow::SetUpUnreceivedGrid()
{
    grid()->setGridData(engine().headerGrid());
}

void UnreceivedWindow::FillUnreceivedGrid(const QStringList &projectCodes)
{
    hideDrillButton();
    db::Connection &c = db::MainConnection();
    // A run without operations data shows only the message and leaves the grid as it was.
    if (!anyOperationsData(c, projectCodes)) {
        systemInfo(unreceivedNoOperationsDataMessage());
        return;
    }
    showWaitPanel();
    // A failed run leaves the header rows only: a partial report without its totals would mislead.
    grid()->setRows(kUnreceivedHeaderRows);
    try {
        const CutOff cut = cutOff();
        // Stored before the engine runs, so after a throwing run it already holds the new cut-off
        // while the grid holds only headers.
        m_runCutOff = cut;
        grid()->setGridData(engine().run(c, projectCodes, cut));
    } catch (...) {
        hideWaitPanel();
        throw;
    }
    hideWaitPanel();
    // Enabled only by a successful run; a later failing run does not disable it again.
    m_reminders->setEnabled(true);
    systemInfo(unreceivedCompletedMessage());
}

void UnreceivedWindow::ExportUnreceivedSheet(const QString &fileName)
{
    const QString written =
        // the cut-off of the run the grid holds, not what the pickers show now
        reports::ExportUnreceivedSheet(grid()->gridData(), fileName, m_runCutOff, m_today(), &exportProgress());
    systemInfo(exportedMessage(unreceivedExportedMessage(), written));
}

PrintHeading UnreceivedWindow::printHeading() const
{
    // the cut-off of the run the grid holds, not what the pickers show now
    return unreceivedPrintHeading(m_runCutOff, m_today());
}

ReportChart UnreceivedWindow::reportChart() const
{
    return unreceivedChart(grid()->gridData(), m_runCutOff);
}

} // namespace reports
