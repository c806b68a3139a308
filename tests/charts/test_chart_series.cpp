// The charts read from small hand-made grids: which cells feed which series.
#include "XlsxReadBack.h"

#include "db/Values.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/output/ReportChart.h"
#include "reports/receivables/UnreceivedChart.h"
#include "reports/ledger/LedgerChart.h"
#include "reports/list/ProjectListChart.h"
#include "reports/output/ReportChartSheet.h"
#include "spreadsheet/Workbook.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using reports::ChartPanel;
using reports::ChartSeries;
using reports::GridCell;

// Lets gtest print QString values in failure messages as quoted UTF-8 text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Builds a grid with the given header rows, then appends one row per entry of rows, setting only
// the listed (column, text) pairs. Data rows therefore start at index fixedRows: with two header
// rows, the first entry lands in row 2.
ui::GridData table(int fixedRows, int cols, const QList<QList<QPair<int, QString>>> &rows)
{
    ui::GridData g(fixedRows, cols);
    g.setFixedRows(fixedRows);
    for (const auto &row : rows) {
        const int r = g.addRow();
        for (const auto &[c, text] : row)
            g.setText(r, c, text);
    }
    return g;
}

// Ledger rows of three projects, one of them with nothing billed (no rate), and the totals row.
ui::GridData ledgerRates()
{
    // With one header row, the projects sit in rows 1 to 3 and the totals row in row 4. Column 4
    // is the rate, column 5 the billed amount and column 6 the collected amount.
    return table(1, 16, {
        {{0, "1"}, {1, "住宅"}, {3, "甲园(在管)"}, {4, "85.05%"}, {5, "1000.00"}, {6, "850.50"}},
        {{0, "2"}, {1, "商业"}, {3, "乙苑(在管)"}, {4, ""}, {5, ""}, {6, ""}},   // nothing billed: no rate
        {{0, "3"}, {1, "住宅"}, {3, "丙府(撤管)"}, {4, "0.00%"}, {5, "3000.00"}},
        {{1, "合计"}, {5, "4000.00"}, {6, "850.50"}},
    });
}

reports::LedgerPeriod firstHalf2024()
{
    reports::LedgerPeriod p;
    p.year = 2024;
    p.fromMonth = QStringLiteral("01");
    p.toMonth = QStringLiteral("06");
    return p;
}

// Lists the cells of one column across the given rows, in the given order, for comparing against
// the cells a series reads.
QVector<GridCell> column(const QVector<int> &rows, int col)
{
    QVector<GridCell> out;
    for (int r : rows)
        out.append({r, col});
    return out;
}

} // namespace

// Rows here are 2, 3, subtotal 4, 5, subtotal 6 and totals 7.
TEST(ChartSeries, ReceivablesStackEachProjectsSubtotalByAgeAndTakeTheCompanyTotal)
{
    // project A has two customers (the name comes from the first one), B one; A's subtotal leaves
    // 账龄2年 empty, which counts 0
    const ui::GridData g = table(2, 20, {
        {{0, "2"}, {1, "甲园(在管)"}, {2, "客户一"}, {11, "1"}, {12, "2"}, {13, "3"}, {15, "4"}, {17, "6"}},
        {{0, "3"}, {1, "甲园(在管)"}, {2, "客户二"}, {11, "10"}},
        {{2, "小计"}, {11, "11.00"}, {12, "2.00"}, {13, "3.00"}, {15, "4.00"}, {16, ""}, {17, "6.00"}},
        {{0, "5"}, {1, "乙苑(撤管)"}, {2, "客户三"}, {16, "700.50"}},
        {{2, "小计"}, {11, "0.00"}, {12, "0.00"}, {13, "0.00"}, {15, "0.00"}, {16, "700.50"}, {17, "0.00"}},
        {{1, "合计"}, {11, "11.00"}, {12, "2.00"}, {13, "3.00"}, {15, "4.00"}, {16, "700.50"}, {17, "6.00"}},
    });
    reports::CutOff cut;
    cut.year = 2024;
    cut.month = QStringLiteral("07");
    // The title must carry the cut-off year and month.
    const reports::ReportChart chart = reports::unreceivedChart(g, cut);
    EXPECT_TRUE(chart.title.contains(QStringLiteral("截止2024年07月")));
    ASSERT_EQ(chart.panels.size(), 2);

    const ChartPanel &projects = chart.panels.at(0);
    EXPECT_TRUE(projects.stacked);
    EXPECT_EQ(projects.categories, (QStringList{QStringLiteral("甲园(在管)"), QStringLiteral("乙苑(撤管)")}));
    // Each project's axis label is read from its first customer row (rows 2 and 5), not from its
    // subtotal row.
    EXPECT_EQ(projects.categoryCells, column({2, 5}, 1));
    ASSERT_EQ(projects.series.size(), 6);
    // Row i is one age bucket across the two projects, taken from the subtotal rows. Column 14 is
    // skipped. The blank column 16 in A's subtotal reads as 0, and B's 700.50 lands only in bucket
    // 4.
    const QVector<QVector<double>> expected{{11, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 700.5}, {6, 0}};
    const QVector<int> ageCols{11, 12, 13, 15, 16, 17};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(projects.series.at(i).name, reports::unreceivedAgeTitles().at(i));
        EXPECT_EQ(projects.series.at(i).values, expected.at(i));
        // Values come from the subtotal rows 4 and 6, not from the customer rows.
        EXPECT_EQ(projects.series.at(i).cells, column({4, 6}, ageCols.at(i)));
    }

    const ChartPanel &company = chart.panels.at(1);
    EXPECT_EQ(company.categories, reports::unreceivedAgeTitles());
    ASSERT_EQ(company.series.size(), 1);
    EXPECT_EQ(company.series.at(0).values, (QVector<double>{11, 2, 3, 4, 700.5, 6}));
    // The company panel reads its six values from the totals row 7, from column 11 through column
    // 17.
    EXPECT_EQ(company.series.at(0).cells.first(), (GridCell{7, 11}));
    EXPECT_EQ(company.series.at(0).cells.last(), (GridCell{7, 17}));
}

