/*
 * Tests the project list report end to end. ProjectListEngine takes the ticked project codes and a
 * given today and builds a ui::GridData: a header row, one row per operations record of those
 * projects, and a closing totals row. ProjectListWindow shows that grid. ListFixture seeds
 * projects P1 and P2 of department D1, so each test only adds operations rows and reads cells back
 * by Col index. Further tests cover validity colouring, row order, nulls, column widths, reuse of
 * measured texts across runs, and that the list's number texts match db::format2/format4.
 */
#include "ReportFixtures.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "db/Values.h"
#include "reports/frame/GridLayout.h"
#include "reports/list/ProjectListEngine.h"
#include "reports/list/ProjectListWindow.h"
#include "ui/FlexGrid.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace report_tests;
using reports::ProjectListEngine;
using testing_support::ScriptedDialogs;
using testing_support::TestDb;
namespace Col = reports::ListCol;

namespace {

// Builds a fresh engine that measures texts with the report font. This is the same width function
// the width checks below compare against.
ProjectListEngine engine()
{
    return ProjectListEngine(reports::fontTextWidth(reports::reportFont()));
}

// Collects every cell of row r in column order, so a whole row can be compared with one expected
// list or joined into one string.
QStringList rowTexts(const ui::GridData &g, int r)
{
    QStringList out;
    for (int c = 0; c < g.cols(); ++c)
        out << g.text(r, c);
    return out;
}

// Each test gets its own TestDb. SetUp adds P1 and P2 in department D1 as 在管, and each test then
// adds the operations rows it needs.
struct ListFixture : ::testing::Test {
    TestDb db;
    void SetUp() override
    {
        addProject(db, QStringLiteral("P1"), QStringLiteral("一号"), QStringLiteral("D1"), QStringLiteral("在管"));
        addProject(db, QStringLiteral("P2"), QStringLiteral("二号"), QStringLiteral("D1"), QStringLiteral("在管"));
    }
    // Today defaults to 2024-03-15 so validity texts stay fixed; only the validity test passes
    // dates of its own.
    ui::GridData run(const QStringList &codes, const QDate &today = QDate(2024, 3, 15))
    {
        return engine().run(db::MainConnection(), codes, today);
    }
};

} // namespace

TEST_F(ListFixture, ValidityFollowsMonthBoundariesNotDays)
{
    // One row of the table: today, the contract end date, and the validity text and background
    // colour expected for that pair.
    struct Case {
        QDate today, end;
        const char *state;
        QRgb colour;
    };
    // The three colours the engine is expected to paint in the Validity cell, one for each
    // validity text.
    const QRgb expired = qRgb(255, 128, 128), soon = qRgb(255, 255, 128), running = qRgb(128, 255, 128);
    // The state follows how many month starts fall after today up to the end date. For 2024-01-31
    // to 2024-04-01 that is 1 Feb, 1 Mar and 1 Apr, three of them, so the answer is 未到期. For
    // 2024-01-01 to 2024-03-31 only two pass, so it is 3个月内到期. An end date of today passes none
    // but has not yet ended.
    const Case cases[] = {
        {QDate(2024, 3, 15), QDate(2024, 3, 15), "3个月内到期", soon},   // ends today
        {QDate(2024, 3, 15), QDate(2024, 3, 14), "已到期", expired},     // ended yesterday
        {QDate(2024, 1, 31), QDate(2024, 4, 1), "未到期", running},      // three boundaries, two months of days
        {QDate(2024, 1, 1), QDate(2024, 3, 31), "3个月内到期", soon},    // two boundaries, three months of days
        {QDate(2024, 12, 31), QDate(2025, 3, 1), "未到期", running},     // across the year
        {QDate(2024, 12, 1), QDate(2025, 2, 28), "3个月内到期", soon},
    };
    // A single P1 operations row is enough. Each case rewrites its end date in place, so the grid
    // stays at header, data row and totals.
    OpsRow o;
    o.project = QStringLiteral("P1");
    addOperations(db, o);
    for (const Case &c : cases) {
        // The statement has no Where clause, so it sets the end date on every row of the table.
        // Here that is the one row just added.
        db.exec(QStringLiteral("Update 运营_项目信息表 Set 合同截止日期 = ?"), {c.end});
        const ui::GridData g = run({QStringLiteral("P1")}, c.today);
        ASSERT_EQ(g.rows(), 3);
        EXPECT_EQ(g.text(1, Col::Validity), QString::fromUtf8(c.state)) << c.today.toString() << " " << c.end.toString();
        EXPECT_EQ(g.backColor(1, Col::Validity), c.colour) << c.today.toString() << " " << c.end.toString();
        // The End column shows the stored date as yyyy-MM-dd, whatever the validity outcome.
        EXPECT_EQ(g.text(1, Col::End), c.end.toString(QStringLiteral("yyyy-MM-dd")));
    }
}

