/*
 * Tests ReportFrame, the window shared by the reports, through ProbeReport. ProbeReport is a
 * minimal subclass that records the codes each run receives and the file names it is asked to
 * export. FrameFixture seeds five projects across departments D1 and D2. Each test logs in, builds
 * a ProbeReport and drives the project tree, the 全选 box, the run, export and chart buttons, the
 * resize rules, the status bar and the wait panel. The frame calls setUpGrid once while loading
 * and runReport with the ticked codes in tree order. It calls exportReport only once a save name
 * is chosen, and its dialogs are recorded by ScriptedDialogs so tests can read them back.
 */
#include "ReportFixtures.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "reports/frame/ProjectTree.h"
#include "reports/frame/ReportFrame.h"
#include "ui/FlexGrid.h"
#include "ui/StatusBar.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace report_tests;
using testing_support::ScriptedDialogs;
using testing_support::TestDb;

namespace {

// A minimal report on the frame: records what the frame hands it.
class ProbeReport final : public reports::ReportFrame {
public:
    explicit ProbeReport(QWidget *parent = nullptr)
        : ReportFrame({QStringLiteral("frmProbe"), QStringLiteral("探针"), QStringLiteral("探针横幅"),
                       QStringLiteral("探 针"), reports::listDepartmentClause(), QStringLiteral("请稍等"), 390},
                      parent)
    {
        // load() is called here, after the base is fully built. Virtual calls made during the base
        // constructor would not reach ProbeReport's overrides.
        load();
    }
    // The code list each runReport call received, in call order.
    QList<QStringList> runs;
    // Every file name exportReport was asked to write, including failed ones.
    QStringList exports;
    // When set, exportReport throws after recording the name, which drives the frame's failure
    // path.
    bool failExport = false;
    // Counts setUpGrid calls; loading is expected to lay the grid out once.
    int setUps = 0;

protected:
    void setUpGrid() override
    {
        ++setUps;
        // One header row of three columns with the first column fixed; column 1 carries the title.
        ui::GridData g(1, 3);
        g.setFixedCols(1);
        g.setText(0, 1, QStringLiteral("项目"));
        grid()->setGridData(g);
    }
    void runReport(const QStringList &codes) override
    {
        runs << codes;
        // Starts from the grid's current data and appends a row of the joined codes. Each run
        // therefore adds a row past the header rather than replacing the grid.
        ui::GridData g = grid()->gridData();
        g.setText(g.addRow(), 1, codes.join(QLatin1Char(',')));
        grid()->setGridData(g);
    }
    QString defaultExportName() const override { return QStringLiteral("探针表"); }
    void exportReport(const QString &fileName) override
    {
        // The name is recorded before the possible throw, so a failed export still shows which
        // file was attempted.
        exports << fileName;
        if (failExport)
            throw std::runtime_error("disk full");
    }
};

// Three projects of department D1 (one ended), one of D2.
struct FrameFixture : ::testing::Test {
    TestDb db;
    ScriptedDialogs dialogs;
    void SetUp() override
    {
        // Project 4 gets the extra 2020-01-01 argument and appears in none of the trees below.
        // Project 2's empty status puts it under C, alongside 撤管 project 5.
        addProject(db, QStringLiteral("10"), QStringLiteral("十号"), QStringLiteral("D1"), QStringLiteral("在管"));
        addProject(db, QStringLiteral("2"), QStringLiteral("二号"), QStringLiteral("D1"), QString());
        addProject(db, QStringLiteral("3"), QStringLiteral("三号"), QStringLiteral("D2"), QStringLiteral("在管"));
        addProject(db, QStringLiteral("4"), QStringLiteral("四号"), QStringLiteral("D1"), QStringLiteral("在管"),
                   QStringLiteral("2020-01-01"));
        addProject(db, QStringLiteral("5"), QStringLiteral("五号"), QStringLiteral("D1"), QStringLiteral("撤管"));
    }
    // Describes nodes 1 to nodeCount as key@parentKey:text. Roots have no parent and show an empty
    // parent key, so the whole tree compares as one list.
    static QStringList nodeSummary(const ProbeReport &w)
    {
        QStringList out;
        for (int i = 1; i <= w.nodeCount(); ++i) {
            QTreeWidgetItem *n = w.node(i);
            out << reports::ReportFrame::nodeKey(n) + QLatin1Char('@') + reports::ReportFrame::nodeKey(n->parent()) +
                       QLatin1Char(':') + n->text(0);
        }
        return out;
    }
    // What a user's click on a node's check box does.
    static void userCheck(QTreeWidgetItem *n, bool on) { n->setCheckState(0, on ? Qt::Checked : Qt::Unchecked); }
};

// A left click on a check box's indicator, as a user ticks it.
void clickCheckBoxOf(QCheckBox *box)
{
    ASSERT_NE(box, nullptr);
    QStyleOptionButton opt;
    opt.initFrom(box);
    // Clicks the centre of the indicator rectangle that the style reports, so the box toggles as
    // it would for a user.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

} // namespace

TEST_F(FrameFixture, TreeShowsOnlyTheDepartmentWithoutSpecialAuditAndEverythingCurrentWithIt)
{
    logIn(QStringLiteral("D1"), false);
    // Without the second login flag only D1's projects show. With it, D2's project 3 joins. Roots
    // come first, then projects in the order 2, 3, 5, 10.
    ProbeReport own;
    EXPECT_EQ(nodeSummary(own), (QStringList{QStringLiteral("Z@:在管"), QStringLiteral("C@:撤管"), QStringLiteral("G2@C:2 二号"),
                                             QStringLiteral("G5@C:5 五号"), QStringLiteral("G10@Z:10 十号")}));

    logIn(QStringLiteral("D1"), true);
    ProbeReport all;
    EXPECT_EQ(nodeSummary(all),
              (QStringList{QStringLiteral("Z@:在管"), QStringLiteral("C@:撤管"), QStringLiteral("G2@C:2 二号"),
                           QStringLiteral("G3@Z:3 三号"), QStringLiteral("G5@C:5 五号"), QStringLiteral("G10@Z:10 十号")}));
    // setUpGrid ran exactly once for this window, from the constructor's load().
    EXPECT_EQ(all.setUps, 1);
}

TEST_F(FrameFixture, DepartmentWithoutProjectsShowsTheRootsAndEveryRunAsksForATick)
{
    logIn(QStringLiteral("D9"), false);
    ProbeReport w;
    // D9 has no projects, so only the two roots exist.
    EXPECT_EQ(nodeSummary(w), (QStringList{QStringLiteral("Z@:在管"), QStringLiteral("C@:撤管")}));
    // Even with 全选 ticked no project is ticked, so the run shows the notice and runReport is never
    // called.
    w.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("Command5")), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.at(0).text, QStringLiteral("请至少勾选一个管理处！"));
    EXPECT_EQ(dialogs.shown.at(0).title, QStringLiteral("系统提示"));
    EXPECT_EQ(dialogs.shown.at(0).icon, ui::Icon::Information);
    EXPECT_TRUE(w.runs.isEmpty());
}

