#pragma once
// The frame shared by the report windows: banner, project tree with select-all, report title and
// grid, 统计 / 导出Excel / 打印 / 退出 buttons, export progress bar, wait panel and operator status bar.
//
// How a report window uses it
// ---------------------------
//   class LedgerWindow final : public reports::ReportFrame {
//   public:
//       explicit LedgerWindow(QWidget *parent = nullptr)
//           : ReportFrame(spec(), parent)           // captions, department clause, wait text, tree top
//       {
//           // period controls go into leftPanel() (Picture1) above treeTop, positioned with ui::twipsRect
//           load();                                 // LAST statement: status bar, setUpGrid(), FillProjectTree()
//       }
//   protected:
//       void setUpGrid() override;                  // header layout at load: grid()->setGridData(...)
//       void runReport(const QStringList &codes) override;  // codes of the ticked projects, tree order
//       QString defaultExportName() const override; // the save dialog's default file name
//       void exportReport(const QString &fileName) override; // throw on any failure
//   };
//
// Run (Command5): the frame collects the ticked projects into CheckedProjectList() (codes in node
// order, never empty: with nothing ticked it shows "请至少勾选一个管理处！" and does not call
// runReport). Use them in SQL as bound values: "... In (" + db::placeholders(codes.size()) + ")"
// with db::toVariantList(codes). A report engine (no widgets) fills a ui::GridData; show it with
// grid()->setGridData(data). Long runs call showWaitPanel() once the project rows are listed and
// hideWaitPanel() before their completion message.
//
// Export (Command7): when the grid holds only its fixed (header) rows nothing happens. Otherwise the
// save dialog (ui::dialogs().saveFileName) offers defaultExportName() with the filter
// "电子表|*.xls;*.xlsx". When the file the export will write (exportTargetName(), ReportSheet.h)
// exists, the frame asks before replacing it; then exportReport(fileName) runs. Cancel or No ends in
// "您取消了导出操作！"; an exception thrown by exportReport in exportFailedMessage() (the file and the
// reason). exportReport typically hands
// grid()->gridData() and exportProgress() (drives ProgressBar1) to a widget-free export, then shows
// its success message with the file written (exportedMessage()).
//
// Errors of the tree query at load are reported by the central handler (the window stays open
// with an empty tree); errors of runReport reach the central handler through ui::guarded.
//
// Control names (objectName): Picture5 (banner strip) with Label1; Picture1 (left panel) with
// Label2_1 "管理处列表", Check1 "全选", TreeView1; Picture2 with Label3 (title) and MSFlexGrid1;
// Picture3 with Command5, Command7, cmdChart "图表", cmdPrint "打印", ProgressBar1, Command1; StatusBar1;
// Picture4 (wait panel) with Label4. Members of a control array are named name + "_" + index.
//
// Chart (cmdChart): enabled while the grid holds data rows; opens a chart window of the grid's figures
// (reportChart(), ReportChart.h).
// Print (cmdPrint): enabled while the grid holds data rows; opens a print preview of the grid with
// the heading of the run that filled it (printHeading(), ReportPrint.h). A window adds
// buttons of its own to the row with addRowButton(); they sit after 导出Excel in the order added.
//
// The window is meant to live in a QMdiSubWindow of the main window; it maximises its sub-window
// when shown. Command1 closes the sub-window (or the frame itself when it has none).
#include "reports/frame/ExportProgress.h"
#include "reports/output/ReportPrint.h"
#include "reports/output/ReportChart.h"

#include <QFrame>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui { class FlexGrid; class OperatorStatusBar; }

namespace reports {

// A label of a report window's left panel, named and placed as the window's design gives it.
QLabel *panelLabel(QWidget *parent, const char *name, const char *text, const QRect &rect);
// An information box titled "系统提示".
void systemInfo(const QString &text);

struct ReportFrameSpec {
    QString objectName;        // the window's name, e.g. "frm运营信息统计"
    QString caption;           // window caption
    QString banner;            // Label1
    QString title;             // Label3, centred over the grid
    QString departmentClause;  // listDepartmentClause() or periodDepartmentClause() (ProjectTree.h)
    QString waitText;          // Label4; empty when the window has no wait panel
    int treeTop = 390;         // TreeView1's top inside Picture1, in twips (900 below period controls)
};

class ReportFrame : public QWidget {
    Q_OBJECT
public:
    ~ReportFrame() override;

    // ---- the project tree ----
    // Fills the tree from the projects the login may see (run once by load()).
    void FillProjectTree();
    // Passes the node's check state down to all its descendants. The roots and 全选 then follow
    // their projects (deriveParentChecks), whichever way the ticks were set.
    void CheckChildNodes(QTreeWidgetItem *node);
    // Checks or unchecks every node, roots included (Check1).
    void selectAll(bool checked);
    // Nodes are numbered from 1 in the order they were added: the roots "Z" and "C", then the projects.
    int nodeCount() const { return int(m_nodes.size()); }
    QTreeWidgetItem *node(int index) const;
    QTreeWidgetItem *nodeByKey(const QString &key) const;
    static QString nodeKey(const QTreeWidgetItem *node);
    // The codes of the checked project nodes in node order, as the tree holds them now.
    QStringList checkedProjectCodes() const;
    // The codes collected by the last run (emptied at the start of every run).
    const QStringList &CheckedProjectList() const { return m_checkedProjectList; }