TEST(ChartSeries, LedgerRatesPerProjectAndTheCompanyRateFromTheTotalsRow)
{
    const ui::GridData g = ledgerRates();
    // Project rows 1 to 3 give the categories from column 3 and the rates from column 4.
    const reports::ReportChart chart = reports::ledgerChart(g, firstHalf2024());
    EXPECT_TRUE(chart.title.contains(QStringLiteral("2024年01月至06月")));
    ASSERT_EQ(chart.panels.size(), 1);
    const ChartPanel &panel = chart.panels.at(0);
    EXPECT_TRUE(panel.percent);
    EXPECT_EQ(panel.categoryCells, column({1, 2, 3}, 3));
    ASSERT_EQ(panel.series.size(), 2);
    // The blank rate of project 2 reads as 0 here, while isMissing still marks it as blank (see
    // the last test).
    EXPECT_EQ(panel.series.at(0).values, (QVector<double>{85.05, 0, 0}));
    EXPECT_EQ(panel.series.at(0).cells, column({1, 2, 3}, 4));
    const ChartSeries &company = panel.series.at(1);
    EXPECT_TRUE(company.line);
    EXPECT_EQ(company.source, ChartSeries::Source::Ratio);
    // The company rate is a ratio of the totals row: collected (column 6) over billed (column 5),
    // i.e. 850.5 / 4000 * 100 = 21.2625. It is repeated once per project so the line spans the
    // axis.
    EXPECT_EQ(company.numerator, (GridCell{4, 6}));
    EXPECT_EQ(company.denominator, (GridCell{4, 5}));
    ASSERT_EQ(company.values.size(), 3);
    for (double v : company.values)
        EXPECT_DOUBLE_EQ(v, 850.5 / 4000 * 100);
    // the tip names the project as the axis does
    EXPECT_EQ(reports::chartValueText(panel, 0, 0),
              reports::chartCategoryLabels(panel).at(0) + QStringLiteral("\n物业费收缴率：85.05%"));

    // nothing billed in the whole period: the company rate is 0, not a division by zero
    ui::GridData none = g;
    // Zeroing the billed total leaves the ratio's denominator at 0. The result must be 0 at every
    // point.
    none.setText(4, 5, QStringLiteral("0.00"));
    EXPECT_EQ(reports::ledgerChart(none, firstHalf2024()).panels.at(0).series.at(1).values, (QVector<double>{0, 0, 0}));
}