TEST_F(FrameFixture, CheckingARootChecksItsProjectsAndUncheckingOneHalfTicksTheRoot)
{
    logIn(QStringLiteral("D1"), true);
    ProbeReport w;
    QTreeWidgetItem *managed = w.nodeByKey(QStringLiteral("Z"));
    // Ticking root Z ticks its projects 3 and 10 and leaves root C alone.
    userCheck(managed, true);
    EXPECT_EQ(w.checkedProjectCodes(), (QStringList{QStringLiteral("3"), QStringLiteral("10")}));
    EXPECT_EQ(w.nodeByKey(QStringLiteral("C"))->checkState(0), Qt::Unchecked);

    // Unticking one of Z's two projects leaves Z half-ticked and only 10 in the list.
    userCheck(w.nodeByKey(QStringLiteral("G3")), false);
    EXPECT_EQ(managed->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(w.checkedProjectCodes(), QStringList{QStringLiteral("10")});

    // a project ticked by itself joins in node order, not in the order of ticking
    userCheck(w.nodeByKey(QStringLiteral("G2")), true);
    w.runClicked();
    ASSERT_EQ(w.runs.size(), 1);
    EXPECT_EQ(w.runs.at(0), (QStringList{QStringLiteral("2"), QStringLiteral("10")}));
    // CheckedProjectList gives the same list the run received.
    EXPECT_EQ(w.CheckedProjectList(), w.runs.at(0));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The roots and 全选 follow the projects whichever way their ticks are set: a click on each project,
// a click on a root, 全选, or the program ticking them (a window handing over its projects).
TEST_F(FrameFixture, RootsAndSelectAllFollowTheirProjectsHoweverTheyAreTicked)
{
    logIn(QStringLiteral("D1"), true);
    // Each step acts on the window, then names the expected state of both roots and of 全选.
    struct Step {
        const char *what;
        std::function<void(ProbeReport &)> act;
        Qt::CheckState managed, withdrawn;   // 在管 (3, 10), 撤管 (2, 5)
        bool selectAll;
    };
    // Scrolls the node into view and clicks the check indicator where the style places it in that
    // row, so the tree handles a real mouse click.
    const auto click = [](ProbeReport &w, const char *key) {
        QTreeWidgetItem *n = w.nodeByKey(QString::fromLatin1(key));
        QTreeWidget *tree = w.tree();
        tree->scrollToItem(n);
        const QRect r = tree->visualItemRect(n);
        QStyleOptionViewItem opt;
        opt.rect = r;
        opt.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, tree);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
    };
    // Sets the state directly, as code would, with no mouse event.
    const auto byProgram = [](ProbeReport &w, const char *key, bool on) {
        w.nodeByKey(QString::fromLatin1(key))->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    };
    // Trace from all unticked: clicking 3 half-ticks 在管, and 10 fills it. The program's ticks of 2
    // and 5 then fill 撤管, and 全选 turns on only while both roots are full. Clicking the half-ticked
    // 在管 ticks all of its projects.
    const Step steps[] = {
        {"click 3", [&](ProbeReport &w) { click(w, "G3"); }, Qt::PartiallyChecked, Qt::Unchecked, false},
        {"click 10", [&](ProbeReport &w) { click(w, "G10"); }, Qt::Checked, Qt::Unchecked, false},
        {"program ticks 2", [&](ProbeReport &w) { byProgram(w, "G2", true); }, Qt::Checked, Qt::PartiallyChecked, false},
        {"program ticks 5", [&](ProbeReport &w) { byProgram(w, "G5", true); }, Qt::Checked, Qt::Checked, true},
        {"click 10 off", [&](ProbeReport &w) { click(w, "G10"); }, Qt::PartiallyChecked, Qt::Checked, false},
        {"click the half-ticked 在管", [&](ProbeReport &w) { click(w, "Z"); }, Qt::Checked, Qt::Checked, true},
        {"click 撤管 off", [&](ProbeReport &w) { click(w, "C"); }, Qt::Checked, Qt::Unchecked, false},
        {"全选", [&](ProbeReport &w) { clickCheckBoxOf(w.findChild<QCheckBox *>(QStringLiteral("Check1"))); }, Qt::Checked,
         Qt::Checked, true},
        {"program unticks 3", [&](ProbeReport &w) { byProgram(w, "G3", false); }, Qt::PartiallyChecked, Qt::Checked, false},
        {"全选 again", [&](ProbeReport &w) { clickCheckBoxOf(w.findChild<QCheckBox *>(QStringLiteral("Check1"))); },
         Qt::Checked, Qt::Checked, true},
        {"全选 off", [&](ProbeReport &w) { clickCheckBoxOf(w.findChild<QCheckBox *>(QStringLiteral("Check1"))); },
         Qt::Unchecked, Qt::Unchecked, false},
    };
    ProbeReport w;
    // The window is sized and shown so the tree has real geometry for the clicks.
    // qWaitForWindowExposed waits until it is on screen.
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act(w);
        EXPECT_EQ(w.nodeByKey(QStringLiteral("Z"))->checkState(0), step.managed);
        EXPECT_EQ(w.nodeByKey(QStringLiteral("C"))->checkState(0), step.withdrawn);
        EXPECT_EQ(w.findChild<QCheckBox *>(QStringLiteral("Check1"))->isChecked(), step.selectAll);
    }
}

