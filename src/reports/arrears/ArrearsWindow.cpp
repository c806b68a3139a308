/*
 * The arrears trend's window. It adds the cut-off pickers, a months spin box limited to 1 to 36
 * and the note to the frame's left panel, plus a CSV button. runReport builds the grid for the
 * ticked projects and keeps it with the period it was run for, then shows it with the code column
 * hidden. The workbook export, the print heading and the CSV use that kept period and grid, not
 * what the pickers show later; the chart reads the shown grid. A replaceable today provider dates
 * file names and headings.
 */
#include "reports/arrears/ArrearsWindow.h"

#include "reports/arrears/ArrearsChart.h"
#include "reports/arrears/ArrearsExport.h"
#include "reports/frame/ProjectTree.h"
#include "reports/output/GridCsv.h"
#include "spreadsheet/OutputFile.h"
#include "reports/output/ReportSheet.h"

#include "db/Connection.h"
#include "ui/Application.h"
#include "spreadsheet/OutputFile.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QPushButton>
#include <QLabel>
#include <QSpinBox>

namespace reports {

namespace {

ReportFrameSpec arrearsSpec()
{
    ReportFrameSpec s;
    s.objectName = QStringLiteral("frm项目欠费趋势表");
    s.caption = QStringLiteral("项目欠费趋势表");
    s.banner = QStringLiteral("项目欠费趋势表");
    s.title = QStringLiteral("项 目 欠 费 趋 势 表");
    s.departmentClause = periodDepartmentClause();
    s.waitText = QStringLiteral("正在统计欠费趋势，请稍等......");
    s.treeTop = 2520;
    return s;
}

} // namespace

ArrearsWindow::ArrearsWindow(QWidget *parent) : ReportFrame(arrearsSpec(), parent)
{
    QWidget *p = leftPanel();
    m_cutOff = addCutOffPickers(p, "截止年月");
    panelLabel(p, "Label2_4", "统计月数", ui::twipsRect(60, 600, 1260, 255));
    m_months = new QSpinBox(p);
    m_months->setObjectName(QStringLiteral("spnMonths"));
    // The same limits the engine's period accepts, so period() never carries a count outside 1 to
    // 36.
    m_months->setRange(1, kArrearsMaxMonths);
    m_months->setValue(kArrearsDefaultMonths);
    m_months->setGeometry(ui::twipsRect(1320, 540, 1080, 330));
    panelLabel(p, "Label2_5", "个月", ui::twipsRect(2460, 600, 600, 255));
    m_note = panelLabel(p, "lblNote", "", ui::twipsRect(60, 960, 4650, 1500));
    m_note->setText(arrearsNote());
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = m_note->font();
    small.setPointSizeF(8);
    m_note->setFont(small);
    m_note->setStyleSheet(QStringLiteral("color: #505050"));
    // as high as its text needs in the font it got; the list, 全选 and the tree start below it
    m_note->resize(m_note->width(), m_note->heightForWidth(m_note->width()));
    // bottom() is the note's last pixel row inside it, hence + 1 before the 60-twip gap.
    keepTreeBelow(m_note->geometry().bottom() + 1 + ui::twips(60));
    m_csv = addRowButton(QStringLiteral("cmdCsv"), QStringLiteral("导出CSV"));
    // Stays off until a run succeeds, since the CSV writes the kept run grid.
    m_csv->setEnabled(false);
    connect(m_csv, &QPushButton::clicked, this, ui::guarded([this] { exportCsv(); }));
    load();
}

void ArrearsWindow::exportCsv()
{
    // Returns silently while either the kept grid or the shown one has only its header row, as
    // before any run.
    if (m_runGrid.rows() <= m_runGrid.fixedRows() || grid()->rows() <= grid()->fixedRows())
        return;
    QString path = ui::dialogs().saveFileName(arrearsExportName(m_today()) + QStringLiteral(".csv"),
                                              QStringLiteral("CSV 文件|*.csv"));
    if (path.isEmpty())
        return;
    // Any other suffix gets ".csv" appended, so "trend.txt" becomes "trend.txt.csv".
    if (QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".csv");
    if (!ui::replaceAccepted(path))
        return;
    try {
        // Writes the kept grid, which keeps the code column the window hides.
        writeGridCsv(m_runGrid, path);
    } catch (const output::OutputFailure &e) {
        // On a write failure the warning is shown and the success message is skipped.
        ui::dialogs().message(e.message(), QStringLiteral("系统提示"), ui::Icon::Warning);
        return;
    }
    systemInfo(exportedMessage(arrearsExportedMessage(), path));
}

ArrearsPeriod ArrearsWindow::period() const
{
    return ArrearsPeriod{m_cutOff.value(), m_months->value()};
}

void ArrearsWindow::setUpGrid()
{
    showGrid(ArrearsEngine(fontTextWidth(reportFont())).headerGrid(period()));
}

void ArrearsWindow::showGrid(const ui::GridData &g)
{
    ui::GridData shown = g;
    // Width 0 hides the column only in this copy; the grid passed in keeps it.
    shown.setColWidth(ArrearsCol::Code, 0);   // the code is for the export and the tool
    grid()->setGridData(shown);
}

void ArrearsWindow::runReport(const QStringList &projectCodes)
{
    db::Connection &c = db::MainConnection();
    // Checked before the wait panel appears, so a project set without data changes nothing on
    // screen.
    if (!anyOperationsData(c, projectCodes)) {
        systemInfo(arrearsNoOperationsDataMessage());
        return;
    }
    showWaitPanel();
    try {
        const ArrearsPeriod p = period();
        ui::GridData g = ArrearsEngine(fontTextWidth(reportFont())).run(c, projectCodes, p);
        // The period is read once and kept with its grid, so later picker changes cannot make the
        // heading disagree with the columns.
        m_runPeriod = p;
        m_runGrid = g;
        showGrid(g);
        m_csv->setEnabled(true);
    } catch (...) {
        hideWaitPanel();
        throw;
    }
    hideWaitPanel();
    systemInfo(QStringLiteral("项目欠费趋势统计完成！"));
}

QString ArrearsWindow::defaultExportName() const
{
    return arrearsExportName(m_today());
}

void ArrearsWindow::exportReport(const QString &fileName)
{
    // Uses the period of the last run rather than the pickers', matching the grid's month columns.
    const QString written = ExportArrearsSheet(m_runGrid, fileName, m_runPeriod, m_today(), &exportProgress());
    systemInfo(exportedMessage(arrearsExportedMessage(), written));
}

PrintHeading ArrearsWindow::printHeading() const
{
    return arrearsPrintHeading(m_runPeriod, m_today());
}

ReportChart ArrearsWindow::reportChart() const
{
    // Reads the shown grid: the code column is hidden, but the texts are those of the kept grid.
    return arrearsChart(grid()->gridData(), m_runPeriod);
}

} // namespace reports
