/*
 * Tests the ledger window: its controls and grid header on load, the order of its run checks, and
 * the wait panel during the figure step. It also checks what stays in the grid after a database
 * error, and the reset when the ticked projects have no operations rows. `ProbeFigures` replaces
 * the window's figure step through `setFigures`. It records the wait panel and row count at the
 * moment `fill` is called, then either delegates to `StatementLedgerFigures` or writes one cell
 * and throws a `DbError`. The fixture gives D1 two projects with operations rows and contracts.
 * Only CP1 is billed: 1000 for 202403, paid 2024-03-05.
 */
#include "LedgerFixture.h"
#include "ScriptedDialogs.h"

#include "db/Sql.h"
#include "login/LoginState.h"
#include "reports/ledger/LedgerWindow.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ledger_tests;
using reports::LedgerWindow;
using testing_support::ScriptedDialogs;
namespace Col = reports::LedgerCol;

namespace {

void logInWithSpecialAudit()
{
    login::LoginState &s = login::loginState();
    s.clear();
    s.EmployeeNo = QStringLiteral("1001");
    s.EmployeeName = QStringLiteral("张三");
    s.DeptCode = QStringLiteral("D1");
    login::SpecialAuditAllowed() = true;
}

// Looks a widget up by object name and records a test failure naming it when no such child exists.
template <class T>
T *child(const QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// `ASSERT_NE` here ends only this helper, not the calling test.
void tick(LedgerWindow &w, const QString &code)
{
    QTreeWidgetItem *n = w.nodeByKey(QStringLiteral("G") + code);
    ASSERT_NE(n, nullptr) << code.toStdString();
    n->setCheckState(0, Qt::Checked);
}

// Records what the window shows while the figures are computed, then computes them or fails.
class ProbeFigures final : public reports::LedgerFigures {
public:
    explicit ProbeFigures(LedgerWindow *w) : m_w(w) {}
    bool waitPanelVisible = false;
    int rowsShown = 0;
    bool fail = false;
    void fill(db::Connection &c, const reports::LedgerPeriod &p, ui::GridData &g) override
    {
        // Read at call time, so the test sees the window's state while the figures are being
        // computed rather than after.
        waitPanelVisible = m_w->waitPanel()->isVisible();
        rowsShown = m_w->grid()->rows();
        if (!fail)
            return reports::StatementLedgerFigures().fill(c, p, g);
        // Writes a value before throwing, so the test can show that partial results survive the
        // error.
        g.setText(1, Col::PropertyBilled, QStringLiteral("1.00"));
        throw db::DbError(8501, QStringLiteral("连接已断开"));
    }

private:
    LedgerWindow *m_w;
};

struct LedgerWindowTest : ::testing::Test {
    LedgerDb f;
    ScriptedDialogs dialogs;
    void SetUp() override
    {
        logInWithSpecialAudit();
        f.fillChargeItemSets();
        for (const char *code : {"P1", "P2"}) {
            const QString p = QString::fromLatin1(code);
            f.project(p, QStringLiteral("D1"));
            f.operations(p, QStringLiteral("项目") + p);
            f.contract(QStringLiteral("C") + p, p);
        }
        f.billing(QStringLiteral("CP1"), QStringLiteral("202403"), 1000, QStringLiteral("物业费"), QStringLiteral("2024-03-05"));
    }
    // The year picker displays only "yyyy", so only the year of this date is shown. The combos
    // give the months.
    void setPeriod(LedgerWindow &w, int year, const char *from, const char *to)
    {
        child<QDateEdit>(w, "DTPicker1")->setDate(QDate(year, 7, 15));
        child<QComboBox>(w, "Combo1")->setCurrentText(QString::fromLatin1(from));
        child<QComboBox>(w, "Combo2")->setCurrentText(QString::fromLatin1(to));
    }
};

} // namespace

TEST_F(LedgerWindowTest, LoadShowsThePeriodControlsAndTheHeader)
{
    LedgerWindow w;
    EXPECT_EQ(w.objectName(), QStringLiteral("frm项目经营台账"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("项目经营分析台账"));
    EXPECT_EQ(child<QLabel>(w, "Label3")->text(), QStringLiteral("项 目 运 营 分 析 台 账"));
    EXPECT_EQ(child<QLabel>(w, "Label4")->text(), QStringLiteral("正在统计台账数据，请稍等......"));
    const char *labels[][2] = {{"Label2_0", "台帐年月"}, {"Label2_2", "年"}, {"Label2_3", "月至"}, {"Label2_4", "月"}};
    for (const auto &l : labels)
        EXPECT_EQ(child<QLabel>(w, l[0])->text(), QString::fromUtf8(l[1]));

    // The defaults follow the current date, so the expected year and month come from today rather
    // than a fixed day.
    const QDate today = QDate::currentDate();
    auto *year = child<QDateEdit>(w, "DTPicker1");
    EXPECT_EQ(year->displayFormat(), QStringLiteral("yyyy"));
    EXPECT_EQ(year->date().year(), today.year());
    const QString month = QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0'));
    for (const char *name : {"Combo1", "Combo2"}) {
        auto *c = child<QComboBox>(w, name);
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        EXPECT_EQ(items, (QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"})) << name;
        EXPECT_EQ(c->currentText(), month) << name;
        EXPECT_FALSE(c->isEditable()) << name;
    }

    const ui::FlexGrid *g = w.grid();
    EXPECT_EQ(g->rows(), 1);
    EXPECT_EQ(g->cols(), 16);
    EXPECT_EQ(g->fixedCols(), 1);
    // Row height is kept in twips. The view converts it with `ui::twips` into the section size
    // that shows two lines.
    EXPECT_EQ(g->rowHeight(0), 600);
    EXPECT_EQ(g->verticalHeader()->sectionSize(0), ui::twips(600));   // shown two lines high
    EXPECT_TRUE(g->gridData().wordWrap());
    // Header breaks are "\r\n" in the grid. The exported workbook carries them as "\n".
    const QStringList headers{"序", "项目分类", "项目经理", "项目名称", "物业费\r\n收缴率(年)", "已租赁面积\r\n应收物业费",
                              "实收物业费", "实收水费", "实收电费", "增值服务费\r\n收入(实收)", "实收停车费\r\n(临停)",
                              "实收停车费\r\n(月租)", "实收空置费", "实际成本", "大合同名称", ""};
    // The sixteenth column has zero width and no header, and it is hidden.
    const int widths[] = {500, 1200, 1200, 2800, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 3000, 0};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(g->textMatrix(0, c), headers.at(c)) << c;
        EXPECT_EQ(g->colWidth(c), widths[c]) << c;
    }
    EXPECT_TRUE(g->isColumnHidden(15));
}

// The end month is checked first: with nothing ticked the message is still about the months, and
// no statement runs.
TEST_F(LedgerWindowTest, EndMonthBeforeStartMonthIsRefusedBeforeTheTickedProjects)
{
    LedgerWindow w;
    setPeriod(w, 2024, "05", "04");
    // Resetting the statement count lets the test prove the refused run touched no SQL.
    db::resetStatementStats();
    child<QPushButton>(w, "Command5")->click();
    EXPECT_EQ(db::statementStats().statements, 0u);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("项目运营台账截止月份不能小于开始月份！")});
    EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("系统提示"));
    // After the refusal, focus goes to the end-month combo.
    EXPECT_EQ(w.focusWidget(), child<QComboBox>(w, "Combo2"));
    EXPECT_EQ(w.grid()->rows(), 1);

