/*
 * Runs the command-line report tool against the standard data and compares it with what the
 * receivable window shows. Its stdout must equal the window grid passed through gridToCsv, and
 * --out writes a workbook whose cells match the window's export. Bad cut-offs and projects without
 * operations data end with exit code 1, the message on stderr and nothing on stdout.
 */
#include "XlsxReadBack.h"
#include "ReportTool.h"
#include "ScriptedDialogs.h"
#include "UnreceivedFixture.h"

#include "reports/output/GridCsv.h"
#include "reports/receivables/UnreceivedWindow.h"
#include "ui/FlexGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using namespace unreceived_tests;

using testing_support::addToolLogin;
using testing_support::runReportTool;
using testing_support::ToolRun;

namespace {


// The standard data and one login: employee 1001 (password "secret") with one post in D1.
struct ToolFixture : ::testing::Test {
    TestDb db;
    QTemporaryDir dir;

    void SetUp() override
    {
        addStandardData(db);
        // addToolLogin adds the employee that the tool signs in as.
        addToolLogin(db);
    }

    // Every run names the database, user 1001 and the unreceived report; each test adds only its
    // cut-off, project, today and output arguments.
    ToolRun tool(const QStringList &args)
    {
        return runReportTool(QStringList{QStringLiteral("--db"), db.path(), QStringLiteral("--user"), QStringLiteral("1001"),
                            QStringLiteral("--report"), QStringLiteral("unreceived")} +
                             args);
    }

    // What the window shows for the ticked projects and cut-off, as CSV.
    QByteArray windowCsv(const QStringList &codes, int year, const QString &month)
    {
        testing_support::ScriptedDialogs dialogs;
        // logIn() fills the shared login state before the window is built, and the scripted
        // dialogs stay in place for the window's lifetime.
        logIn();
        reports::UnreceivedWindow w;
        // Only the year of this date is used; the month comes from the combo.
        w.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(QDate(year, 1, 1));
        w.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(month);
        for (const QString &code : codes)
            w.nodeByKey(QStringLiteral("G") + code)->setCheckState(0, Qt::Checked);
        w.runClicked();
        return reports::gridToCsv(w.grid()->gridData());
    }
};

} // namespace

TEST_F(ToolFixture, GivesTheGridTheWindowShows)
{
    // Without --projects, the tool reports all four projects, matching a window with every project
    // ticked.
    const ToolRun all = tool({QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--month"), QStringLiteral("07")});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    const QByteArray expected =
        windowCsv({QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}, 2024,
                  QStringLiteral("07"));
    EXPECT_EQ(all.out, expected);
    // 866622.25 is the grand-total property fee worked out in the engine tests.
    EXPECT_TRUE(all.out.contains("866622.25"));

    // the cut-off defaults to the month of --today; a month may be written without its zero
    const ToolRun byToday = tool({QStringLiteral("--today"), QStringLiteral("2024-07-15")});
    EXPECT_EQ(byToday.out, expected);
    const ToolRun january = tool({QStringLiteral("--projects"), QStringLiteral("9"), QStringLiteral("--year"),
                                  QStringLiteral("2024"), QStringLiteral("--month"), QStringLiteral("1")});
    // Month "1" must give the same grid as the window's "01".
    EXPECT_EQ(january.out, windowCsv({QStringLiteral("9")}, 2024, QStringLiteral("01")));
}

TEST_F(ToolFixture, WritesTheWindowsWorkbook)
{
    const QString out = dir.filePath(QStringLiteral("未收.xlsx"));
    const ToolRun r = tool({QStringLiteral("--projects"), QStringLiteral("9"), QStringLiteral("--year"), QStringLiteral("2024"),
                            QStringLiteral("--month"), QStringLiteral("07"), QStringLiteral("--today"),
                            QStringLiteral("2024-08-03"), QStringLiteral("--out"), out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The workbook is read with the same reader as the window export tests, and A3, Q3, D6 and B9
    // match that export for project "9".
    const QJsonObject cells = testing_support::readWorkbook(out).value(QStringLiteral("cells")).toObject();
    ASSERT_FALSE(cells.isEmpty());
    auto value = [&](const char *ref) { return cells.value(QString::fromUtf8(ref)).toObject().value(QStringLiteral("value")); };
    EXPECT_EQ(value("A3").toString(), QStringLiteral(" 截止年月：2024年07月"));
    EXPECT_EQ(value("Q3").toString(), QStringLiteral("制表日期：2024-08-03 "));
    EXPECT_DOUBLE_EQ(value("D6").toDouble(), 866608.0);
    EXPECT_EQ(value("B9").toString(), QStringLiteral("合计"));
}

TEST_F(ToolFixture, RefusesBadCutOffsAndProjectsWithoutOperationsData)
{
    // Month 13 and a two-digit year are refused as invalid, and project "11" is refused because it
    // has no operations data.
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--month"), QStringLiteral("13")}, "月份无效"},
        {{QStringLiteral("--year"), QStringLiteral("24"), QStringLiteral("--month"), QStringLiteral("07")}, "年份无效"},
        {{QStringLiteral("--projects"), QStringLiteral("11"), QStringLiteral("--year"), QStringLiteral("2024")},
         "无项目运营信息，无法统计应收未收款！"},
    };
    for (const auto &k : cases) {
        const ToolRun r = tool(k.args);
        EXPECT_EQ(r.exitCode, 1) << k.message;
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(k.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}