TEST_F(ListFixture, TwoOperationsRowsOfOneProjectAreNumberedAndTotalled)
{
    OpsRow a;
    a.project = QStringLiteral("P1");
    a.projectName = QStringLiteral("一号项目");
    a.contract = QStringLiteral("甲合同");
    a.address = QStringLiteral("青岚湾大道一百二十八号东侧综合楼与地下车库");
    a.profit = 5000.004;
    // b starts as a copy of a, so only the fields set below differ. Both rows belong to P1 and are
    // numbered 1 and 2 under it.
    OpsRow b = a;
    b.contract = QStringLiteral("乙合同");
    b.building = 10.0;
    b.amount = 0.5;
    b.customers = 5.0;
    b.profit = 0.004;
    b.unitPrice = QStringLiteral("2.5元/㎡");
    addOperations(db, a);
    addOperations(db, b);
    OpsRow other = a;   // not ticked
    other.project = QStringLiteral("P2");
    addOperations(db, other);

    // Only P1 is ticked, so the P2 row is left out. That leaves four rows: header, a, b and
    // totals.
    const ui::GridData g = run({QStringLiteral("P1")});
    // The 23 columns end with Hidden, whose width is kept at zero.
    ASSERT_EQ(g.cols(), 23);
    ASSERT_EQ(g.rows(), 4);
    EXPECT_EQ(g.text(0, Col::MasterContract), QStringLiteral("大合同名称"));
    EXPECT_EQ(g.text(0, Col::Amount), QStringLiteral("酬金(合同金额)"));
    EXPECT_EQ(g.colWidth(Col::Hidden), 0);

    // Areas are written with four decimals and money with two. The name is the project name with
    // its status in brackets. a.profit of 5000.004 appears as 5000.00.
    const QStringList first = rowTexts(g, 1);
    const QStringList expected{QStringLiteral("1"), QStringLiteral("一号项目(在管)"), QStringLiteral("住宅"),
                               QStringLiteral("李四"), QStringLiteral("甲合同"), QStringLiteral("2023-01-01"),
                               QStringLiteral("2025-12-31"), QStringLiteral("未到期"), QStringLiteral("全委"),
                               QStringLiteral("青岚湾大道一百二十八号东侧综合楼与地下车库"), QStringLiteral("政府"),
                               QStringLiteral("业主甲"), QStringLiteral("东区"), QStringLiteral("住宅区"),
                               QStringLiteral("1000.5000"), QStringLiteral("800.0000"), QStringLiteral("600.2500"),
                               QStringLiteral("199.7500"), QStringLiteral("120000.00"), QStringLiteral("2.5"),
                               QStringLiteral("35"), QStringLiteral("5000.00"), QString()};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(g.text(2, Col::Serial), QStringLiteral("2"));
    EXPECT_EQ(g.text(2, Col::MasterContract), QStringLiteral("乙合同"));
    EXPECT_EQ(g.text(2, Col::UnitPrice), QStringLiteral("2.5元/㎡"));

    // totals are read back from the cell texts: 5000.00 + 0.00, not 5000.004 + 0.004
    const QStringList totals = rowTexts(g, 3);
    // The totals row leaves Serial blank and carries 合计 in the name column.
    EXPECT_EQ(totals.at(Col::Serial), QString());
    EXPECT_EQ(totals.at(Col::Name), QStringLiteral("合计"));
    // 1000.5000 + 10.0000 = 1010.5000. Lettable area is 800.0000 in both rows, so the total is
    // 1600.0000.
    EXPECT_EQ(totals.at(Col::BuildingArea), QStringLiteral("1010.5000"));
    EXPECT_EQ(totals.at(Col::LettableArea), QStringLiteral("1600.0000"));
    // 120000.00 + 0.50 = 120000.50.
    EXPECT_EQ(totals.at(Col::Amount), QStringLiteral("120000.50"));
    // Unit price is text, so its total cell stays empty.
    EXPECT_EQ(totals.at(Col::UnitPrice), QString());
    // 35 + 5 = 40, written with no decimals.
    EXPECT_EQ(totals.at(Col::Customers), QStringLiteral("40"));
    EXPECT_EQ(totals.at(Col::Profit), QStringLiteral("5000.00"));

    // columns grow to fit their longest text, never shrink below the header
    const reports::TextWidth width = reports::fontTextWidth(reports::reportFont());
    // A run with no codes gives the header-only grid. Its widths are the floor that every column
    // of a full run must reach.
    const ui::GridData header = engine().run(db::MainConnection(), {}, QDate(2024, 3, 15));
    // The long address makes the Address column wider than its header alone would.
    EXPECT_GT(g.colWidth(Col::Address), header.colWidth(Col::Address));
    // Hidden is the last column, so the loop stops before it; its width stays zero.
    for (int c = 0; c < Col::Hidden; ++c) {
        EXPECT_GE(g.colWidth(c), header.colWidth(c)) << c;
        // Every body row, totals included, must fit its text plus kCellMarginTwips.
        for (int r = 1; r < g.rows(); ++r)
            EXPECT_GE(g.colWidth(c), width(g.text(r, c)) + reports::kCellMarginTwips) << r << "," << c;
    }
}