TEST_F(FrameFixture, SelectAllChecksAndClearsEveryNode)
{
    logIn(QStringLiteral("D1"), true);
    ProbeReport w;
    auto *check1 = w.findChild<QCheckBox *>(QStringLiteral("Check1"));
    // A project already ticked does not stop 全选 from setting every node.
    userCheck(w.nodeByKey(QStringLiteral("G5")), true);
    check1->setChecked(true);
    for (int i = 1; i <= w.nodeCount(); ++i)
        EXPECT_EQ(w.node(i)->checkState(0), Qt::Checked) << i;
    // Four projects: 2, 3, 5 and 10.
    EXPECT_EQ(w.checkedProjectCodes().size(), 4);
    check1->setChecked(false);
    for (int i = 1; i <= w.nodeCount(); ++i)
        EXPECT_EQ(w.node(i)->checkState(0), Qt::Unchecked) << i;
    EXPECT_TRUE(w.checkedProjectCodes().isEmpty());
}

TEST_F(FrameFixture, CodeContainingGStaysWholeAndQuotesAreData)
{
    addProject(db, QStringLiteral("AG1G"), QStringLiteral("带G的"), QStringLiteral("D1"), QStringLiteral("在管"));
    addProject(db, QStringLiteral("O'K"), QStringLiteral("引号"), QStringLiteral("D1"), QStringLiteral("在管"));
    // Only the leading G of a key is its prefix; a G inside the code stays part of it.
    EXPECT_EQ(reports::codeFromKey(QStringLiteral("GAG1G")), QStringLiteral("AG1G"));
    logIn(QStringLiteral("D1"), false);
    ProbeReport w;
    userCheck(w.nodeByKey(QStringLiteral("GAG1G")), true);
    userCheck(w.nodeByKey(QStringLiteral("GO'K")), true);
    // The quote in O'K survives as data in the key and in the returned code. The expected order is
    // O'K, then AG1G.
    EXPECT_EQ(w.checkedProjectCodes(), (QStringList{QStringLiteral("O'K"), QStringLiteral("AG1G")}));
}