    // the same months are fine
    dialogs.clear();
    // Equal months pass the month check, and the run then stops at the next check because nothing
    // is ticked.
    setPeriod(w, 2024, "04", "04");
    child<QPushButton>(w, "Command5")->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请至少勾选一个管理处！")});
}

TEST_F(LedgerWindowTest, RunShowsTheRowsAndTheWaitPanelWhileTheFiguresAreComputed)
{
    LedgerWindow w;
    auto probe = std::make_shared<ProbeFigures>(&w);
    w.setFigures(probe);
    // The window must be shown, or `isVisible` on the wait panel could never be true during the
    // run.
    w.show();
    setPeriod(w, 2024, "03", "03");
    tick(w, QStringLiteral("P1"));
    tick(w, QStringLiteral("P2"));
    child<QPushButton>(w, "Command5")->click();

    EXPECT_TRUE(probe->waitPanelVisible);
    // While the figures are computed, the grid already holds the header and both project rows. The
    // totals row is added afterwards, giving four.
    EXPECT_EQ(probe->rowsShown, 3);
    EXPECT_FALSE(w.waitPanel()->isVisible());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("台账统计完成！")});
    const ui::FlexGrid *g = w.grid();
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(g->textMatrix(1, Col::Name), QStringLiteral("项目P1(在管)"));
    // P1 received the whole 1000 billed for 202403, giving 100.00%. P2 was billed nothing, so its
    // cell stays empty.
    EXPECT_EQ(g->textMatrix(1, Col::Rate), QStringLiteral("100.00%"));
    EXPECT_EQ(g->textMatrix(1, Col::PropertyBilled), QStringLiteral("1000.00"));
    EXPECT_EQ(g->textMatrix(2, Col::PropertyBilled), QString());
    EXPECT_EQ(g->textMatrix(3, Col::Categories), QStringLiteral("合计"));
    EXPECT_EQ(g->textMatrix(3, Col::PropertyReceived), QStringLiteral("1000.00"));

    // a period without any of it
    dialogs.clear();
    // No billing falls in March 2023. Project figure cells stay empty while the totals show
    // "0.00".
    setPeriod(w, 2023, "03", "03");
    child<QPushButton>(w, "Command5")->click();
    EXPECT_EQ(g->textMatrix(1, Col::PropertyBilled), QString());
    EXPECT_EQ(g->textMatrix(3, Col::PropertyBilled), QStringLiteral("0.00"));
}