    // ---- the buttons ----
    void runClicked();      // Command5 "统计"
    void exportClicked();   // Command7 "导出Excel"
    void printClicked();    // cmdPrint "打印": the print preview of the last run's grid
    void closeWindow();     // Command1 "退出"
    // cmdChart "图表": opens a chart window of the grid's figures (enabled while the grid holds data rows).
    void chartClicked();

    // ---- parts for the report windows ----
    ui::FlexGrid *grid() const { return m_grid; }
    QWidget *leftPanel() const { return m_picture1; }   // put period controls here, above treeTop
    QTreeWidget *tree() const { return m_tree; }
    QLabel *titleLabel() const { return m_label3; }
    QProgressBar *progressBar() const { return m_progress; }
    QWidget *waitPanel() const { return m_picture4; }
    ui::OperatorStatusBar *statusBar() const { return m_statusBar; }
    const ReportFrameSpec &spec() const { return m_spec; }

    // Shows the wait panel centred and in front, painted at once.
    void showWaitPanel();
    void hideWaitPanel();
    // Drives ProgressBar1 for a widget-free export.
    ExportProgress &exportProgress();

    // Lays the parts out for the current size (called on every resize).
    void applyResizeRules();
    // Moves 管理处列表, 全选 and the tree down, when needed, so that they start at `y` (pixels in
    // leftPanel()) or below: a window's own controls above them are never covered nor cover them.
    void keepTreeBelow(int y);

    // A button of the window's own in the row after 导出Excel (Picture3), in the order added; 退出
    // stays right of the last one.
    QPushButton *addRowButton(const QString &objectName, const QString &caption);
    // What the grid's run prints above it.
    PrintHeading runPrintHeading() const { return printHeading(); }

protected:
    ReportFrame(const ReportFrameSpec &spec, QWidget *parent = nullptr);

    // Call as the last statement of the derived constructor: status bar, setUpGrid(), FillProjectTree().
    void load();

    virtual void setUpGrid() = 0;
    // Checks of the window's own inputs (a period), made before the ticked projects are collected;
    // false ends the run there.
    virtual bool runInputsAccepted() { return true; }
    virtual void runReport(const QStringList &projectCodes) = 0;
    virtual QString defaultExportName() const = 0;
    virtual void exportReport(const QString &fileName) = 0;
    // The heading printed above the grid: the period or cut-off of the run that filled it (not what
    // the inputs show now). By default the window's title and today.
    virtual PrintHeading printHeading() const;
    // The chart of the figures the grid holds now; an empty chart opens no window.
    virtual ReportChart reportChart() const { return {}; }

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildParts();
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &key, const QString &text, int image);
    void nodeChanged(QTreeWidgetItem *item, int column);
    // Each root ticked, half-ticked or not as its projects are; 全选 ticked when every project is.
    void deriveParentChecks();
    void updateRowButtons();
    // Places the buttons (and the progress bar) in a Picture3 `avail` pixels wide; returns the height
    // it needs, in pixels.
    int placeButtonRow(int avail);
    QList<QPushButton *> buttonRow() const;
    int buttonMinWidth() const;

    class Progress;

    ReportFrameSpec m_spec;
    QFrame *m_picture5 = nullptr, *m_picture1 = nullptr, *m_picture2 = nullptr, *m_picture3 = nullptr,
           *m_picture4 = nullptr;
    QLabel *m_label1 = nullptr, *m_label2 = nullptr, *m_label3 = nullptr, *m_label4 = nullptr;
    QCheckBox *m_check1 = nullptr;
    QTreeWidget *m_tree = nullptr;
    ui::FlexGrid *m_grid = nullptr;
    QPushButton *m_command5 = nullptr, *m_command7 = nullptr, *m_command1 = nullptr, *m_cmdChart = nullptr,
                *m_cmdPrint = nullptr;
    QVector<QPushButton *> m_rowButtons;   // after Command7, left to right
    QProgressBar *m_progress = nullptr;
    ui::OperatorStatusBar *m_statusBar = nullptr;
    std::unique_ptr<Progress> m_progressSink;

    QVector<QTreeWidgetItem *> m_nodes;
    QStringList m_checkedProjectList;
    bool m_settingChecks = false;
    bool m_buttonsWrapped = false;   // a narrow window: the buttons take more than one row   // checks set by the program raise no CheckChildNodes
};

// The message of an export that failed: the file that was not written and the reason given.
QString exportFailedMessage(const QString &target, const QString &reason);

} // namespace reports