TEST_F(ListFixture, NullAreasGiveEmptyCellsAndEmptyTotals)
{
    OpsRow a;
    a.project = QStringLiteral("P1");
    // QVariant() stores a database null. By contrast, a.let = 0.0 below stores a real zero.
    a.building = QVariant();
    a.lettable = QVariant();
    a.let = 0.0;
    a.vacant = QVariant();
    a.address = QVariant();
    a.owner = QVariant();
    a.amount = QVariant();
    a.customers = QVariant();
    a.profit = QVariant();
    a.unitPrice = QVariant();
    addOperations(db, a);
    const ui::GridData g = run({QStringLiteral("P1")});
    ASSERT_EQ(g.rows(), 3);
    for (int c : {int(Col::BuildingArea), int(Col::LettableArea), int(Col::VacantArea), int(Col::Address),
                  int(Col::Owner), int(Col::Amount), int(Col::Customers), int(Col::Profit), int(Col::UnitPrice)})
        EXPECT_EQ(g.text(1, c), QString()) << c;
    // A zero area is still a value, so it is written with four decimals, unlike the nulls above.
    EXPECT_EQ(g.text(1, Col::LetArea), QStringLiteral("0.0000"));
    // With these nulls, every total from BuildingArea through Profit is expected blank rather than
    // a zero.
    for (int c = Col::BuildingArea; c <= Col::Profit; ++c)
        EXPECT_EQ(g.text(2, c), QString()) << c;
    EXPECT_EQ(g.text(2, Col::Name), QStringLiteral("合计"));
}

TEST_F(ListFixture, CustomerTotalHasNoDecimals)
{
    OpsRow a;
    a.project = QStringLiteral("P1");
    // Row texts keep the stored fractions, 10.6 and 2.2. Their sum of 12.8 is written with no
    // decimals, which gives 13.
    a.customers = 10.6;
    OpsRow b = a;
    b.customers = 2.2;
    addOperations(db, a);
    addOperations(db, b);
    const ui::GridData g = run({QStringLiteral("P1")});
    ASSERT_EQ(g.rows(), 4);
    EXPECT_EQ(g.text(1, Col::Customers) + QLatin1Char('|') + g.text(2, Col::Customers), QStringLiteral("10.6|2.2"));
    EXPECT_EQ(g.text(3, Col::Customers), QStringLiteral("13"));
}

TEST_F(ListFixture, ProjectWithoutOperationsGivesOnlyTheTotalsRow)
{
    OpsRow a;
    a.project = QStringLiteral("P1");
    addOperations(db, a);
    // P1 has an operations row but is not ticked. P2 is ticked and has none, so no body rows
    // appear.
    const ui::GridData g = run({QStringLiteral("P2")});
    ASSERT_EQ(g.rows(), 2);
    // The totals row has 23 cells: an empty Serial, then 合计, then 21 empty cells. Joined with '|',
    // that is "|合计" followed by 21 separators.
    EXPECT_EQ(rowTexts(g, 1).join(QLatin1Char('|')), QStringLiteral("|合计") + QString(21, QLatin1Char('|')));
}

