/*
 * Runs the command-line report tool in ledger mode against a seeded database and holds it to what
 * the ledger window does. Its CSV on stdout must match the window grid's CSV for the same projects
 * and period. Input the window would refuse must give exit code 1, a matching message on stderr
 * and nothing on stdout. With `--out`, it must write a workbook whose cells match the window's
 * export. `windowCsv` builds the expected CSV by logging the window in as the tool's user
 * (department D1, no special audit) and ticking projects by their "G" keys.
 */
#include "XlsxReadBack.h"
#include "ReportTool.h"
#include "LedgerFixture.h"
#include "ScriptedDialogs.h"

#include "login/LoginState.h"
#include "reports/output/GridCsv.h"
#include "reports/ledger/LedgerWindow.h"
#include "ui/FlexGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using namespace ledger_tests;

using testing_support::addToolLogin;
using testing_support::runReportTool;
using testing_support::ToolRun;

namespace {


// Projects P1 and P2 of D1 with figures, P4 of D1 without operations rows, P3 of D2; one login:
// employee 1001 (password "secret") with one post in D1 and no special-audit right.
struct LedgerToolTest : ::testing::Test {
    LedgerDb f;
    QTemporaryDir dir;

    void SetUp() override
    {
        f.fillChargeItemSets();
        // Every project gets a contract coded "C" plus its code. P4 gets no operations row, so it
        // has a contract but nothing the ledger can list.
        for (const char *code : {"P1", "P2", "P3", "P4"}) {
            const QString p = QString::fromLatin1(code);
            f.project(p, p == QLatin1String("P3") ? QStringLiteral("D2") : QStringLiteral("D1"));
            if (p != QLatin1String("P4"))
                f.operations(p, QStringLiteral("项目") + p);
            f.contract(QStringLiteral("C") + p, p);
        }
        // Of the period figures, CP1 bills 1000, paid on 2024-02-03. CP2 bills 400 in 202403,
        // unpaid, and 99 in 202405, outside a January to March run.
        f.billing(QStringLiteral("CP1"), QStringLiteral("202402"), 1000, QStringLiteral("物业费"), QStringLiteral("2024-02-03"));
        f.billing(QStringLiteral("CP2"), QStringLiteral("202403"), 400, QStringLiteral("物业费"));
        f.billing(QStringLiteral("CP2"), QStringLiteral("202405"), 99, QStringLiteral("物业费"));
        f.receipt(QStringLiteral("P2"), QStringLiteral("2024-01-09"), QStringLiteral("电费"), 66.6);
        Claim c;
        c.handedIn = QStringLiteral("2024-02-01");
        // This cost of 120 is what the workbook test expects in N5.
        f.claim(c, {120});

        addToolLogin(f.db);
    }

    // The fixed database, user and report arguments come first, and each test's own options are
    // appended after them.
    ToolRun tool(const QStringList &args)
    {
        return runReportTool(QStringList{QStringLiteral("--db"), f.db.path(), QStringLiteral("--user"), QStringLiteral("1001"),
                            QStringLiteral("--report"), QStringLiteral("ledger")} +
                             args);
    }

    // What the window shows for the ticked projects and period, as CSV.
    QByteArray windowCsv(const QStringList &codes, int year, const char *from, const char *to)
    {
        // Declared inside the helper, so only messages from this window run are checked.
        testing_support::ScriptedDialogs dialogs;
        login::LoginState &s = login::loginState();
        s.clear();
        s.EmployeeNo = QStringLiteral("1001");
        s.DeptCode = QStringLiteral("D1");
        // Matches the tool login: employee 1001 in D1 without the special-audit right.
        login::SpecialAuditAllowed() = false;
        reports::LedgerWindow w;
        w.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(QDate(year, 1, 1));
        w.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QString::fromLatin1(from));
        w.findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentText(QString::fromLatin1(to));
        for (const QString &code : codes)
            w.nodeByKey(QStringLiteral("G") + code)->setCheckState(0, Qt::Checked);
        w.runClicked();
        // A successful run shows exactly one completion message. Anything else means the expected
        // CSV came from a failed run.
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("台账统计完成！")});
        return reports::gridToCsv(w.grid()->gridData());
    }
};

} // namespace

TEST_F(LedgerToolTest, GivesTheGridTheWindowShows)
{
    // The tool is given "--from 1", unpadded, while the window is given "01". Identical output
    // shows the tool accepts the unpadded month.
    const ToolRun run = tool({QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--from"),
                              QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("03")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // every project of D1 that has operations rows; P3 belongs to another department
    const QByteArray expected = windowCsv({QStringLiteral("P1"), QStringLiteral("P2")}, 2024, "01", "03");
    EXPECT_EQ(run.out, expected);
    // 1400.00 is the period's billed total, 1000 for P1 plus 400 for P2, with the 99 of 202405
    // left out. "0.00%" is P2's rate: 400 billed and nothing received.
    EXPECT_TRUE(run.out.contains(QStringLiteral("1400.00").toUtf8())) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("0.00%").toUtf8())) << run.out.toStdString();
}

TEST_F(LedgerToolTest, RefusesWhatTheWindowWouldRefuse)
{
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"--year", "2024", "--from", "05", "--to", "04"}, "项目运营台账截止月份不能小于开始月份！"},
        {{"--year", "2024", "--from", "13", "--to", "12"}, "月份无效"},
        {{"--year", "24", "--from", "01", "--to", "02"}, "年份无效"},
        {{"--year", "2024", "--projects", "P4"}, "无项目运营信息，无法统计台账！"},
        {{"--year", "2024", "--projects", "P3"}, "P3"},
    };
    for (const auto &c : cases) {
        const ToolRun run = tool(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(QString::fromUtf8(c.message)))
            << c.args.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.args.join(' ').toStdString();
    }
}

TEST_F(LedgerToolTest, WritesTheWorkbookTheWindowExports)
{
    const QString out = dir.filePath(QStringLiteral("ledger.xlsx"));
    // `--today` fixes the 制表日期 cell, and the period is the single month February.
    const ToolRun run = tool({QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--from"),
                              QStringLiteral("02"), QStringLiteral("--to"), QStringLiteral("02"),
                              QStringLiteral("--today"), QStringLiteral("2024-07-15"), QStringLiteral("--out"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject cells = testing_support::readWorkbook(out).value(QStringLiteral("cells")).toObject();
    ASSERT_FALSE(cells.isEmpty());
    auto value = [&](const char *name) { return cells.value(QLatin1String(name)).toObject().value(QStringLiteral("value")); };
    EXPECT_EQ(value("A3").toString(), QStringLiteral(" 台账年月：2024年02月至02月"));
    EXPECT_EQ(value("M3").toString(), QStringLiteral("制表日期：2024-07-15 "));
    EXPECT_EQ(value("D5").toString(), QStringLiteral("项目P1(在管)"));
    EXPECT_DOUBLE_EQ(value("F5").toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(value("N5").toDouble(), 120.0);
    // Rows 5 and 6 are P1 and P2, so the totals row is row 7.
    EXPECT_EQ(value("B7").toString(), QStringLiteral("合计"));
}