TEST_F(FrameFixture, DeptCodeIsBoundNotPasted)
{
    // a department code that would widen the condition if it were pasted into the statement
    logIn(QStringLiteral("D1' Or '1'='1"), false);
    ProbeReport w;
    // Bound as a value, the odd code matches no department, so only the two roots exist.
    EXPECT_EQ(w.nodeCount(), 2);
}

TEST_F(FrameFixture, ExportDoesNothingOnHeaderOnlyAndCancelsWithTheNotice)
{
    logIn(QStringLiteral("D1"), true);
    ProbeReport w;
    auto *command7 = w.findChild<QPushButton *>(QStringLiteral("Command7"));
    // With only the header row, Command7 opens no save dialog and shows no message.
    QTest::mouseClick(command7, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.isEmpty());   // no save dialog, no message

    // After a run there is a data row. No save name is queued in ScriptedDialogs, so the save
    // dialog counts as cancelled.
    userCheck(w.nodeByKey(QStringLiteral("G10")), true);
    w.runClicked();
    QTest::mouseClick(command7, Qt::LeftButton);   // the dialog is cancelled
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown.at(0).kind, testing_support::Shown::Save);
    // The default name comes from defaultExportName; the filter offers both spreadsheet
    // extensions.
    EXPECT_EQ(dialogs.lastSaveDefault, QStringLiteral("探针表"));
    EXPECT_EQ(dialogs.lastSaveFilter, QStringLiteral("电子表|*.xls;*.xlsx"));
    EXPECT_EQ(dialogs.shown.at(1).text, QStringLiteral("您取消了导出操作！"));
    EXPECT_EQ(dialogs.shown.at(1).title, QStringLiteral("系统提示"));
    EXPECT_TRUE(w.exports.isEmpty());

    QTemporaryDir dir;   // names that do not exist yet: no question about replacing them
    dialogs.clear();
    dialogs.saveNames << dir.filePath(QStringLiteral("x.xlsx"));
    // With a name queued, the export goes through to exportReport and no message follows.
    w.exportClicked();
    EXPECT_EQ(w.exports, QStringList{dir.filePath(QStringLiteral("x.xlsx"))});
    EXPECT_EQ(dialogs.messages(), QStringList());

    dialogs.clear();
    dialogs.saveNames << dir.filePath(QStringLiteral("y.xlsx"));
    // failExport makes exportReport throw, which sends the frame down its failure path.
    w.failExport = true;
    w.exportProgress().start(5);   // an export that failed half-way leaves no bar behind
    w.exportClicked();
    // a failure names the file and the reason; the cancel notice is for a cancel
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出失败！\n文件：") + dir.filePath(QStringLiteral("y.xlsx")) +
                                              QStringLiteral("\n原因：disk full")});
    // The bar started above must be hidden again after the failure.
    EXPECT_FALSE(w.progressBar()->isVisible());
}

