// Which way the window and the command-line tool compute the ledger: grouped statements unless
// the reference is asked for, with the same grid either way.
#include "ReportTool.h"
#include "GridDiff.h"
#include "LedgerFixture.h"
#include "ScriptedDialogs.h"

#include "db/Sql.h"
#include "login/LoginState.h"
#include "reports/ledger/LedgerWindow.h"
#include "ui/FlexGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QProcess>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using namespace ledger_tests;

using testing_support::addToolLogin;
using testing_support::runReportTool;
using testing_support::ToolRun;

namespace {

// Three projects of D1 with contracts and figures; login 1001 / "secret" with one post in D1.
struct LedgerChoiceTest : ::testing::Test {
    LedgerDb f;
    const QStringList codes{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};

    void SetUp() override
    {
        // Each project gets one property-fee billing of 100.5 and one water receipt of 7.25 in
        // March 2024, so sums across the three projects are easy to check by hand.
        f.fillChargeItemSets();
        for (const QString &p : codes) {
            f.project(p, QStringLiteral("D1"));
            f.operations(p, QStringLiteral("项目") + p);
            f.contract(QStringLiteral("C") + p, p);
            f.billing(QStringLiteral("C") + p, QStringLiteral("202403"), 100.5, QStringLiteral("物业费"),
                      QStringLiteral("2024-03-09"));
            f.receipt(p, QStringLiteral("2024-03-10"), QStringLiteral("水费"), 7.25);
        }
        Claim c;
        c.handedIn = QStringLiteral("2024-03-01");
        f.claim(c, {120});
        // Adds the login that tool() passes as --user 1001; without it the command-line runs have
        // no user to log in as.
        addToolLogin(f.db);
    }

    ToolRun tool(const QStringList &args) const
    {
        // Every run asks for the ledger of March 2024 only; the caller's arguments go after this
        // fixed list, so a test adds just the engine choice.
        return runReportTool(QStringList{QStringLiteral("--db"), f.db.toolDatabase(), QStringLiteral("--user"), QStringLiteral("1001"),
                            QStringLiteral("--report"), QStringLiteral("ledger"), QStringLiteral("--year"),
                            QStringLiteral("2024"), QStringLiteral("--from"), QStringLiteral("03"), QStringLiteral("--to"),
                            QStringLiteral("03")} +
                             args);
    }
};

} // namespace

// The per-figure reference would send 1 + 3 + 3 × 17 statements for this run.
TEST_F(LedgerChoiceTest, WindowComputesWithAFewGroupedStatements)
{
    // Captures the message boxes the window shows, so the completion message can be checked below.
    testing_support::ScriptedDialogs dialogs;
    // The login state is global and shared between tests, so it is cleared before the employee and
    // department are set.
    login::LoginState &s = login::loginState();
    s.clear();
    s.EmployeeNo = QStringLiteral("1001");
    s.DeptCode = QStringLiteral("D1");
    login::SpecialAuditAllowed() = true;
    reports::LedgerWindow w;
    // Only the year is taken from this date; the months come from the two combos, giving the same
    // period as the reference run below.
    w.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(QDate(2024, 1, 1));
    w.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("03"));
    w.findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentText(QStringLiteral("03"));
    for (const QString &code : codes)
        w.nodeByKey(QStringLiteral("G") + code)->setCheckState(0, Qt::Checked);

    // Resets the counter so that only statements sent by the run itself are counted.
    db::resetStatementStats();
    w.runClicked();
    // One listing, five statements for the single slice of codes, and one cost statement: 1 + 5 +
    // 1 = 7.
    EXPECT_EQ(db::statementStats().statements, 7u);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("台账统计完成！")});

    const reports::LedgerRun reference = reports::LedgerEngine().run(
        db::MainConnection(), codes, {2024, QStringLiteral("03"), QStringLiteral("03")});
    const QStringList diff = ledgerfast_tests::gridDifferences(reference.grid, w.grid()->gridData());
    EXPECT_TRUE(diff.isEmpty()) << diff.join(QLatin1Char('\n')).toStdString();
    // Row 4 is the total row after three project rows: 3 × 7.25 = 21.75.
    EXPECT_EQ(w.grid()->textMatrix(4, reports::LedgerCol::Water), QStringLiteral("21.75"));
}

TEST_F(LedgerChoiceTest, ToolRunsTheReferenceOnRequestWithTheSameResult)
{
    const ToolRun grouped = tool({});
    const ToolRun reference = tool({QStringLiteral("--engine"), QStringLiteral("reference")});
    const ToolRun named = tool({QStringLiteral("--engine"), QStringLiteral("setbased")});
    ASSERT_EQ(grouped.exitCode, 0) << grouped.err.toStdString();
    ASSERT_EQ(reference.exitCode, 0) << reference.err.toStdString();
    ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_TRUE(grouped.out.contains("100.50")) << grouped.out.toStdString();
    // Byte-for-byte equal output shows both engines give the same grid.
    EXPECT_EQ(reference.out, grouped.out);
    EXPECT_EQ(named.out, grouped.out);

    const ToolRun unknown = tool({QStringLiteral("--engine"), QStringLiteral("fast")});
    // An unknown engine name fails with exit code 1, and the error names the rejected value.
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(unknown.err).contains(QStringLiteral("fast"))) << unknown.err.toStdString();
}
