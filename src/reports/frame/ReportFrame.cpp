/*
 * Provides the shared window that the report windows build on: a banner, a left panel with a
 * checkable tree of management projects, a right panel with a title and a grid, a row of buttons,
 * a status bar, and a wait panel that is hidden until shown. The constructor builds the widgets
 * and load() fills the tree for the logged-in user. Ticks pass down from a node to its children
 * and are worked out upward into the roots and 全选. m_settingChecks stops the window from reacting
 * to ticks it sets itself. The buttons read the ticked project codes and the grid to run, export,
 * print or chart. Every size is worked out in twips on each resize, so that the design layout
 * holds and then gives way in an orderly manner.
 */
#include "reports/frame/ReportFrame.h"

#include "db/Connection.h"
#include "login/LoginState.h"
#include "reports/frame/ProjectTree.h"
#include "reports/output/ReportPrintPreview.h"
#include "reports/output/ReportChartWindow.h"
#include "reports/output/ReportSheet.h"
#include "spreadsheet/Workbook.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"
#include "ui/StatusBar.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QShowEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace reports {

// The rect is applied as given, in pixels, with no twips conversion.
QLabel *panelLabel(QWidget *parent, const char *name, const char *text, const QRect &rect)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(rect);
    return l;
}

// Shows the text in an information box titled 系统提示, the same title the window's own prompts use.
void systemInfo(const QString &text)
{
    ui::dialogs().message(text, QStringLiteral("系统提示"), ui::Icon::Information);
}

namespace {
// Design measures in twips.
constexpr int kBannerHeight = 630;      // Picture5
constexpr int kLeftWidth = 4830;        // Picture1
constexpr int kButtonsHeight = 705;     // Picture3
constexpr int kStatusHeight = 330;      // StatusBar1
constexpr int kGridLeft = 30, kGridTop = 375;
constexpr int kTitleTop = 75;
constexpr int kButtonTop = 195, kButtonHeight = 345, kButtonWidth = 1335, kMinButtonWidth = 600;
constexpr int kRunLeft = 2505, kExportLeft = 3945;
// The design gap between 统计 and 导出Excel: 3945 − 2505 − 1335 = 105 twips. Every spacing in the
// button row uses it.
constexpr int kButtonGap = kExportLeft - kRunLeft - kButtonWidth;
constexpr int kProgressLeft = 5400, kProgressTop = 270, kProgressHeight = 240;
constexpr int kTreeLeft = 45;
constexpr int kWaitWidth = 5250, kWaitHeight = 765;

// Each tree item keeps its key ("Z", "C" or "G"+code) under this role in column 0; nodeKey reads
// it back.
const int KeyRole = Qt::UserRole;

QFont windowFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFrame *panel(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromUtf8(name));
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

QPushButton *button(QWidget *parent, const char *name, const char *caption, int left)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(ui::twipsRect(left, kButtonTop, kButtonWidth, kButtonHeight));
    return b;
}

// Turns widget pixels back into twips, so that the resize rules can be written in the design
// measures.
int tw(int pixels) { return ui::toTwips(pixels); }
} // namespace