TEST_F(ListFixture, RowsComeByCategoryThenCodeLength)
{
    addProject(db, QStringLiteral("P10"), QStringLiteral("十号"), QStringLiteral("D1"), QStringLiteral("撤管"));
    OpsRow a;
    a.project = QStringLiteral("P10");
    a.projectName = QStringLiteral("十号");
    a.status = QStringLiteral("撤管");
    OpsRow b = a;
    b.project = QStringLiteral("P2");
    b.projectName = QStringLiteral("二号");
    b.status = QStringLiteral("在管");
    OpsRow c = b;
    c.project = QStringLiteral("P1");
    c.projectName = QStringLiteral("一号");
    c.category = QStringLiteral("02 商业");
    for (const OpsRow &o : {a, b, c})
        addOperations(db, o);
    // P2 and P10 share the default category and come shorter code first, so P2 precedes P10. P1
    // comes last because its category 02 商业 sorts after theirs, even though its code is shortest.
    const ui::GridData g = run({QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P10")});
    ASSERT_EQ(g.rows(), 5);
    EXPECT_EQ(g.text(1, Col::Name), QStringLiteral("二号(在管)"));
    EXPECT_EQ(g.text(2, Col::Name), QStringLiteral("十号(撤管)"));
    EXPECT_EQ(g.text(3, Col::Name), QStringLiteral("一号(在管)"));
    // The Category cell shows 商业 without the leading "02 ".
    EXPECT_EQ(g.text(3, Col::Category), QStringLiteral("商业"));
}

TEST_F(ListFixture, WindowShowsTheLoadLayoutThenTheRunAndSelectsClickedRows)
{
    OpsRow a;
    a.project = QStringLiteral("P1");
    addOperations(db, a);
    // The same row is added twice, which gives two data rows; the second is numbered 2.
    addOperations(db, a);
    logIn(QStringLiteral("D1"), false);
    ScriptedDialogs dialogs;
    reports::ProjectListWindow w;
    // A fixed today keeps the validity colour checked below predictable.
    w.setTodayProvider([] { return QDate(2024, 3, 15); });
    EXPECT_EQ(w.objectName(), QStringLiteral("frm运营信息统计"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("项目信息统计"));
    auto *grid = w.findChild<ui::FlexGrid *>(QStringLiteral("MSFlexGrid1"));
    // Before any run the grid holds only the header layout: 22 columns, the last one at width
    // zero. The run then replaces it with the engine's 23-column grid.
    ASSERT_EQ(grid->rows(), 1);
    ASSERT_EQ(grid->cols(), 22);
    EXPECT_EQ(grid->textMatrix(0, 4), QStringLiteral("合同开始日期"));
    EXPECT_EQ(grid->colWidth(21), 0);

    // Node keys are G followed by the project code, so this node ticks P1. Command5 is the run
    // button.
    w.nodeByKey(QStringLiteral("GP1"))->setCheckState(0, Qt::Checked);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("Command5")), Qt::LeftButton);
    // No dialog was recorded, so the run found a ticked project and raised no notice.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    ASSERT_EQ(grid->rows(), 4);
    ASSERT_EQ(grid->cols(), 23);
    EXPECT_EQ(grid->textMatrix(2, 0), QStringLiteral("2"));
    EXPECT_EQ(grid->cellBackColor(1, Col::Validity), QColor(128, 255, 128));

    // a click anywhere in a row selects the whole row
    w.show();
    // The window is shown before this point, so cell rectangles and viewport clicks have real
    // geometry. The click lands on row 2, column 5.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(2, 5).center());
    const QModelIndexList sel = grid->selectionModel()->selectedIndexes();
    // A whole-row selection gives one selected index per column, all of them on row 2.
    EXPECT_EQ(sel.size(), grid->cols());
    for (const QModelIndex &i : sel)
        EXPECT_EQ(i.row(), 2);
    // and the header row still shows above the data, not a copy of the clicked row
    auto *header = grid->findChild<QTableView *>(QStringLiteral("FixedRows"));
    // The FixedRows view holds the header above the data.
    ASSERT_NE(header, nullptr);
    for (int col : {1, 4, 7}) {
        // Probes 3 pixels below the top of FixedRows, at the x of the clicked row's cells. The
        // probe must find row 0 with the header text, not the clicked row.
        const QModelIndex shown = header->indexAt(QPoint(grid->cellRect(2, col).center().x(), 3));
        EXPECT_EQ(shown.row(), 0);
        EXPECT_EQ(shown.data().toString(), grid->textMatrix(0, col));
    }
}

// Each run of 统计 makes a new engine; the texts it shows again are not measured again, and the
// grid's widths are those of the first run.
TEST_F(ListFixture, ASecondRunMeasuresNoTextAgain)
{
    OpsRow a;
    a.project = QStringLiteral("P1");
    // A manager name used nowhere else, so the first run has at least one text it has never
    // measured.
    a.manager = QStringLiteral("一个只在这个测试里出现的经理名字");
    addOperations(db, a);
    logIn(QStringLiteral("D1"), false);
    ScriptedDialogs dialogs;
    reports::ProjectListWindow w;
    w.setTodayProvider([] { return QDate(2024, 3, 15); });
    w.nodeByKey(QStringLiteral("GP1"))->setCheckState(0, Qt::Checked);
    auto *run = w.findChild<QPushButton *>(QStringLiteral("Command5"));
    auto *grid = w.findChild<ui::FlexGrid *>(QStringLiteral("MSFlexGrid1"));

    // textsMeasured is a running count. Comparing readings before and after a run shows how many
    // texts that run measured.
    const quint64 before = reports::textsMeasured();
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_EQ(grid->rows(), 3);
    EXPECT_GT(reports::textsMeasured(), before);   // the new manager's name at least
    QList<int> widths;
    for (int c = 0; c < grid->cols(); ++c)
        widths << grid->colWidth(c);

    // The second click builds a new engine. The count must not move, and every column width must
    // match the first run.
    const quint64 afterFirst = reports::textsMeasured();
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_EQ(grid->rows(), 3);
    EXPECT_EQ(reports::textsMeasured(), afterFirst);
    for (int c = 0; c < grid->cols(); ++c)
        EXPECT_EQ(grid->colWidth(c), widths.at(c)) << c;
}

// The list writes its figures with its own formatting: the same texts as db::format2/format4, and
// the same numbers as reading those texts back, for values halfway between two results (which Qt
// rounds away from zero), negative values that round to zero, large and unusual values, and a
// spread of ordinary ones.
TEST(ListFigures, WrittenAsTheDatabaseFormatsWriteThem)
{
    // Hand-picked values: exact halves at two and four decimals, tiny negatives that round to
    // zero, where the sign of zero matters, huge magnitudes, and values like 99999.99995 that
    // carry into a new digit. Infinities and NaN are appended below.
    QList<double> values{0.125,  -0.125, 0.375,   2.5,     0.03125, 1234.03125, -1234.03125, 0.005,  1.005,
                         -0.0,   0.0,    -1e-5,   -0.00004, 5e-5,   -0.004,     1e15,        -1e15,  1e20,
                         1e-300, 123456789012345.125, 99999.99995, 0.99995, 7.0 / 3.0};
    values << std::numeric_limits<double>::infinity() << -std::numeric_limits<double>::infinity()
           << std::numeric_limits<double>::quiet_NaN();
    // A fixed seed makes the 200000 generated values the same on every run. next() advances a
    // 64-bit linear congruential step and returns its top 53 bits.
    quint64 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 11;
    };
    for (int i = 0; i < 200000; ++i) {
        // unit lies in [0, 1) and scale ranges from 10^-4 to 10^9. Subtracting 0.3 from unit gives
        // values of both signs.
        const double unit = double(next()) / double(1ull << 53);
        const double scale = std::pow(10.0, double(next() % 14) - 4);
        double v = (unit - 0.3) * scale;
        if (i % 4 == 0)
            v = std::round(v * 10000) / 10000;   // stored with four decimals, as areas are
        // Multiples of 1/32 are exact in binary and often sit exactly halfway. For example, 3/32 =
        // 0.09375 lies halfway between 0.0937 and 0.0938.
        if (i % 8 == 1)
            v = double(qint64(next() % 2000000) - 1000000) / 32;   // often exactly halfway
        values << v;
    }
    for (const double v : values) {
        for (int decimals : {2, 4}) {
            // The database formats are the reference. writtenNumber must give the same text, and a
            // value equal to what that text reads back as.
            const QString expected = decimals == 2 ? db::format2(v) : db::format4(v);
            const reports::WrittenNumber n = reports::writtenNumber(v, decimals);
            ASSERT_EQ(n.text, expected) << v << " with " << decimals << " decimals";
            const double back = db::cellNumber(expected);
            // signbit tells -0.0 from 0.0, which == alone treats as equal.
            ASSERT_TRUE(n.value == back && std::signbit(n.value) == std::signbit(back)) << v;
        }
    }
}