TEST(ChartSeries, ProjectListCountsRowsByValidityAndByTheStateAfterTheName)
{
    const ui::GridData g = table(1, 23, {
        {{0, "1"}, {1, "甲园(在管)"}, {7, "已到期"}},
        {{0, "2"}, {1, "甲园(在管)"}, {7, "未到期"}},
        {{0, "3"}, {1, "乙苑(撤管)"}, {7, "3个月内到期"}},
        {{0, "4"}, {1, "丙府(在管)"}, {7, "未到期"}},
        {{1, "合计"}, {14, "1.0000"}},
    });
    // Four data rows (1 to 4) and the totals row 5. The date must appear in the title as
    // yyyy-MM-dd.
    const reports::ReportChart chart = reports::projectListChart(g, QDate(2024, 6, 15));
    EXPECT_TRUE(chart.title.contains(QStringLiteral("2024-06-15")));
    ASSERT_EQ(chart.panels.size(), 2);
    // Categories keep this fixed order whatever order the rows come in.
    EXPECT_EQ(chart.panels.at(0).categories,
              (QStringList{QStringLiteral("已到期"), QStringLiteral("3个月内到期"), QStringLiteral("未到期")}));
    // Counts of column 7: 已到期 once, 3个月内到期 once, 未到期 twice.
    EXPECT_EQ(chart.panels.at(0).series.at(0).values, (QVector<double>{1, 1, 2}));
    // The count range is rows 1 to 4, so a formula counting over the sheet leaves out the header
    // row 0 and the totals row 5.
    EXPECT_EQ(chart.panels.at(0).series.at(0).countFirstRow, 1);
    EXPECT_EQ(chart.panels.at(0).series.at(0).countLastRow, 4);   // the totals row is not counted
    EXPECT_EQ(chart.panels.at(1).categories, (QStringList{QStringLiteral("在管"), QStringLiteral("撤管")}));
    // Counts by the state in brackets after the project name: three 在管 rows, one 撤管.
    EXPECT_EQ(chart.panels.at(1).series.at(0).values, (QVector<double>{3, 1}));

    // header and totals rows only: nothing to chart
    EXPECT_TRUE(reports::projectListChart(table(1, 23, {{{1, "合计"}}}), QDate(2024, 6, 15)).isEmpty());
}

