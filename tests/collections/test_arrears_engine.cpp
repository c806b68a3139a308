// The arrears trend against hand-computed month-end figures, against the per-month reference
// statements, and against the receivable report on the demo data.
#include "CollectionsFixture.h"

#include "db/Schema.h"
#include "db/Sql.h"
#include "db/Values.h"
#include "demo/DemoData.h"
#include "reports/arrears/ArrearsEngine.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/frame/ProjectTree.h"

#include <gtest/gtest.h>

using namespace collections_tests;
using reports::ArrearsEngine;
using reports::ArrearsMethod;
using reports::ArrearsPeriod;
using reports::CutOff;

namespace {

const reports::TextWidth kWidth = [](const QString &t) { return int(t.size()) * 100; };

QStringList row(const ui::GridData &g, int r)
{
    QStringList out;
    for (int c = 0; c < g.cols(); ++c)
        out << g.text(r, c);
    return out;
}

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *t : list)
        out << QString::fromUtf8(t);
    return out;
}

struct SliceSize {
    explicit SliceSize(int n) : saved(db::inListSliceSize()) { db::setInListSliceSize(n); }
    ~SliceSize() { db::setInListSliceSize(saved); }
    int saved;
};

struct ArrearsTrap : ::testing::Test {
    TestDb db;
    void SetUp() override { addTrapData(db); }
    ui::GridData run(ArrearsMethod method = ArrearsMethod::Grouped, const QStringList &codes = trapProjects())
    {
        return ArrearsEngine(kWidth, method).run(db::MainConnection(), codes, ArrearsPeriod{CutOff{2024, QStringLiteral("06")}, 7});
    }
};

} // namespace

TEST_F(ArrearsTrap, MonthEndsAsWorkedOutByHand)
{
    const ui::GridData g = run();
    ASSERT_EQ(g.rows(), 4);
    EXPECT_EQ(row(g, 0), texts({"管理处代号", "项目名称", "2023-12", "2024-01", "2024-02", "2024-03", "2024-04", "2024-05",
                                "2024-06", "增减"}));
    // receipts after the month (the day after, a month later) leave the line owed at that month's end; a
    // receipt on the last day, at any hour, does not; the credit, the nameless customers and the
    // suspended contract count; the lease, the ended contract and water do not
    EXPECT_EQ(row(g, 1), texts({"P1", "东园", "200.00", "320.00", "250.00", "175.00", "295.00", "185.00", "205.00", "5.00"}));
    // the tree's code finds contracts and operations data spelled in another case and padded; a line
    // billed after the last month counts nowhere; nothing owed shows 0.00
    EXPECT_EQ(row(g, 2), texts({"P2", "西园", "0.00", "0.00", "0.00", "0.00", "40.00", "51.00", "133.00", "133.00"}));
    // no operations data: not listed
    EXPECT_EQ(row(g, 3), texts({"", "合计", "200.00", "320.00", "250.00", "175.00", "335.00", "236.00", "338.00", "138.00"}));
    EXPECT_TRUE(reports::isArrearsTotalRow(g, 3));
    EXPECT_FALSE(reports::isArrearsTotalRow(g, 1));
}

TEST_F(ArrearsTrap, ReferenceAndSlicedRunsGiveTheSameGrid)
{
    const ui::GridData grouped = run();
    const ui::GridData reference = run(ArrearsMethod::PerMonth);
    ASSERT_EQ(grouped.rows(), reference.rows());
    for (int r = 0; r < grouped.rows(); ++r)
        EXPECT_EQ(row(grouped, r), row(reference, r)) << r;
    // one code per statement: 7 months take 16 values, the slice of 17 leaves one for a code
    db::resetStatementStats();
    {
        SliceSize small(17);
        const ui::GridData sliced = run();
        for (int r = 0; r < grouped.rows(); ++r)
            EXPECT_EQ(row(sliced, r), row(grouped, r)) << r;
    }
    // three projects: 3 statements to find the reported ones and 3 for the figures, never one per month
    EXPECT_LE(db::statementStats().statements, 3u * 3u + 3u);
}

TEST_F(ArrearsTrap, ProjectsInTheOrderGivenEachOnce)
{
    const ui::GridData g = run(ArrearsMethod::Grouped, {QStringLiteral("P2"), QStringLiteral("P1"), QStringLiteral("p2 ")});
    ASSERT_EQ(g.rows(), 4);
    EXPECT_EQ(g.text(1, reports::ArrearsCol::Code), QStringLiteral("P2"));
    EXPECT_EQ(g.text(2, reports::ArrearsCol::Code), QStringLiteral("P1"));
}