TEST_F(LedgerWindowTest, DatabaseErrorIsReportedAndTheGridKeepsWhatWasComputed)
{
    LedgerWindow w;
    auto probe = std::make_shared<ProbeFigures>(&w);
    probe->fail = true;
    w.setFigures(probe);
    w.show();
    // The period is left at its defaults, today's year and month, since the failing probe never
    // queries anything.
    tick(w, QStringLiteral("P1"));
    tick(w, QStringLiteral("P2"));
    child<QPushButton>(w, "Command5")->click();

    EXPECT_TRUE(probe->waitPanelVisible);
    EXPECT_FALSE(w.waitPanel()->isVisible());
    // The error is shown as its code, a space, then its text.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("8501 连接已断开")});
    // Three rows means no totals row was added after the failure, while the partly computed rows
    // remain.
    ASSERT_EQ(w.grid()->rows(), 3);
    EXPECT_EQ(w.grid()->textMatrix(1, Col::PropertyBilled), QStringLiteral("1.00"));
    EXPECT_EQ(w.grid()->textMatrix(2, Col::Name), QStringLiteral("项目P2(在管)"));
}

TEST_F(LedgerWindowTest, NoOperationsDataLeavesTheHeaderOnly)
{
    // P3 is added without an operations row, so ticking only P3 has nothing to list.
    f.project(QStringLiteral("P3"), QStringLiteral("D1"));
    LedgerWindow w;
    tick(w, QStringLiteral("P1"));
    child<QPushButton>(w, "Command5")->click();
    ASSERT_EQ(w.grid()->rows(), 3);   // a first run fills the grid
    dialogs.clear();

    w.nodeByKey(QStringLiteral("GP1"))->setCheckState(0, Qt::Unchecked);
    tick(w, QStringLiteral("P3"));
    child<QPushButton>(w, "Command5")->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("无项目运营信息，无法统计台账！\r\n\r\n请先去录入项目运营信息数据！")});
    // The earlier results are cleared back to the header row, and the wait panel is not left
    // showing.
    EXPECT_EQ(w.grid()->rows(), 1);
    EXPECT_FALSE(w.waitPanel()->isVisible());
}