TEST(ChartSeries, CellNumbersReadTheLeadingNumber)
{
    const struct {
        const char *text;
        double value;
    } cases[] = {{"85.05%", 85.05}, {"", 0}, {"1234.50", 1234.5}, {"-3.5", -3.5}, {"合计", 0}, {" 7", 7}, {".5", 0.5}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(db::cellNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ChartSeries, RowsAreToldApartAsTheReportsWriteThem)
{
    // a customer named 小计 is a customer (it has its project code), not a subtotal
    const ui::GridData unrec = table(2, 20, {
        {{0, "2"}, {1, "甲园(在管)"}, {2, "小计"}, {11, "5"}, {19, "P1"}},
        {{2, "小计"}, {11, "5.00"}},
        {{1, "合计"}, {11, "5.00"}},
    });
    // The row with 小计 in column 2 also has a sequence number in column 0 and a project code in
    // column 19, so it is read as a customer. The project still gets exactly one value, 5, from
    // the real subtotal row.
    const reports::ReportChart u = reports::unreceivedChart(unrec, reports::CutOff{});
    EXPECT_EQ(u.panels.at(0).categories, QStringList{QStringLiteral("甲园(在管)")});
    EXPECT_EQ(u.panels.at(0).series.at(0).values, (QVector<double>{5}));

    // a ledger project without a category text is still a project; one whose category is 合计 too
    const ui::GridData ledger = table(1, 16, {
        {{0, "1"}, {3, "甲园(在管)"}, {4, "50.00%"}, {5, "10.00"}, {6, "5.00"}},
        {{0, "2"}, {1, "合计"}, {3, "乙苑(在管)"}, {4, "100.00%"}, {5, "2.00"}, {6, "2.00"}},
        {{1, "合计"}, {5, "12.00"}, {6, "7.00"}},
    });
    // Row 1 has no category text and row 2 has 合计 in column 1, yet both keep their sequence
    // numbers and are charted as projects.
    const ChartPanel &p = reports::ledgerChart(ledger, reports::LedgerPeriod{}).panels.at(0);
    EXPECT_EQ(p.categories, (QStringList{QStringLiteral("甲园(在管)"), QStringLiteral("乙苑(在管)")}));
    ASSERT_EQ(p.series.size(), 2);
    // The ratio must point at row 3, the last row and the one with no sequence number, not at row
    // 2, whose category text is also 合计.
    EXPECT_EQ(p.series.at(1).numerator, (GridCell{3, 6}));
}

TEST(ChartSeries, AProjectIsNamedOneWayOnTheAxisAndInTheTip)
{
    reports::ChartPanel panel;
    // The same project name appears with two states, and one full name appears twice.
    panel.categories = {QStringLiteral("翠湖天地(撤管)"), QStringLiteral("翠湖天地(在管)"), QStringLiteral("青岚湾花园(在管)"),
                        QStringLiteral("青岚湾花园(在管)")};
    reports::ChartSeries s;
    s.name = QStringLiteral("物业费收缴率");
    s.values = {1, 2, 3, 4};
    panel.series << s;
    const QStringList upright{QStringLiteral("翠湖天地(撤管)"), QStringLiteral("翠湖天地(在管)"), QStringLiteral("青岚湾花园(在管)"),
                              QStringLiteral("青岚湾花园(在管) (2)")};
    EXPECT_EQ(reports::chartCategoryLabels(panel), upright);
    panel.categories = {QStringLiteral("翠湖天地(在管)"), QStringLiteral("青岚湾花园(在管)")};
    panel.series[0].values = {1, 2};
    // With every stripped name distinct, the state suffix is dropped from the labels.
    EXPECT_EQ(reports::chartCategoryLabels(panel), (QStringList{QStringLiteral("翠湖天地"), QStringLiteral("青岚湾花园")}));
    // The tooltip text opens with the same label the axis shows, followed by a newline.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(reports::chartValueText(panel, 0, i).startsWith(reports::chartCategoryLabels(panel).at(i) + QLatin1Char('\n')))
            << reports::chartValueText(panel, 0, i).toStdString();
}

TEST(ChartSeries, ABlankRateIsNoFigureInTheWorkbooksChartNorInItsTable)
{
    const ui::GridData g = ledgerRates();
    const reports::ReportChart chart = reports::ledgerChart(g, firstHalf2024());
    // Project 2's blank rate must be reported as missing, even though its value reads 0.
    ASSERT_TRUE(chart.panels.at(0).series.at(0).isMissing(1));

    QTemporaryDir dir;
    sheet::Workbook wb(QStringLiteral("台账"));
    // Grid cells are copied to 1-based sheet cells, so grid row r becomes sheet row r + 1 and grid
    // column 4 becomes column E.
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            wb.setCell(r + 1, c + 1, g.text(r, c));
    reports::addReportChartSheet(wb, chart, wb.sheetName(), 1);
    const QString file = wb.saveAs(dir.filePath(QStringLiteral("rates.xlsx")));
    // The saved file is read back through a Python script found under OPS_SOURCE_DIR. An empty
    // result stops the test at the next assert.
    const QJsonObject book = testing_support::readWorkbook(
        file, qEnvironmentVariable("OPS_SOURCE_DIR") + QStringLiteral("/tests/charts/read_chart.py"));
    ASSERT_FALSE(book.isEmpty());
    // what a viewer that does not recalculate draws: 85.05 %, a gap, 0 %
    const QJsonArray cache = book[QStringLiteral("charts")][0][QStringLiteral("series")][0][QStringLiteral("cache")].toArray();
    ASSERT_EQ(cache.size(), 3);
    // The chart's cached values hold the rates as fractions: 85.05 % is stored as 0.8505, the
    // blank rate as null and the 0 % rate as 0.
    EXPECT_NEAR(cache.at(0).toDouble(-1), 0.8505, 1e-9);
    EXPECT_TRUE(cache.at(1).isNull()) << cache.at(1).toDouble();
    EXPECT_EQ(cache.at(2).toDouble(-1), 0.0);
    // the chart sheet's table: the blank rate's formula holds no value; the others theirs
    const QJsonObject table = book[QStringLiteral("sheets")][QStringLiteral("cells")][reports::chartSheetName()].toObject();
    QStringList rates;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QJsonObject cell = it.value().toObject();
        // Keeps only the column-B cells whose formula refers to column E, the rate column, and
        // records each one's cached value.
        if (it.key().startsWith(QLatin1Char('B')) && cell[QStringLiteral("formula")].toString().contains(QStringLiteral("$E$")))
            rates << it.key() + QLatin1Char('=') + cell[QStringLiteral("value")].toVariant().toString();
    }
    // Sorting makes the comparison independent of the order in which the cells are iterated.
    rates.sort();
    // B3 is project 2's rate, and its formula carries no cached value.
    EXPECT_EQ(rates, (QStringList{QStringLiteral("B2=0.8505"), QStringLiteral("B3="), QStringLiteral("B4=0")}));
}