TEST_F(ArrearsTrap, StatementStaysWithinTheBoundValueLimitForLongLists)
{
    // 36 months and 3,000 codes, 2,100 of them projects the trend lists (operations data and a
    // property contract, nothing owed): sliced so that no statement binds more than 2,000 values
    QStringList codes = trapProjects();
    for (int i = 0; i < 3000; ++i)
        codes << QStringLiteral("X%1").arg(i);
    QStringList projects, operations, contracts;
    for (int i = 0; i < 2100; ++i) {
        projects << QStringLiteral("('X%1', 'x%1', 'D1', '在管')").arg(i);
        operations << QStringLiteral("('X%1', 'x%1', '01 住宅', '在管')").arg(i);
        contracts << QStringLiteral("('HX%1', '01', '履行中', 'X%1', '客户', '合同', '座落', 1, '2019-01-01', '2026-12-31')").arg(i);
    }
    db.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态) Values ") + projects.join(QLatin1Char(',')));
    db.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 管理处分类, 运营状态) Values ") +
            operations.join(QLatin1Char(',')));
    db.exec(QStringLiteral("Insert Into 合同信息 (合同编号, 合同类型, 合同状态, 区域代号, 对方单位, 合同名称, 座落, 面积, 起租日期, 终止日期) "
                           "Values ") +
            contracts.join(QLatin1Char(',')));
    db::resetStatementStats();
    const ui::GridData g =
        ArrearsEngine(kWidth).run(db::MainConnection(), codes, ArrearsPeriod{CutOff{2024, QStringLiteral("06")}, 36});
    EXPECT_LE(db::statementStats().mostBoundValues, 2000);
    EXPECT_GT(db::statementStats().mostBoundValues, 1900);   // the slices are as long as that allows
    ASSERT_EQ(g.rows(), 2 + 2100 + 2);   // header, P1, P2, the 2,100, total
    EXPECT_EQ(g.text(g.rows() - 1, g.cols() - 2), QStringLiteral("338.00"));
    EXPECT_EQ(g.text(0, 2), QStringLiteral("2021-07"));
}

TEST(ArrearsPeriod, MonthsAcrossTheYearAndTheirLastDays)
{
    const ArrearsPeriod p{CutOff{2024, QStringLiteral("02")}, 3};
    EXPECT_EQ(p.monthTitle(0), QStringLiteral("2023-12"));
    EXPECT_EQ(p.monthTitle(2), QStringLiteral("2024-02"));
    EXPECT_EQ(p.dayAfter(0), QDate(2024, 1, 1));
    EXPECT_EQ(p.dayAfter(2), QDate(2024, 3, 1));   // a leap February ends on the 29th
    QString error;
    EXPECT_FALSE(reports::parseArrearsPeriod(QStringLiteral("2024"), QStringLiteral("6"), QStringLiteral("37"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("月数")));
    EXPECT_FALSE(reports::parseArrearsPeriod(QStringLiteral("2024"), QStringLiteral("6"), QStringLiteral("0"), &error));
    EXPECT_FALSE(reports::parseArrearsPeriod(QStringLiteral("2024"), QStringLiteral("13"), QStringLiteral("12"), &error));
    const auto ok = reports::parseArrearsPeriod(QStringLiteral("2024"), QStringLiteral("6"), QStringLiteral("36"), &error);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->months, 36);
    EXPECT_EQ(ok->end.month, QStringLiteral("06"));
}

// On the demo data: the last month equals the receivable report's 未收物业费 plus what was billed up to
// the cut-off and received after it; and the grouped run equals the reference.
TEST(ArrearsDemo, LastMonthIsTheReceivableFigurePlusLaterReceipts)
{
    testing_support::TempSettings settings;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.db"));
    demo::DemoSpec sizes = demo::DemoSpec::demo();
    sizes.today = QDate(2026, 12, 13);
    demo::createDemoDatabase(file, sizes);
    db::MainConnection().close();
    db::MainConnection().open(db::embeddedConnectionString(file));
    QStringList codes;
    for (const reports::ProjectEntry &p : reports::visibleProjects(db::MainConnection(), true, QString()))
        codes << p.code;
    for (const CutOff &cut : {CutOff{2026, QStringLiteral("11")}, CutOff{2026, QStringLiteral("06")}}) {
        const ArrearsPeriod period{cut, 12};
        const ui::GridData trend = ArrearsEngine(kWidth).run(db::MainConnection(), codes, period);
        const ui::GridData reference = ArrearsEngine(kWidth, ArrearsMethod::PerMonth).run(db::MainConnection(), codes, period);
        ASSERT_EQ(trend.rows(), reference.rows());
        for (int r = 0; r < trend.rows(); ++r)
            EXPECT_EQ(row(trend, r), row(reference, r));
        const ui::GridData unrec = reports::UnreceivedEngine(kWidth).run(db::MainConnection(), codes, cut);
        int projects = 0;
        for (int r = 1; r < trend.rows() - 1; ++r) {
            const QString code = trend.text(r, reports::ArrearsCol::Code);
            // the project's subtotal row follows its customers
            double owed = 0;
            bool found = false;
            for (int u = reports::kUnreceivedHeaderRows; u < unrec.rows(); ++u)
                if (unrec.text(u, reports::UnrecCol::ProjectCode) == code) {
                    owed += db::cellNumber(unrec.text(u, reports::UnrecCol::PropertyFee));
                    found = true;
                }
            EXPECT_TRUE(found) << code.toStdString();
            const double later =
                db::scalar(db::MainConnection(),
                           QStringLiteral("Select SUM(ZJ_JE) From WYZJ Inner Join 合同信息 On WYZJ.合同编号 = 合同信息.合同编号"
                                          " Where 合同信息.合同类型 = '01' And 合同状态 In ('履行中', '已中止') And 区域代号 = ?"
                                          " And ZJ_CNY <= ? And ZJ_SKRQ >= ? And ZJ_LX In (Select DH From 运营_物业费集合)"),
                           {code, cut.key(), period.dayAfter(period.months - 1)})
                    .toDouble();
            EXPECT_NEAR(db::cellNumber(trend.text(r, period.changeColumn() - 1)), owed + later, 0.005) << code.toStdString();
            ++projects;
        }
        EXPECT_GT(projects, 3);
    }
    db::MainConnection().close();
}
