// ops-report --report arrears|reminders on the trap fixture: every format, the figures worked out by hand.
#include "CollectionsFixture.h"
#include "CsvBytes.h"

#include "ReportTool.h"
#include "XlsxReadBack.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace collections_tests;
using testing_support::runReportTool;
using testing_support::ToolRun;

namespace {

// Each test gets a fresh database holding the trap data and a login for the tool, plus a temporary
// directory for the files the tool writes.
struct ToolFixture : ::testing::Test {
    TestDb db;
    QTemporaryDir out;
    void SetUp() override
    {
        addTrapData(db);
        testing_support::addToolLogin(db);
    }
    ToolRun run(const QStringList &args)
    {
        // Every run is for user 1001 with the cut-off June 2024, so tests pass only the report and
        // its options. The last test builds its own arguments so it can vary the period per
        // report.
        return runReportTool(QStringList{QStringLiteral("--db"), db.path(), QStringLiteral("--user"), QStringLiteral("1001"),
                                         QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--month"),
                                         QStringLiteral("6")} +
                             args);
    }
    QString file(const QString &name) const { return out.filePath(name); }
};

// Splits tool output on CRLF, the line ending the CSV uses. The final CRLF leaves one empty piece,
// which is dropped so the line count equals the rows written.
QStringList csvLines(const QByteArray &csv)
{
    QStringList lines = QString::fromUtf8(csv).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST_F(ToolFixture, ArrearsCsvHasTheMonthColumnsAndTheTotalRow)
{
    // Seven months ending June 2024 give the columns 2023-12 to 2024-06. 增减 is the last month
    // minus the first: P1 205 − 200 = 5, P2 133 − 0 = 133, total 338 − 200 = 138. Each month in
    // the total row is the projects' sum, as 2024-04 gives 295 + 40 = 335.
    const ToolRun r = run({QStringLiteral("--report"), QStringLiteral("arrears"), QStringLiteral("--months"), QStringLiteral("7")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(csvLines(r.out),
              QStringList({QStringLiteral("管理处代号,项目名称,2023-12,2024-01,2024-02,2024-03,2024-04,2024-05,2024-06,增减"),
                           QStringLiteral("P1,东园,200.00,320.00,250.00,175.00,295.00,185.00,205.00,5.00"),
                           QStringLiteral("P2,西园,0.00,0.00,0.00,0.00,40.00,51.00,133.00,133.00"),
                           QStringLiteral(",合计,200.00,320.00,250.00,175.00,335.00,236.00,338.00,138.00")}));
    // twelve months by default
    const ToolRun twelve = run({QStringLiteral("--report"), QStringLiteral("arrears")});
    ASSERT_EQ(twelve.exitCode, 0);
    // Without --months the window is twelve months, so the first month column is 2023-07.
    EXPECT_TRUE(csvLines(twelve.out).first().startsWith(QStringLiteral("管理处代号,项目名称,2023-07,")));
    // 0 and 37 lie outside the accepted count, and x is not a number. Each is refused with status
    // 1 and a message naming --months.
    for (const char *bad : {"0", "37", "x"}) {
        const ToolRun refused =
            run({QStringLiteral("--report"), QStringLiteral("arrears"), QStringLiteral("--months"), QString::fromLatin1(bad)});
        EXPECT_EQ(refused.exitCode, 1) << bad;
        EXPECT_TRUE(QString::fromUtf8(refused.err).contains(QStringLiteral("--months")));
    }
    // the reminders' options are not the trend's
    EXPECT_EQ(run({QStringLiteral("--report"), QStringLiteral("arrears"), QStringLiteral("--min-months"), QStringLiteral("2")}).exitCode, 1);
}

TEST_F(ToolFixture, ArrearsWorkbookHasANativeLineChartReadingTheRows)
{
    const QString xlsx = file(QStringLiteral("trend.xlsx"));
    const ToolRun r = run({QStringLiteral("--report"), QStringLiteral("arrears"), QStringLiteral("--months"), QStringLiteral("7"),
                           QStringLiteral("--out"), xlsx});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Given the chart script as well, this read-back returns sheets and charts rather than only
    // the cells.
    const QJsonObject book =
        testing_support::readWorkbook(xlsx, qEnvironmentVariable("OPS_SOURCE_DIR") + QStringLiteral("/tests/charts/read_chart.py"));
    // The sheet puts headings above the table. Column heads are in row 4, P1 in row 5, P2 in row 6
    // and 合计 in row 7, so J7 holds the total's 增减 of 138.
    const QJsonObject cells = book[QStringLiteral("sheets")][QStringLiteral("cells")][QStringLiteral("项目欠费趋势")].toObject();
    EXPECT_EQ(cells[QStringLiteral("A4")][QStringLiteral("value")].toString(), QStringLiteral("管理处代号"));
    EXPECT_EQ(cells[QStringLiteral("C4")][QStringLiteral("value")].toString(), QStringLiteral("2023-12"));
    EXPECT_EQ(cells[QStringLiteral("A5")][QStringLiteral("value")].toString(), QStringLiteral("P1"));
    EXPECT_DOUBLE_EQ(cells[QStringLiteral("I5")][QStringLiteral("value")].toDouble(), 205);
    EXPECT_EQ(cells[QStringLiteral("B7")][QStringLiteral("value")].toString(), QStringLiteral("合计"));
    EXPECT_DOUBLE_EQ(cells[QStringLiteral("J7")][QStringLiteral("value")].toDouble(), 138);
    const QJsonArray charts = book[QStringLiteral("charts")].toArray();
    ASSERT_EQ(charts.size(), 1);
    const QJsonObject chart = charts.first().toObject();
    EXPECT_TRUE(chart[QStringLiteral("kinds")].toArray().first().toString().startsWith(QStringLiteral("lineChart")));
    const QJsonArray series = chart[QStringLiteral("series")].toArray();
    // Each series reads one table row over columns C to I, the seven months only, so 增减 in column
    // J stays out of the chart. The categories are the month heads in row 4, and the company
    // series is named 公司合计 although its row reads 合计.
    ASSERT_EQ(series.size(), 3);   // both projects and the company
    EXPECT_EQ(series.at(0)[QStringLiteral("name")].toString(), QStringLiteral("东园"));
    EXPECT_EQ(series.at(0)[QStringLiteral("values")].toString(), QStringLiteral("'项目欠费趋势'!$C$5:$I$5"));
    EXPECT_EQ(series.at(2)[QStringLiteral("name")].toString(), QStringLiteral("公司合计"));
    EXPECT_EQ(series.at(2)[QStringLiteral("values")].toString(), QStringLiteral("'项目欠费趋势'!$C$7:$I$7"));
    EXPECT_EQ(series.at(2)[QStringLiteral("categories")].toString(), QStringLiteral("'项目欠费趋势'!$C$4:$I$4"));
}

TEST_F(ToolFixture, RemindersRegisterAsCsvAndWorkbook)
{
    // With at least two months owed, four customers qualify; the header plus four rows make five
    // lines.
    const ToolRun r = run({QStringLiteral("--report"), QStringLiteral("reminders"), QStringLiteral("--min-months"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = csvLines(r.out);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QStringLiteral("管理处代号,项目名称,客户名称,欠费月数,欠费金额,最早欠费年月,最近欠费年月"));
    // A customer with no registered name is listed with an empty name column: 2 months, 15.00,
    // February to March 2024.
    EXPECT_EQ(lines.at(1), QStringLiteral("P1,东园,,2,15.00,2024-02,2024-03"));
    EXPECT_EQ(lines.at(2), QStringLiteral("P1,东园,乙公司,6,120.00,2024-01,2024-06"));
    // acme before 乙公司: Latin before Chinese, as the server orders
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("P2,西园,"))) << lines.at(3).toStdString();
    EXPECT_TRUE(lines.at(3).endsWith(QStringLiteral(",2,33.00,2024-05,2024-06")));
    EXPECT_EQ(lines.at(4), QStringLiteral("P2,西园,乙公司,2,100.00,2024-04,2024-06"));
    // the default: three months or more
    EXPECT_EQ(csvLines(run({QStringLiteral("--report"), QStringLiteral("reminders")}).out).size(), 2);
    // an amount limit
    EXPECT_EQ(csvLines(run({QStringLiteral("--report"), QStringLiteral("reminders"), QStringLiteral("--min-months"), QStringLiteral("1"),
                            QStringLiteral("--min-amount"), QStringLiteral("100")})
                           .out)
                  .size(),
              3);
    // A zero amount limit is refused with status 1 and a message naming --min-amount. The runs
    // just before it show the two working filters. The default of three months leaves only 乙公司 of
    // 东园, giving two lines. One month with a 100 limit leaves the 120.00 and 100.00 customers,
    // giving three lines.
    const ToolRun refused = run({QStringLiteral("--report"), QStringLiteral("reminders"), QStringLiteral("--min-amount"), QStringLiteral("0")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(refused.err).contains(QStringLiteral("--min-amount")));

    const QString xlsx = file(QStringLiteral("register.xlsx"));
    ASSERT_EQ(run({QStringLiteral("--report"), QStringLiteral("reminders"), QStringLiteral("--min-months"), QStringLiteral("2"),
                   QStringLiteral("--out"), xlsx})
                  .exitCode,
              0);
    // Called without a chart script, the read-back returns the workbook's cells directly. The
    // register has its column heads in row 1 and data from row 2, so row 3 is the second notice,
    // 乙公司 of 东园.
    const QJsonObject cells = testing_support::readWorkbook(xlsx)[QStringLiteral("cells")].toObject();
    const QStringList heads{QStringLiteral("管理处代号"), QStringLiteral("项目名称"), QStringLiteral("客户名称"), QStringLiteral("欠费月数"),
                            QStringLiteral("欠费金额"), QStringLiteral("最早欠费年月"), QStringLiteral("最近欠费年月")};
    // Builds the cell names A1 to G1 from the column index, one heading per column.
    for (int c = 0; c < heads.size(); ++c)
        EXPECT_EQ(cells[QStringLiteral("%1%2").arg(QChar('A' + c)).arg(1)][QStringLiteral("value")].toString(), heads.at(c));
    EXPECT_EQ(cells[QStringLiteral("C3")][QStringLiteral("value")].toString(), QStringLiteral("乙公司"));
    EXPECT_DOUBLE_EQ(cells[QStringLiteral("E3")][QStringLiteral("value")].toDouble(), 120);
    // The amount is stored as a number with a two-decimal format, not as text.
    EXPECT_EQ(cells[QStringLiteral("E3")][QStringLiteral("format")].toString(), QStringLiteral("#0.00"));
    EXPECT_EQ(cells[QStringLiteral("F3")][QStringLiteral("value")].toString(), QStringLiteral("2024-01"));
    EXPECT_FALSE(cells.contains(QStringLiteral("A6")));   // one row per notice, no total
}

TEST_F(ToolFixture, RemindersPdfHoldsTheNotices)
{
    const QString pdf = file(QStringLiteral("notices.pdf"));
    const ToolRun r = run({QStringLiteral("--report"), QStringLiteral("reminders"), QStringLiteral("--min-months"), QStringLiteral("1"),
                           QStringLiteral("--today"), QStringLiteral("2024-07-02"), QStringLiteral("--out"), pdf,
                           QStringLiteral("--verbose")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With one month as the limit every customer gets a notice: five notices on five pages.
    // --verbose makes the tool report this count on standard error.
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("通知单 5 份，共 5 页"))) << r.err.toStdString();
    QProcess p;
    // With "-" as its output, pdftotext writes the extracted text to standard output; the test
    // waits up to a minute for it.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // All whitespace is removed so the checks do not depend on how the PDF lays out or breaks its
    // lines.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(QStringLiteral("合计：70.00元（人民币柒拾元整）"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("合计：120.00元（人民币壹佰贰拾元整）")));
    // The customer with no registered name gets a placeholder on its notice rather than an empty
    // line.
    EXPECT_TRUE(text.contains(QStringLiteral("（未登记客户名称）")));
    EXPECT_TRUE(text.contains(QStringLiteral("2024年7月17日")));   // 2 July + 15 days
    // The issue date is the --today value, so the notice does not depend on the clock.
    EXPECT_TRUE(text.contains(QStringLiteral("开具日期：2024年7月2日")));
}

TEST_F(ToolFixture, ProjectsWithoutOperationsDataAreRefusedAsTheWindowsRefuseThem)
{
    const struct {
        const char *report, *message;
    } cases[] = {{"arrears", "无项目运营信息，无法统计欠费趋势！"}, {"reminders", "无项目运营信息，无法查找欠费客户！"}};
    for (const auto &c : cases) {
        const ToolRun r = run({QStringLiteral("--report"), QString::fromUtf8(c.report), QStringLiteral("--projects"), QStringLiteral("P3")});
        EXPECT_EQ(r.exitCode, 1) << c.report;
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.report;
    }
}

TEST_F(ToolFixture, NobodyToRemindIsOneStatusInEveryFormat)
{
    // No customer owes thirty months, so the reminders report finds nobody.
    const QStringList nobody{QStringLiteral("--report"), QStringLiteral("reminders"), QStringLiteral("--min-months"), QStringLiteral("30")};
    // The empty format runs without --out, so the register would go to standard output.
    for (const QString &format : {QStringLiteral("pdf"), QStringLiteral("xlsx"), QStringLiteral("csv"), QString()}) {
        SCOPED_TRACE(format.toStdString());
        const QString target = file(QStringLiteral("none.") + format);
        const ToolRun r = run(format.isEmpty() ? nobody : nobody + QStringList{QStringLiteral("--out"), target});
        // Status 5 is the same for PDF, workbook, CSV and standard output, and no output file is
        // left behind.
        EXPECT_EQ(r.exitCode, 5) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("没有符合条件的欠费客户"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFile::exists(target));
    }
    // the help says what the status means
    const ToolRun help = runReportTool({QStringLiteral("--help")});
    EXPECT_TRUE(QString::fromUtf8(help.out).contains(QStringLiteral("5 催缴通知单没有符合条件的欠费客户"))) << help.out.toStdString();
}

TEST_F(ToolFixture, EachReportsCsvFileIsOneByteOrderMarkThenCrLfLines)
{
    // list takes no period, and ledger takes a year and a month range. The rest take the cut-off
    // year and month.
    const QStringList cutOff{QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--month"), QStringLiteral("6")};
    struct Case {
        const char *report, *header;
        QStringList period;
    };
    const Case cases[] = {
        {"list", "序,", {}},
        {"unreceived", "序号,", cutOff},
        {"ledger", "序,", {QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--from"), QStringLiteral("01"),
                          QStringLiteral("--to"), QStringLiteral("06")}},
        {"arrears", "管理处代号,项目名称,", cutOff},
        {"reminders", "管理处代号,项目名称,客户名称,", cutOff},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report);
        const QString target = file(QString::fromUtf8(c.report) + QStringLiteral(".csv"));
        // run() is bypassed here, so no default year or month is added; only the period in the
        // case is passed.
        const ToolRun r = runReportTool(QStringList{QStringLiteral("--db"), db.path(), QStringLiteral("--user"), QStringLiteral("1001"),
                                                    QStringLiteral("--report"), QString::fromUtf8(c.report), QStringLiteral("--out"),
                                                    target} +
                                        c.period);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // expectCsvBytes checks the written bytes against the report's first heading fields.
        testing_support::expectCsvBytes(f.readAll(), QString::fromUtf8(c.header));
    }
}