TEST_F(FrameFixture, StatusBarShowsTheLogin)
{
    logIn(QStringLiteral("D1"), false);
    ProbeReport w;
    auto *bar = w.findChild<ui::OperatorStatusBar *>(QStringLiteral("StatusBar1"));
    ASSERT_NE(bar, nullptr);
    // Panels 1, 2, 4 and 6 carry the login that logIn set up.
    EXPECT_EQ(bar->panelText(1), QStringLiteral("操作员"));
    EXPECT_EQ(bar->panelText(2), QStringLiteral("张三"));
    EXPECT_EQ(bar->panelText(4), QStringLiteral("运营部"));
    EXPECT_EQ(bar->panelText(6), QStringLiteral("主管"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("探针"));
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("探 针"));
}

TEST_F(FrameFixture, ResizeRulesPlaceThePartsAndSkipImpossibleSizes)
{
    logIn(QStringLiteral("D1"), false);
    ProbeReport w;
    w.show();
    // Sizes are given in twips and converted to pixels with ui::twips.
    w.resize(ui::twips(15000), ui::twips(9000));
    auto *p2 = w.findChild<QWidget *>(QStringLiteral("Picture2"));
    auto *p3 = w.findChild<QWidget *>(QStringLiteral("Picture3"));
    auto *grid = w.findChild<QWidget *>(QStringLiteral("MSFlexGrid1"));
    auto *label3 = w.findChild<QWidget *>(QStringLiteral("Label3"));
    auto *command1 = w.findChild<QWidget *>(QStringLiteral("Command1"));
    auto *command7 = w.findChild<QWidget *>(QStringLiteral("Command7"));
    // Picture2 starts at 4830,630 twips. Its width is 15000 - 4830 - 30 = 10140 and its height is
    // 9000 - 630 - 705 - 330 = 7335 twips.
    const QRect expectedP2 = ui::twipsRect(4830, 630, 15000 - 4830 - 30, 9000 - 630 - 705 - 330);
    EXPECT_NEAR(p2->x(), expectedP2.x(), 1);
    EXPECT_NEAR(p2->y(), expectedP2.y(), 1);
    EXPECT_NEAR(p2->width(), expectedP2.width(), 1);
    EXPECT_NEAR(p2->height(), expectedP2.height(), 1);
    EXPECT_EQ(p3->x(), p2->x());
    EXPECT_NEAR(p3->y(), p2->y() + p2->height(), 1);
    // The grid's width leaves three times its left offset inside Picture2.
    EXPECT_NEAR(grid->width(), p2->width() - 3 * grid->x(), 1);
    // Label3 is centred horizontally within Picture2's width.
    EXPECT_NEAR(label3->x(), (p2->width() - label3->width()) / 2, 1);
    // at this width the close button's rule would put 退出 over 导出Excel: it keeps clear instead
    EXPECT_FALSE(command1->geometry().intersects(command7->geometry()));
    EXPECT_EQ(command1->y(), command7->y());
    // wide enough, 退出 keeps the export button's left margin on the right
    w.resize(ui::twips(20000), ui::twips(9000));
    // Command1's right edge sits as far from Picture3's right edge as Command7 sits from its left
    // edge.
    EXPECT_EQ(command1->x() + command1->width(), p3->width() - command7->x());

    // too small for the grid rules: those are skipped, the window survives
    const QSize before = p2->size();
    // 3000 by 1200 twips is too small for the grid rules, so Picture2 keeps its previous size.
    w.resize(ui::twips(3000), ui::twips(1200));
    EXPECT_EQ(p2->size(), before);
    w.resize(ui::twips(12000), ui::twips(8000));
    // Back at a size that fits, the rules apply again: 12000 - 4830 - 30 = 7140 twips.
    EXPECT_NEAR(p2->width(), ui::twips(12000 - 4830 - 30), 1);
}

