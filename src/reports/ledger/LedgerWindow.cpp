/*
 * The ledger's window: a ReportFrame configured by ledgerSpec(), with a year picker and two month
 * lists added to its left panel. FillLedger runs a LedgerEngine over the chosen projects for the
 * pickers' period. It shows each partial grid under the wait panel, then the final grid, any error
 * and the messages. The period of that run is stored in m_runPeriod. Export, print heading and
 * chart pair the grid with m_runPeriod, so changing the pickers afterwards does not relabel an
 * existing grid.
 */
#include "reports/ledger/LedgerWindow.h"

#include "db/Connection.h"
#include "reports/ledger/LedgerExport.h"
#include "reports/frame/ProjectTree.h"
#include "reports/output/ReportSheet.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"
#include "reports/ledger/LedgerChart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

namespace reports {

namespace {
ReportFrameSpec ledgerSpec()
{
    ReportFrameSpec s;
    s.objectName = QStringLiteral("frm项目经营台账");
    s.caption = QStringLiteral("项目经营分析台账");
    s.banner = QStringLiteral("项目经营分析台账");
    s.title = QStringLiteral("项 目 运 营 分 析 台 账");
    s.departmentClause = periodDepartmentClause();
    s.waitText = QStringLiteral("正在统计台账数据，请稍等......");
    s.treeTop = 900;
    return s;
}

const QString kTitle = QStringLiteral("系统提示");

QLabel *label(QWidget *parent, int index, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Label2_") + QString::number(index));
    l->setGeometry(geometry);
    return l;
}

// Items are "01" to "12", and index currentMonth - 1 selects today's month: month 3 selects "03".
// These texts are exactly what period() passes on.
QComboBox *monthList(QWidget *parent, const char *name, const QRect &geometry, int currentMonth)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    for (int m = 1; m <= 12; ++m)
        c->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    c->setCurrentIndex(currentMonth - 1);
    c->setGeometry(geometry);
    return c;
}
} // namespace

LedgerWindow::LedgerWindow(QWidget *parent) : ReportFrame(ledgerSpec(), parent)
{
    buildPeriodControls();
    load();
}

void LedgerWindow::buildPeriodControls()
{
    QWidget *p = leftPanel();
    // Both lists start at today's month, so the default period is a single month and never ends
    // before it starts.
    const QDate today = QDate::currentDate();
    label(p, 0, QStringLiteral("台帐年月"), ui::twipsRect(60, 165, 900, 255));
    m_year = new QDateEdit(today, p);
    m_year->setObjectName(QStringLiteral("DTPicker1"));
    // The control still holds a full date; period() reads only its year.
    m_year->setDisplayFormat(QStringLiteral("yyyy"));   // year only
    m_year->setGeometry(ui::twipsRect(960, 105, 960, 345));
    label(p, 2, QStringLiteral("年"), ui::twipsRect(1965, 165, 240, 255));
    m_from = monthList(p, "Combo1", ui::twipsRect(2220, 105, 780, 345), today.month());
    label(p, 3, QStringLiteral("月至"), ui::twipsRect(3045, 165, 480, 255));
    m_to = monthList(p, "Combo2", ui::twipsRect(3525, 105, 780, 345), today.month());
    label(p, 4, QStringLiteral("月"), ui::twipsRect(4350, 165, 240, 255));
}

LedgerPeriod LedgerWindow::period() const
{
    // Built from the controls on each call; nothing caches it.
    return {m_year->date().year(), m_from->currentText(), m_to->currentText()};
}

QString LedgerWindow::defaultExportName() const
{
    return QStringLiteral("项目运营分析台账_") + m_today().toString(QStringLiteral("yyyyMMdd"));
}

void LedgerWindow::setUpGrid()
{
    grid()->setGridData(ledgerHeaderGrid());
}

bool LedgerWindow::runInputsAccepted()
{
    // A refused period shows the dialog, moves focus to the end month and returns false.
    if (!period().endBeforeStart())
        return true;
    refuseEndBeforeStart();
    return false;
}

void LedgerWindow::refuseEndBeforeStart()
{
    ui::dialogs().message(ledgerEndBeforeStartMessage(), kTitle, ui::Icon::Information);
    m_to->setFocus();
}

void LedgerWindow::FillLedger(const QStringList &projectCodes)
{
    const LedgerPeriod p = period();
    // FillLedger checks again by itself, so it never runs the engine on such a period.
    if (p.endBeforeStart()) {
        refuseEndBeforeStart();
        return;
    }
    // The panel goes away however the run ends.
    struct HideWaitPanel {
        LedgerWindow *w;
        ~HideWaitPanel() { w->hideWaitPanel(); }
    } hide{this};
    const LedgerRun run = LedgerEngine(m_figures).run(db::MainConnection(), projectCodes, p,
                                                      [this](const ui::GridData &rows) {
                                                          grid()->setGridData(rows);
                                                          showWaitPanel();
                                                      });
    // Hidden here before the final grid and the dialogs appear; the guard still hides it if the
    // run throws.
    hideWaitPanel();
    // Stored only after the run returns, so a thrown run leaves the previous run's period in
    // place.
    m_runPeriod = p;
    grid()->setGridData(run.grid);
    // The error is reported first; the run's messages still follow, one dialog each.
    if (run.error)
        ui::reportUntrappedError(*run.error);
    for (const QString &m : run.messages)
        ui::dialogs().message(m, kTitle, ui::Icon::Information);
}

void LedgerWindow::ExportLedgerSheet(const QString &fileName)
{
    // A write failure propagates from the export, so the success message appears only once the
    // file is written.
    const QString written =
        // the period of the run the grid holds, not what the pickers show now
        reports::ExportLedgerSheet(grid()->gridData(), fileName, m_runPeriod, m_today(), &exportProgress());
    ui::dialogs().message(exportedMessage(ledgerExportedMessage(), written), kTitle, ui::Icon::Information);
}

PrintHeading LedgerWindow::printHeading() const
{
    // the period of the run the grid holds, not what the pickers show now
    return ledgerPrintHeading(m_runPeriod, m_today());
}

ReportChart LedgerWindow::reportChart() const
{
    return ledgerChart(grid()->gridData(), m_runPeriod);
}

} // namespace reports