// Drives ProgressBar1; paints at once so that the bar shows while the thread is busy.
class ReportFrame::Progress : public ExportProgress {
public:
    explicit Progress(QProgressBar *bar) : m_bar(bar) {}
    // A negative maximum becomes the range 0..0. Events are processed without user input, so the
    // bar paints while clicks made during the export are not acted on.
    void start(int maximum) override
    {
        m_bar->setRange(0, qMax(0, maximum));
        m_bar->setValue(0);
        m_bar->show();
        m_bar->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void step(int value) override { m_bar->setValue(value); }
    void finish() override { m_bar->hide(); }

private:
    QProgressBar *m_bar;
};

// m_progress exists only after buildParts, so the Progress sink must be made after it. The initial
// size is 15360 × 9000 twips.
ReportFrame::ReportFrame(const ReportFrameSpec &spec, QWidget *parent) : QWidget(parent), m_spec(spec)
{
    setObjectName(spec.objectName);
    setWindowTitle(spec.caption);
    setFont(windowFont(9));
    buildParts();
    m_progressSink = std::make_unique<Progress>(m_progress);
    resize(ui::twips(15360), ui::twips(9000));
}

ReportFrame::~ReportFrame() = default;

void ReportFrame::buildParts()
{
    m_picture5 = panel(this, "Picture5");
    m_label1 = new QLabel(m_spec.banner, m_picture5);
    m_label1->setObjectName(QStringLiteral("Label1_9"));
    m_label1->setFont(windowFont(10.5, true));
    m_label1->move(ui::twips(240), ui::twips(180));
    m_label1->adjustSize();

    m_picture1 = panel(this, "Picture1");
    m_label2 = new QLabel(QStringLiteral("管理处列表"), m_picture1);
    m_label2->setObjectName(QStringLiteral("Label2_1"));
    // The caption sits 300 twips above the tree and 全选 330 twips above it; keepTreeBelow moves all
    // three together.
    m_label2->setGeometry(ui::twipsRect(60, m_spec.treeTop - 300, 1500, 255));
    m_check1 = new QCheckBox(QStringLiteral("全选"), m_picture1);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setGeometry(ui::twipsRect(3840, m_spec.treeTop - 330, 900, 285));
    m_tree = new QTreeWidget(m_picture1);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIconSize(QSize(16, 16));
    // The tree leaves a 45-twip margin on each side of the 4830-twip panel: 4830 − 90 = 4740. The
    // height of 3000 is replaced by applyResizeRules.
    m_tree->setGeometry(ui::twipsRect(kTreeLeft, m_spec.treeTop, kLeftWidth - 2 * kTreeLeft, 3000));

    m_picture2 = panel(this, "Picture2");
    m_label3 = new QLabel(m_spec.title, m_picture2);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setFont(windowFont(10.5, true));
    m_label3->adjustSize();
    m_label3->move(0, ui::twips(kTitleTop));
    m_grid = new ui::FlexGrid(m_picture2);
    m_grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    m_grid->move(ui::twips(kGridLeft), ui::twips(kGridTop));

    m_picture3 = panel(this, "Picture3");
    m_command5 = button(m_picture3, "Command5", "统计", kRunLeft);
    m_command7 = button(m_picture3, "Command7", "导出Excel", kExportLeft);
    // A starting place only: applyResizeRules later moves 退出 to the right edge of the button
    // panel.
    m_command1 = button(m_picture3, "Command1", "退出", kExportLeft + kButtonWidth + 300);
    m_progress = new QProgressBar(m_picture3);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->setGeometry(ui::twipsRect(kProgressLeft, kProgressTop, 3000, kProgressHeight));
    m_progress->hide();
    // addRowButton already calls applyResizeRules here. This works because m_command1 and
    // m_progress exist by now, and m_statusBar is still null and is checked before use.
    m_cmdChart = addRowButton(QStringLiteral("cmdChart"), QStringLiteral("图表"));
    m_cmdChart->setEnabled(false);   // follows the grid: data rows or only the header rows
    m_cmdPrint = addRowButton(QStringLiteral("cmdPrint"), QStringLiteral("打印"));
    m_cmdPrint->setEnabled(false);

    m_picture4 = panel(this, "Picture4");
    // The pink boxed panel stays hidden until showWaitPanel centres it over the window.
    m_picture4->setAutoFillBackground(true);
    QPalette pal = m_picture4->palette();
    pal.setColor(QPalette::Window, QColor(255, 192, 192));
    m_picture4->setPalette(pal);
    m_picture4->setFrameShape(QFrame::Box);
    m_picture4->resize(ui::twips(kWaitWidth), ui::twips(kWaitHeight));
    m_label4 = new QLabel(m_spec.waitText, m_picture4);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setAlignment(Qt::AlignCenter);
    // The label takes the panel's whole rect, so the wait text is centred in the box.
    m_label4->setGeometry(m_picture4->rect());
    m_picture4->hide();

    connect(m_command5, &QPushButton::clicked, this, ui::guarded([this] { runClicked(); }));
    connect(m_command7, &QPushButton::clicked, this, ui::guarded([this] { exportClicked(); }));
    connect(m_command1, &QPushButton::clicked, this, ui::guarded([this] { closeWindow(); }));
    connect(m_cmdPrint, &QPushButton::clicked, this, ui::guarded([this] { printClicked(); }));
    connect(m_cmdChart, &QPushButton::clicked, this, ui::guarded([this] { chartClicked(); }));
    // the chart button follows the grid: data rows or only the header rows
    connect(m_grid->model(), &QAbstractItemModel::modelReset, this, [this] { updateRowButtons(); });
    connect(m_grid->model(), &QAbstractItemModel::rowsInserted, this, [this] { updateRowButtons(); });
    connect(m_grid->model(), &QAbstractItemModel::rowsRemoved, this, [this] { updateRowButtons(); });
    connect(m_check1, &QCheckBox::toggled, this, ui::guarded([this](bool on) { selectAll(on); }));
    // itemChanged also fires for ticks set in code; nodeChanged ignores those while
    // m_settingChecks is set.
    connect(m_tree, &QTreeWidget::itemChanged, this,
            ui::guarded([this](QTreeWidgetItem *item, int column) { nodeChanged(item, column); }));
}

// The status bar is made here rather than in buildParts, so applyResizeRules (which checks for it)
// places it at the bottom from now on. If filling the tree fails, the error is reported and the
// window is still sized and laid out.
void ReportFrame::load()
{
    const login::LoginState &s = login::loginState();
    m_statusBar = new ui::OperatorStatusBar(s.EmployeeName, s.DeptName, s.PostName, this);
    setUpGrid();
    try {
        FillProjectTree();
    } catch (const std::exception &e) {
        ui::reportUntrappedError(e);
    }
    // never so narrow that a button of the row cannot show its caption
    setMinimumWidth(ui::twips(kLeftWidth + 30) + buttonMinWidth() + 2 * ui::twips(kButtonGap));
    applyResizeRules();
}

// ---------------------------------------------------------------- tree

QTreeWidgetItem *ReportFrame::addNode(QTreeWidgetItem *parent, const QString &key, const QString &text, int image)
{
    // Auto-tristate is removed so that Qt does not derive the roots' ticks; deriveParentChecks
    // does that instead. Image 1 gives a folder icon and anything else a file icon. m_nodes keeps
    // the items in the order they were created.
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    item->setCheckState(0, Qt::Unchecked);
    item->setIcon(0, style()->standardIcon(image == 1 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    m_nodes.append(item);
    return item;
}

void ReportFrame::FillProjectTree()
{
    const QVector<ProjectEntry> projects = visibleProjects(db::MainConnection(), login::SpecialAuditAllowed(),
                                                           login::loginState().DeptCode, m_spec.departmentClause);
    // No itemChanged is sent while the tree is rebuilt, so the empty or partial tree starts no
    // tick propagation.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    m_nodes.clear();
    // Both roots are always made, even when no project is visible, so the keys Z and C are
    // present.
    QTreeWidgetItem *managed = addNode(nullptr, underManagementKey(), QStringLiteral("在管"), 1);
    QTreeWidgetItem *withdrawn = addNode(nullptr, withdrawnKey(), QStringLiteral("撤管"), 1);
    for (const ProjectEntry &p : projects) {
        // Only the status 在管 goes under the first root; NULL and any other text go under 撤管.
        QTreeWidgetItem *parent = parentKeyForStatus(p.status) == underManagementKey() ? managed : withdrawn;
        addNode(parent, projectKey(p.code), p.code + QLatin1Char(' ') + p.name, 2);
    }
    managed->setExpanded(true);
    withdrawn->setExpanded(true);
}

QTreeWidgetItem *ReportFrame::node(int index) const
{
    // The index is 1-based. After a fill, 1 is 在管, 2 is 撤管, and 3 onward are the projects in query
    // order; 0 or anything past the end gives nullptr.
    return index >= 1 && index <= m_nodes.size() ? m_nodes.at(index - 1) : nullptr;
}

QTreeWidgetItem *ReportFrame::nodeByKey(const QString &key) const
{
    // A linear search that returns the first node with that key, or nullptr.
    for (QTreeWidgetItem *n : m_nodes)
        if (nodeKey(n) == key)
            return n;
    return nullptr;
}

QString ReportFrame::nodeKey(const QTreeWidgetItem *node)
{
    return node ? node->data(0, KeyRole).toString() : QString();
}

// Only user changes to column 0 count. The tick is first pushed down to the children, then the
// roots and 全选 are worked out again.
void ReportFrame::nodeChanged(QTreeWidgetItem *item, int column)
{
    if (m_settingChecks || column != 0)
        return;
    CheckChildNodes(item);
    deriveParentChecks();
}

void ReportFrame::deriveParentChecks()
{
    // A root shows whether all, some or none of its projects are ticked, and 全选 whether all of
    // them are, however the ticks came (a click, 全选, a root, or a window handing over its projects).
    // A root without projects keeps the tick it was given.
    const bool outer = !m_settingChecks;
    // outer keeps a caller's m_settingChecks set: only the call that set the flag clears it, so a
    // nested call does not re-enable nodeChanged too early.
    m_settingChecks = true;
    int projects = 0, ticked = 0;
    for (int r = 0; r < m_tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem *root = m_tree->topLevelItem(r);
        const int n = root->childCount();
        if (n == 0)
            continue;
        int on = 0;
        for (int i = 0; i < n; ++i)
            on += root->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
        // For example, a root with 3 projects of which 2 are ticked becomes PartiallyChecked; with
        // 0 ticked it becomes Unchecked.
        const Qt::CheckState state = on == n ? Qt::Checked : on == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
        if (root->checkState(0) != state)
            root->setCheckState(0, state);
        projects += n;
        ticked += on;
    }
    if (outer)
        m_settingChecks = false;
    // With no projects at all, 全选 is left as it stands.
    if (projects == 0)
        return;
    const bool all = ticked == projects;
    if (m_check1->isChecked() != all) {
        // Blocked so that setting 全选 here does not start selectAll and tick or untick everything.
        const QSignalBlocker block(m_check1);
        m_check1->setChecked(all);
    }
}

// Copies the node's tick state to every descendant, depth first. The outer flag works as in
// deriveParentChecks, so only the outermost call clears m_settingChecks.
void ReportFrame::CheckChildNodes(QTreeWidgetItem *node)
{
    if (!node || node->childCount() == 0)
        return;
    const bool outer = !m_settingChecks;
    m_settingChecks = true;
    const Qt::CheckState state = node->checkState(0);
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *child = node->child(i);
        child->setCheckState(0, state);
        if (child->childCount() > 0)
            CheckChildNodes(child);
    }
    if (outer)
        m_settingChecks = false;
}

void ReportFrame::selectAll(bool checked)
{
    m_settingChecks = true;
    // Roots are set as well as projects; deriveParentChecks then brings them into line.
    for (QTreeWidgetItem *n : std::as_const(m_nodes))
        n->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    m_settingChecks = false;
    if (m_check1->isChecked() != checked) {
        const QSignalBlocker block(m_check1);
        m_check1->setChecked(checked);
    }
    deriveParentChecks();
}

// Only project keys contain "G" ("Z" and "C" do not). The codes come in the order of m_nodes,
// which is the order visibleProjects returned, not grouped by root.
QStringList ReportFrame::checkedProjectCodes() const
{
    QStringList codes;
    for (const QTreeWidgetItem *n : m_nodes) {
        const QString key = nodeKey(n);
        if (key.contains(QLatin1Char('G')) && n->checkState(0) == Qt::Checked)
            codes << codeFromKey(key);
    }
    return codes;
}

// ---------------------------------------------------------------- buttons

void ReportFrame::runClicked()
{
    // The inputs are checked before the ticks, so an invalid input is reported even when nothing
    // is ticked. An empty selection shows a prompt and runs nothing.
    const ui::AskingWindow asking(this);
    if (!runInputsAccepted())
        return;
    m_checkedProjectList.clear();
    m_checkedProjectList = checkedProjectCodes();
    if (m_checkedProjectList.isEmpty()) {
        ui::dialogs().message(QStringLiteral("请至少勾选一个管理处！"), QStringLiteral("系统提示"), ui::Icon::Information);
        return;
    }
    runReport(m_checkedProjectList);
}

PrintHeading ReportFrame::printHeading() const
{
    return {m_spec.title, QString(), QDate::currentDate(), 1};
}

void ReportFrame::printClicked()
{
    const ui::AskingWindow asking(this);
    // A grid with only its fixed header rows has nothing to print.
    if (m_grid->rows() <= m_grid->fixedRows())
        return;
    // Window-modal and not waited for: the preview closes itself and goes away.
    auto *preview = new ReportPrintPreview(m_grid->gridData(), printHeading(), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
}

QPushButton *ReportFrame::addRowButton(const QString &objectName, const QString &caption)
{
    // Each row button takes the next slot right of 导出Excel. The first is at 3945 + 1 × (1335 +
    // 105) = 5385 twips and the second at 6825.
    const int left = kExportLeft + int(m_rowButtons.size() + 1) * (kButtonWidth + kButtonGap);
    auto *b = button(m_picture3, objectName.toUtf8().constData(), caption.toUtf8().constData(), left);
    m_rowButtons.append(b);
    b->show();
    applyResizeRules();
    return b;
}

void ReportFrame::exportClicked()
{
    const ui::AskingWindow asking(this);
    if (m_grid->rows() <= m_grid->fixedRows())
        return;
    // The workbook is written directly: there is no spreadsheet application to close first.
    const QString fileName = ui::dialogs().saveFileName(defaultExportName(), QStringLiteral("电子表|*.xls;*.xlsx"));
    // An empty name means the dialog was closed. The replace question is asked for the file that
    // will actually be written (exportTargetName), and declining it counts as a cancel.
    if (fileName.isEmpty() || !ui::replaceAccepted(exportTargetName(fileName))) {
        ui::dialogs().message(QStringLiteral("您取消了导出操作！"), QStringLiteral("系统提示"), ui::Icon::Information);
        return;
    }
    // A failure is not a cancel: the user learns which file was not written and why.
    QString reason;
    try {
        exportReport(fileName);
        // On success the method returns here; only the failure paths reach the code below.
        return;
    } catch (const sheet::SpreadsheetError &e) {
        reason = e.message();
    } catch (const std::exception &e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("未知错误");
    }
    // Hides the progress bar in case the export threw while the bar was still showing.
    m_progressSink->finish();
    ui::dialogs().message(exportFailedMessage(exportTargetName(fileName), reason), QStringLiteral("系统提示"),
                          ui::Icon::Warning);
}

// A reason that is blank or only whitespace becomes 未知错误. If the reason already contains the file
// name (in native form or as given), only the reason is shown; otherwise the file and the reason
// are shown on lines of their own.
QString exportFailedMessage(const QString &target, const QString &reason)
{
    const QString file = QDir::toNativeSeparators(target);
    QString why = reason.trimmed().isEmpty() ? QStringLiteral("未知错误") : reason.trimmed();
    // the writer's own message usually names the file already: name it once
    if (why.contains(file) || why.contains(target))
        return QStringLiteral("导出失败！\n") + why;
    return QStringLiteral("导出失败！\n文件：") + file + QStringLiteral("\n原因：") + why;
}

void ReportFrame::updateRowButtons()
{
    // chart and print follow the grid: data rows, or only the header rows
    const bool filled = m_grid->rows() > m_grid->fixedRows();
    m_cmdChart->setEnabled(filled);
    m_cmdPrint->setEnabled(filled);
}

void ReportFrame::chartClicked()
{
    const ui::AskingWindow asking(this);
    if (m_grid->rows() <= m_grid->fixedRows())
        return;
    // An empty chart opens no window.
    const ReportChart chart = reportChart();
    if (!chart.isEmpty())
        showReportChart(chart, this);
}

void ReportFrame::closeWindow()
{
    // Inside an MDI area, closing the subwindow also removes its frame; standing alone, the widget
    // closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// The sink is created in the constructor and lives as long as the window.
ExportProgress &ReportFrame::exportProgress()
{
    return *m_progressSink;
}

// ---------------------------------------------------------------- wait panel and layout

void ReportFrame::showWaitPanel()
{
    // Centred on the window's current size. Events are processed without user input, so the panel
    // paints before the blocking work starts.
    m_picture4->move((width() - m_picture4->width()) / 2, (height() - m_picture4->height()) / 2);
    m_picture4->show();
    m_picture4->raise();
    m_picture4->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ReportFrame::hideWaitPanel()
{
    m_picture4->hide();
}

void ReportFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyResizeRules();
}

void ReportFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Maximised when the program shows it, not again when the system shows the program again (a
    // restore): maximising a child raises it over the one the user had in front.
    if (event->spontaneous())
        return;
    // Only a window inside an MDI subwindow is maximised; a window standing alone is shown at its
    // own size.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        if (!(sub->windowState() & Qt::WindowMaximized))
            sub->setWindowState(sub->windowState() | Qt::WindowMaximized);
}

// The width is at least 600 twips, or the widest caption plus twice the style's button margin plus
// 8 pixels, whichever is larger.
int ReportFrame::buttonMinWidth() const
{
    // the narrowest a button may be: its caption whole
    int width = ui::twips(kMinButtonWidth);
    for (const QPushButton *b : buttonRow())
        width = qMax(width, b->fontMetrics().horizontalAdvance(b->text()) + 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin) + 8);
    return width;
}

QList<QPushButton *> ReportFrame::buttonRow() const
{
    // The order is 统计, 导出Excel, the visible row buttons, then 退出 last; placeButtonRow relies on 退出
    // being last.
    QList<QPushButton *> row{m_command5, m_command7};
    // a button a window hides (the register has no chart) leaves no empty place in the row
    for (QPushButton *b : m_rowButtons)
        if (!b->isHidden())
            row << b;
    row << m_command1;
    return row;
}

// Works in pixels and returns the height the buttons need. Example in twips with 5 buttons: needed
// = 5 × 1335 + 4 × 105 + 105 = 7200. With 8000 available, left moves from 2505 to 800. With 6000
// available, left becomes 105 and the width (6000 − 105 − 525) / 5 = 1074.
int ReportFrame::placeButtonRow(int avail)
{
    // At the design width the buttons keep their places. In a window too narrow for the row, it moves
    // left and then its buttons narrow down to their captions; narrower still, they wrap onto more
    // rows, so that every button, 退出 included, stays whole and within reach.
    const QList<QPushButton *> row = buttonRow();
    const int n = int(row.size());
    const int gap = ui::twips(kButtonGap), top = ui::twips(kButtonTop), height = ui::twips(kButtonHeight);
    const int minWidth = buttonMinWidth();
    int left = ui::twips(kRunLeft), width = ui::twips(kButtonWidth);
    const auto needed = [&] { return n * width + (n - 1) * gap + gap; };
    if (left + needed() > avail) {
        left = qMax(gap, avail - needed());
        if (left + needed() > avail)
            width = qMax(minWidth, (avail - left - n * gap) / n);
    }
    if (left + needed() <= avail) {
        m_buttonsWrapped = false;
        // Only the first n − 1 buttons are placed here. 退出 keeps its x and just takes the width
        // and top; applyResizeRules then places it at the right edge.
        for (int i = 0; i < n - 1; ++i)
            row[i]->setGeometry(left + i * (width + gap), top, width, height);
        m_command1->setGeometry(m_command1->x(), top, width, height);
        m_progress->setGeometry(m_progress->x(), ui::twips(kProgressTop), m_progress->width(), ui::twips(kProgressHeight));
        return ui::twips(kButtonsHeight);
    }
    m_buttonsWrapped = true;
    // Fits as many buttons of the minimum width per line as the width allows, with at least one
    // per line. The leftover space then widens them evenly.
    const int perRow = qMax(1, (avail - gap) / (minWidth + gap));
    width = qMax(minWidth, (avail - gap) / perRow - gap);
    for (int i = 0; i < n; ++i)
        row[i]->setGeometry(gap + (i % perRow) * (width + gap), top + (i / perRow) * (height + gap), width, height);
    // the progress bar, shown during an export, gets a line of its own below them
    const int progressTop = top + ((n + perRow - 1) / perRow) * (height + gap);
    m_progress->setGeometry(gap, progressTop, qMax(0, avail - 2 * gap), ui::twips(kProgressHeight));
    return progressTop + ui::twips(kProgressHeight) + gap;
}

// Moves the caption, 全选 and the tree down together, so that the higher of the first two lands at
// y. Nothing moves if they are already at or below y.
void ReportFrame::keepTreeBelow(int y)
{
    const int top = qMin(m_label2->y(), m_check1->y());
    if (top >= y)
        return;
    for (QWidget *w : {static_cast<QWidget *>(m_label2), static_cast<QWidget *>(m_check1), static_cast<QWidget *>(m_tree)})
        w->move(w->x(), w->y() + y - top);
    applyResizeRules();
}

// Each rule is worked out in twips from the current pixel size, then turned back into pixels.
void ReportFrame::applyResizeRules()
{
    if (!m_command1 || !m_progress)
        return;   // still being built
    // Docked parts first: the banner on top, the status bar at the bottom, the left panel between.
    const int iw = tw(width()), ih = tw(height());
    m_picture5->setGeometry(ui::twipsRect(0, 0, iw, kBannerHeight));
    if (m_statusBar)
        m_statusBar->setGeometry(ui::twipsRect(0, ih - kStatusHeight, iw, kStatusHeight));
    m_picture1->setGeometry(ui::twipsRect(0, kBannerHeight, kLeftWidth, qMax(0, ih - kBannerHeight - kStatusHeight)));

    // The rules, in order. A rule whose result is not a valid size (window too small) is skipped.
    // Picture3 is as high as its buttons need: one row at the design size, more in a narrow window.
    const int p5h = kBannerHeight, p1w = kLeftWidth, sbh = kStatusHeight;
    const int p3w = iw - p1w - 30;
    // placeButtonRow works in pixels, so its result is turned back into twips. The panel is never
    // lower than the design height of 705.
    const int p3h = p3w >= 0 ? qMax(kButtonsHeight, tw(placeButtonRow(ui::twips(p3w)))) : kButtonsHeight;
    {
        // The grid panel fills what is left between the banner and the button panel, right of the
        // left panel, with a 30-twip gap.
        const int w = iw - p1w - 30, h = ih - p5h - p3h - sbh;
        if (w >= 0 && h >= 0)
            m_picture2->setGeometry(ui::twipsRect(p1w, p5h, w, h));
    }
    {
        const int w = iw - p1w - 30;
        if (w >= 0)
            m_picture3->setGeometry(ui::twipsRect(tw(m_picture2->x()), p5h + tw(m_picture2->height()), w, p3h));
    }
    {
        // The tree reaches down to 90 twips above the status bar.
        const int h = ih - p5h - tw(m_tree->y()) - sbh - 90;
        if (h >= 0)
            m_tree->resize(m_tree->width(), ui::twips(h));
    }
    {
        // With the grid at x = 30 twips, the grid is 90 twips narrower than its panel, and it ends
        // 90 twips above the panel's bottom.
        const int w = tw(m_picture2->width()) - 3 * tw(m_grid->x()), h = tw(m_picture2->height()) - tw(m_grid->y()) - 90;
        if (w >= 0 && h >= 0)
            m_grid->resize(ui::twips(w), ui::twips(h));
    }
    m_label3->move((m_picture2->width() - m_label3->width()) / 2, m_label3->y());
    // Once the buttons wrap, placeButtonRow has already placed the progress bar and 退出, so the
    // rules below would undo that layout.
    if (m_buttonsWrapped || p3w < 0)
        return;
    // the progress bar starts after the row of buttons
    if (!m_rowButtons.isEmpty())
        m_progress->move(qMax(ui::twips(kProgressLeft), m_rowButtons.last()->geometry().right() + 1 + ui::twips(kButtonGap)),
                         m_progress->y());
    {
        // The right margin of the progress bar equals its left offset.
        const int w = tw(m_picture3->width()) - 2 * tw(m_progress->x());
        if (w >= 0)
            m_progress->resize(ui::twips(w), m_progress->height());
    }
    // 退出 keeps the export button's left margin on the right, but never comes over the other buttons
    // when the window is narrow: it then stays right of the last button of the row.
    QPushButton *last = m_rowButtons.isEmpty() ? m_command7 : m_rowButtons.last();
    // closeLeft puts 退出's right edge as far from the panel's right side as the export button's
    // left edge is from its left side.
    const int closeLeft = m_picture3->width() - m_command7->x() - m_command1->width();
    const int closeMin = last->geometry().right() + 1 + ui::twips(kButtonGap);
    m_command1->move(qMax(closeLeft, closeMin), m_command1->y());
    // the progress bar, shown only during an export, ends before 退出 too
    const int progressMax = m_command1->x() - ui::twips(kButtonGap) - m_progress->x();
    if (m_progress->width() > progressMax)
        m_progress->resize(qMax(0, progressMax), m_progress->height());
}

} // namespace reports