TEST_F(FrameFixture, ChartButtonSitsBesideExportAndFollowsTheGrid)
{
    logIn(QStringLiteral("D1"), false);
    ProbeReport w;
    w.show();
    auto *chart = w.findChild<QPushButton *>(QStringLiteral("cmdChart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->text(), QStringLiteral("图表"));
    const QStringList others{QStringLiteral("Command5"), QStringLiteral("Command7"), QStringLiteral("Command1")};
    // Four widths from narrow to wide; below 15000 twips the buttons are expected to wrap.
    for (int width : {3000, 8000, 15000, 20000}) {
        w.resize(ui::twips(width), ui::twips(9000));
        for (const QString &name : others)
            EXPECT_FALSE(chart->geometry().intersects(w.findChild<QWidget *>(name)->geometry()))
                << width << " twips: 图表 over " << name.toStdString();
        // one row where it fits; in a narrow window the buttons wrap, 图表 still after 导出Excel
        const QRect command7 = w.findChild<QWidget *>(QStringLiteral("Command7"))->geometry();
        // The chart button counts as on the same row as Command7 when their tops match.
        const bool oneRow = chart->y() == command7.y();
        EXPECT_EQ(oneRow, width >= 15000) << width;
        if (oneRow) {
            EXPECT_GT(chart->x(), command7.right());
        } else {
            EXPECT_GT(chart->y(), command7.top());
        }
        // the progress bar of an export ends before 退出 and starts after 图表 (below the buttons
        // when they wrap)
        auto *progress = w.findChild<QWidget *>(QStringLiteral("ProgressBar1"));
        // The bar is only checked while it has a width. It must stay clear of the chart button,
        // beside it on one row or below it when wrapped.
        if (progress->width() > 0 && oneRow) {
            EXPECT_GT(progress->x(), chart->geometry().right()) << width;
        } else if (progress->width() > 0) {
            EXPECT_GT(progress->y(), chart->geometry().bottom()) << width;
        }
    }

    // The chart button stays disabled while the grid holds only the header row.
    EXPECT_FALSE(chart->isEnabled()) << "header row only";
    // Ticking every node makes the run add a data row, which enables the chart button.
    w.selectAll(true);
    w.runClicked();
    EXPECT_TRUE(chart->isEnabled());
    w.chartClicked();   // a report without a chart opens nothing
    EXPECT_TRUE(w.findChildren<QWidget *>(QStringLiteral("frmReportChart")).isEmpty());
    // Cutting the grid back to one row disables the chart again, so the button follows the row
    // count.
    w.grid()->setRows(1);
    EXPECT_FALSE(chart->isEnabled());
}

TEST_F(FrameFixture, WaitPanelIsCentredAndShownInFront)
{
    logIn(QStringLiteral("D1"), false);
    ProbeReport w;
    w.resize(900, 600);
    w.show();
    // The panel is expected centred in the 900 by 600 window and visible.
    w.showWaitPanel();
    QWidget *p4 = w.waitPanel();
    EXPECT_TRUE(p4->isVisible());
    EXPECT_NEAR(p4->x(), (900 - p4->width()) / 2, 1);
    EXPECT_NEAR(p4->y(), (600 - p4->height()) / 2, 1);
    // Label4 shows the wait text given in ProbeReport's settings.
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("Label4"))->text(), QStringLiteral("请稍等"));
    w.hideWaitPanel();
    EXPECT_FALSE(p4->isVisible());
}
