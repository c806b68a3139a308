/*
 * Runs the receivable engine over the hand-worked billing data and checks the grid it builds: two
 * header rows, then one row per customer, a subtotal per project and a grand total. Each fixture
 * test loads the standard data into a fresh database and asks for a grid by project codes and a
 * year and month cut-off. Rows are read back as text through row() and compared with lists written
 * through cells(). Further cases add contracts to project "12" to probe nameless customers, quoted
 * names and a customer named like the subtotal label. A last test checks the header grid on its
 * own.
 */
#include "UnreceivedFixture.h"

#include "db/Sql.h"
#include "db/Values.h"
#include "reports/receivables/UnreceivedEngine.h"

#include <gtest/gtest.h>

using namespace unreceived_tests;
using reports::CutOff;
using reports::UnreceivedEngine;
namespace Col = reports::UnrecCol;

namespace {

// Text widths do not matter to the figures.
UnreceivedEngine engine()
{
    // Each character measures 100, so any width the engine derives from text is predictable; the
    // header test relies on this for column 0.
    return UnreceivedEngine([](const QString &t) { return int(t.size()) * 100; });
}

// Copies the text of one grid row across every column, so a whole row can be compared with a
// single list.
QStringList row(const ui::GridData &g, int r)
{
    QStringList out;
    for (int c = 0; c < g.cols(); ++c)
        out << g.text(r, c);
    return out;
}

// Turns UTF-8 literals into a QStringList, so expected rows can be written as plain text.
QStringList cells(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Each test starts from the standard data in its own database; run() defaults the year to 2024, so
// most calls change only the cut-off month.
struct EngineFixture : ::testing::Test {
    TestDb db;
    void SetUp() override { addStandardData(db); }
    ui::GridData run(const QStringList &codes, const QString &month, int year = 2024)
    {
        return engine().run(db::MainConnection(), codes, CutOff{year, month});
    }
    // The four codes in tree order, including "11" (no operations data) and "12" (only a lease
    // contract), which contribute no customer rows.
    const QStringList all{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")};
};

} // namespace

TEST_F(EngineFixture, JulyCutOffGivesTheHandComputedGrid)
{
    // For 八方公司 under "9" the July figures trace as: property is HT-02 months 1 to 7 (1+…+7 = 28)
    // plus the earlier years 780 + 7800 + 78000 + 780000 = 866580, giving 866608.00; the row total
    // then adds HT-03's six other items to reach 866714.35.
    const ui::GridData g = run(all, QStringLiteral("07"));
    // Nine rows: the two headers, customers at 2 and 3 under "9", its subtotal at 4, customers at
    // 5 and 6 under "10", its subtotal at 7 and the grand total at 8.
    ASSERT_EQ(g.rows(), 9);
    ASSERT_EQ(g.cols(), 20);
    // customers in name order, numbered by grid row (the subtotal row takes a number too),
    // one customer under each of two projects, a NULL project status shown as "()",
    // the lease and the ended contract, the received line and the August lines counted nowhere
    EXPECT_EQ(row(g, 2), cells({"2", "青岚苑(在管)", "八方公司", "866608.00", "33.30", "44.40", "5.55", "6.60", "7.70",
                                "8.80", "866714.35", "", "3.00", "25.00", "28.00", "780.00", "7800.00", "858000.00",
                                "866580.00", "9"}));
    // the 2019 line (Y−5) lies in columns 3 and 17 only
    EXPECT_EQ(row(g, 3), cells({"3", "青岚苑(在管)", "旭日公司", "0.50", "22.25", "", "", "", "", "", "22.75", "", "", "",
                                "0.00", "", "", "0.50", "0.50", "9"}));
    // The subtotal adds both customers column by column, e.g. property 866608.00 + 0.50 =
    // 866608.50; an empty month cell counts as 0.00 here, and the serial and project code stay
    // empty.
    EXPECT_EQ(row(g, 4), cells({"", "", "小计", "866608.50", "55.55", "44.40", "5.55", "6.60", "7.70", "8.80", "866737.10",
                                "0.00", "3.00", "25.00", "28.00", "780.00", "7800.00", "858000.50", "866580.50", ""}));
    // the server's Chinese collations put Latin letters before Chinese: O'Brien before 八方 (ba)
    EXPECT_EQ(row(g, 5), cells({"5", "海景园()", "O'Brien 商贸", "10.00", "", "", "", "", "", "", "10.00", "", "10.00", "",
                                "10.00", "", "", "", "0.00", "10"}));
    // Under "10" the 202407 line (1.25) falls in the three-months-plus group and the 202301 line
    // (2.50) in the first-year column, so property is 1.25 + 2.50 = 3.75.
    EXPECT_EQ(row(g, 6), cells({"6", "海景园()", "八方公司", "3.75", "", "", "", "", "", "", "3.75", "", "", "1.25", "1.25",
                                "2.50", "", "", "2.50", "10"}));
    EXPECT_EQ(row(g, 7), cells({"", "", "小计", "13.75", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "13.75", "0.00",
                                "10.00", "1.25", "11.25", "2.50", "0.00", "0.00", "2.50", ""}));
    // The grand total adds the two subtotals, e.g. property 866608.50 + 13.75 = 866622.25; its
    // label sits in the project column and the customer cell stays empty.
    EXPECT_EQ(row(g, 8), cells({"", "合计", "", "866622.25", "55.55", "44.40", "5.55", "6.60", "7.70", "8.80", "866750.85",
                                "0.00", "13.00", "26.25", "39.25", "782.50", "7800.00", "858000.50", "866583.00", ""}));
}

// Runs project "9" alone at four cut-offs and follows HT-02's months 1 to 12, where each amount
// equals its month number, as they move between the month columns.
TEST_F(EngineFixture, CutOffMonthDecidesTheMonthGroups)
{
    struct Case {
        const char *month;
        QStringList property, months;   // column 3; columns 11 to 14
    };
    // By the expected figures: at 01, January's 1 sits in the one-month column. From 02 on,
    // January plus February (1 + 2 = 3) sit in the two-month column, and months 3 up to the
    // cut-off sit in the three-plus column, e.g. July 3+4+5+6+7 = 25 and December 75. Property is
    // 866580 plus the month sum, e.g. 866580 + 28 = 866608.
    const Case cases[] = {
        {"01", cells({"866581.00"}), cells({"1.00", "", "", "1.00"})},
        {"02", cells({"866583.00"}), cells({"", "3.00", "", "3.00"})},
        {"07", cells({"866608.00"}), cells({"", "3.00", "25.00", "28.00"})},
        {"12", cells({"866658.00"}), cells({"", "3.00", "75.00", "78.00"})},
    };
    for (const Case &k : cases) {
        const ui::GridData g = run({QStringLiteral("9")}, QString::fromUtf8(k.month));
        SCOPED_TRACE(k.month);
        ASSERT_EQ(g.text(2, Col::Customer), QStringLiteral("八方公司"));
        EXPECT_EQ(g.text(2, Col::PropertyFee), k.property.at(0));
        EXPECT_EQ(row(g, 2).mid(Col::Month1, 4), k.months);
        // the earlier years have no month bound
        EXPECT_EQ(row(g, 2).mid(Col::Year1, 4), cells({"780.00", "7800.00", "858000.00", "866580.00"}));
    }
}

// For every cut-off month in three years, checks that each customer row's property fee equals the
// month-group total plus the year-group total, to within half a cent.
TEST_F(EngineFixture, PropertyFeeIsTheSumOfBothAgeingTotalsOnEveryCustomerRow)
{
    for (int m = 1; m <= 12; ++m)
        for (int year : {2022, 2024, 2026}) {
            const QString month = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
            const ui::GridData g = run(all, month, year);
            int customers = 0;
            for (int r = reports::kUnreceivedHeaderRows; r < g.rows(); ++r) {
                // Rows without a project code are subtotal or total rows, so they are skipped.
                if (g.text(r, Col::ProjectCode).isEmpty())
                    continue;
                ++customers;
                const double property = db::cellNumber(g.text(r, Col::PropertyFee));
                const double ageing = db::cellNumber(g.text(r, Col::MonthTotal)) + db::cellNumber(g.text(r, Col::YearTotal));
                EXPECT_NEAR(property, ageing, 0.005) << year << month.toStdString() << " row " << r;
            }
            // There are four customer rows in every case: two under "9" and two under "10".
            EXPECT_EQ(customers, 4);
        }
}

TEST_F(EngineFixture, EverySkippedProjectLeavesOneZeroTotalRow)
{
    // "11" has no operations data, "12" no property contract
    ASSERT_TRUE(reports::anyOperationsData(db::MainConnection(), {QStringLiteral("11"), QStringLiteral("12")}));
    // Both projects are skipped, which leaves the two header rows and one grand total whose
    // figures are all "0.00".
    const ui::GridData g = run({QStringLiteral("11"), QStringLiteral("12")}, QStringLiteral("07"));
    ASSERT_EQ(g.rows(), 3);
    EXPECT_EQ(g.text(2, Col::Project), QStringLiteral("合计"));
    for (int c = Col::PropertyFee; c <= Col::YearTotal; ++c)
        EXPECT_EQ(g.text(2, c), QStringLiteral("0.00")) << c;
    EXPECT_TRUE(g.text(2, Col::Serial).isEmpty());
    EXPECT_TRUE(g.text(2, Col::Customer).isEmpty());

    EXPECT_FALSE(reports::anyOperationsData(db::MainConnection(), {QStringLiteral("11")}));
    // A code that carries quotes is looked up as a literal code, so it finds no project.
    EXPECT_FALSE(reports::anyOperationsData(db::MainConnection(), {QStringLiteral("9') Or ('1'='1")}));
}

TEST_F(EngineFixture, NamelessCustomerIsReportedOnceAndQuotesAreData)
{
    // NULL and '' are one nameless customer; its lines are not lost
    addContract(db, QStringLiteral("HT-31"), QStringLiteral("12"), QVariant());
    addContract(db, QStringLiteral("HT-32"), QStringLiteral("12"), QString());
    addLine(db, QStringLiteral("HT-31"), QStringLiteral("202405"), 4.00);
    addLine(db, QStringLiteral("HT-32"), QStringLiteral("202201"), 6.00);
    // a name that would end the quoted text if it were pasted into the statement
    addContract(db, QStringLiteral("HT-33"), QStringLiteral("12"), QStringLiteral("x' Or '1'='1"));
    addLine(db, QStringLiteral("HT-33"), QStringLiteral("202406"), 1.00);
    // Clearing the project name leaves only the status in the project cell, shown as "(在管)".
    db.exec(QStringLiteral("Update 设置管理处 Set GYD_Name = Null Where GYD_DH = '12'"));

    const ui::GridData g = run({QStringLiteral("12")}, QStringLiteral("07"));
    // Six rows: the headers, the one merged nameless customer, the quoted name, the subtotal and
    // the total.
    ASSERT_EQ(g.rows(), 6);
    // The nameless customer sorts first and holds 4.00 + 6.00 = 10.00. Its 202405 line lands in
    // the three-months-plus column, and its 202201 line, two years before 2024, lands in the
    // second-year column.
    EXPECT_EQ(row(g, 2).mid(0, 4), cells({"2", "(在管)", "", "10.00"}));
    EXPECT_EQ(g.text(2, Col::Month3Plus), QStringLiteral("4.00"));
    EXPECT_EQ(g.text(2, Col::Year2), QStringLiteral("6.00"));
    EXPECT_EQ(row(g, 3).mid(0, 4), cells({"3", "(在管)", "x' Or '1'='1", "1.00"}));
    EXPECT_EQ(g.text(4, Col::Customer), QStringLiteral("小计"));
    // The total is 10.00 + 1.00 = 11.00.
    EXPECT_EQ(g.text(5, Col::PropertyFee), QStringLiteral("11.00"));
}

TEST_F(EngineFixture, ACustomerNamed小计IsNoSubtotal)
{
    addContract(db, QStringLiteral("HT-41"), QStringLiteral("12"), QStringLiteral("小计"));
    addLine(db, QStringLiteral("HT-41"), QStringLiteral("202401"), 100.00);
    const ui::GridData g = run({QStringLiteral("12")}, QStringLiteral("07"));
    ASSERT_EQ(g.rows(), 5);
    // isSubtotalRow tells the real subtotal at row 3 apart from the customer at row 2 that carries
    // the same label, so that customer's 100.00 reaches the total only once.
    EXPECT_FALSE(reports::isSubtotalRow(g, 2));
    EXPECT_TRUE(reports::isSubtotalRow(g, 3));
    EXPECT_EQ(g.text(4, Col::PropertyFee), QStringLiteral("100.00"));   // counted once
}

TEST(UnreceivedHeader, TwoHeaderRowsWithMergedGroupTitlesAndTheHiddenCode)
{
    // Builds the header grid alone, with the same 100-per-character measure as the engine.
    const ui::GridData g = reports::unreceivedHeaderGrid([](const QString &t) { return int(t.size()) * 100; });
    ASSERT_EQ(g.rows(), 2);
    ASSERT_EQ(g.cols(), 20);
    EXPECT_EQ(g.fixedRows(), 2);
    EXPECT_EQ(g.fixedCols(), 1);
    EXPECT_EQ(row(g, 0), cells({"序号", "项目名称", "客户名称", "物业费", "水费", "电费", "增值服务费", "停车费(临停)",
                                "停车费(月租)", "空置费", "总计", "账龄1年以内（本年度新产生）", "账龄1年以内（本年度新产生）",
                                "账龄1年以内（本年度新产生）", "账龄1年以内（本年度新产生）", "账龄1年以上（历史欠费）",
                                "账龄1年以上（历史欠费）", "账龄1年以上（历史欠费）", "账龄1年以上（历史欠费）", ""}));
    EXPECT_EQ(row(g, 1), cells({"序号", "项目名称", "客户名称", "物业费", "水费", "电费", "增值服务费", "停车费(临停)",
                                "停车费(月租)", "空置费", "总计", "1个月", "2个月", "3个月以上", "合计", "账龄1年", "账龄2年",
                                "账龄3年以上", "合计", ""}));
    EXPECT_EQ(g.colWidth(0), 2 * 100 + reports::kCellMarginTwips);   // sized by its layout text
    EXPECT_EQ(g.colWidth(1), 2800);
    EXPECT_EQ(g.colWidth(2), 3800);
    for (int c = 3; c <= 18; ++c)
        EXPECT_EQ(g.colWidth(c), 1300) << c;
    // Width 0 hides column 19, which carries the project code.
    EXPECT_EQ(g.colWidth(19), 0);
    int across = 0, down = 0;
    // Counts the two four-column group titles on row 0 at columns 11 and 15, and the eleven
    // columns 0 to 10 whose titles span both header rows.
    for (const ui::CellSpan &s : g.spans()) {
        if (s.rowSpan == 1 && s.colSpan == 4 && s.row == 0 && (s.col == 11 || s.col == 15))
            ++across;
        if (s.rowSpan == 2 && s.colSpan == 1 && s.row == 0 && s.col <= 10)
            ++down;
    }
    EXPECT_EQ(across, 2);
    EXPECT_EQ(down, 11);
}
