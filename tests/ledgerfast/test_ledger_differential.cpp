// The grouped ledger against the one-statement-per-figure reference on hand-made databases: the
// fixtures of the ledger tests and the cases where grouping could go wrong.
#include "GridDiff.h"
#include "LedgerFixture.h"

#include "db/Sql.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/ledger/LedgerStatements.h"

#include <gtest/gtest.h>

using namespace ledger_tests;
using ledgerfast_tests::gridDifferences;
using reports::LedgerEngine;
using reports::LedgerMethod;
using reports::LedgerPeriod;
using reports::LedgerRun;
namespace Col = reports::LedgerCol;

namespace {

LedgerRun runWith(LedgerMethod method, const QStringList &codes, const LedgerPeriod &p)
{
    return LedgerEngine(reports::makeLedgerFigures(method)).run(db::MainConnection(), codes, p);
}

// Runs both ways and checks they agree on everything; returns the grouped run.
LedgerRun expectSameLedger(const QStringList &codes, const LedgerPeriod &p, const std::string &what)
{
    const LedgerRun reference = runWith(LedgerMethod::PerFigure, codes, p);
    const LedgerRun grouped = runWith(LedgerMethod::SetBased, codes, p);
    EXPECT_EQ(grouped.outcome, reference.outcome) << what;
    EXPECT_EQ(grouped.messages, reference.messages) << what;
    EXPECT_EQ(grouped.error.has_value(), reference.error.has_value()) << what;
    const QStringList diff = gridDifferences(reference.grid, grouped.grid);
    EXPECT_TRUE(diff.isEmpty()) << what << ":\n" << diff.join(QLatin1Char('\n')).toStdString();
    return grouped;
}

void projectWithContract(const LedgerDb &f, const QString &code, const QString &dept)
{
    f.project(code, dept);
    f.operations(code, QStringLiteral("项目") + code);
    f.contract(QStringLiteral("C") + code, code);
}

struct Scenario {
    const char *name;
    std::function<QStringList(LedgerDb &)> build;   // returns the ticked codes
    QList<LedgerPeriod> periods;
};

// The databases of the ledger's own tests, rebuilt with their builders.
QStringList handComputed(LedgerDb &f)
{
    buildHandComputedLedger(f);
    // P2 ticked too, with operations data and a contract of its own
    f.operations(QStringLiteral("P2"), QStringLiteral("二号"));
    f.contract(QStringLiteral("C5"), QStringLiteral("P2"));
    f.billing(QStringLiteral("C5"), QStringLiteral("202404"), 77.7, QStringLiteral("电费"), QStringLiteral("2024-04-21"));
    return {QStringLiteral("P1"), QStringLiteral("P2")};
}

QStringList oneMonthAndAQuotedCode(LedgerDb &f)
{
    f.fillChargeItemSets();
    const QString p = QStringLiteral("Q'3");
    f.project(p, QStringLiteral("D1"));
    f.operations(p, QStringLiteral("三号"));
    f.contract(QStringLiteral("C1"), p);
    for (const char *m : {"202402", "202403", "202404"})
        f.billing(QStringLiteral("C1"), QString::fromLatin1(m), 10, QStringLiteral("物业费"), QStringLiteral("2024-04-30"));
    for (const char *d : {"2024-02-29", "2024-03-01", "2024-03-31 23:59:59", "2024-04-01"})
        f.receipt(p, QString::fromLatin1(d), QStringLiteral("水费"), 20);
    for (const char *d : {"2024-02-29", "2024-03-31", "2024-04-01"}) {
        Claim c;
        c.handedIn = QString::fromLatin1(d);
        f.claim(c, {5});
    }
    return {p};
}

QStringList unpaidAndMissingLines(LedgerDb &f)
{
    f.fillChargeItemSets();
    projectWithContract(f, QStringLiteral("PA"), QStringLiteral("D9"));
    projectWithContract(f, QStringLiteral("PB"), QStringLiteral("D9"));
    f.billing(QStringLiteral("CPA"), QStringLiteral("202401"), 300, QStringLiteral("物业费"));
    f.billing(QStringLiteral("CPA"), QStringLiteral("202402"), 200, QStringLiteral("物业费"));
    f.billing(QStringLiteral("CPB"), QStringLiteral("202401"), 80, QStringLiteral("电费"), QStringLiteral("2024-01-05"));
    return {QStringLiteral("PA"), QStringLiteral("PB")};
}

QStringList claimStates(LedgerDb &f)
{
    const std::function<void(Claim &)> changes[] = {
        [](Claim &) {},
        [](Claim &c) { c.approved = 0; c.approvedOn = QVariant(); },
        [](Claim &c) { c.approved = 0; },
        [](Claim &c) { c.approvedOn = QVariant(); },
        [](Claim &c) { c.cancelledOn = QStringLiteral("2024-04-20"); },
        [](Claim &c) { c.returned = 1; },
        [](Claim &c) { c.kind = QStringLiteral("向公司借款"); },
        [](Claim &c) { c.kind = QStringLiteral("非预算"); },
        [](Claim &c) { c.form = QStringLiteral("分摊"); },
        [](Claim &c) { c.form = QStringLiteral("物资采购"); },
    };
    f.fillChargeItemSets();
    QStringList codes;
    for (size_t i = 0; i < std::size(changes); ++i) {
        const QString code = QStringLiteral("K%1").arg(i), dept = QStringLiteral("DK%1").arg(i);
        projectWithContract(f, code, dept);
        Claim c;
        c.dept = dept;
        changes[i](c);
        f.claim(c, {123.4});
        codes << code;
    }
    return codes;
}

QStringList sharedDepartmentNoContractsAndSeveralRows(LedgerDb &f)
{
    f.fillChargeItemSets();
    for (const char *code : {"10", "2"})
        projectWithContract(f, QString::fromLatin1(code), QStringLiteral("D1"));
    f.claim({}, {400, 25.5});
    // no running or suspended property-service contract
    f.project(QStringLiteral("P1"), QStringLiteral("D1"));
    f.operations(QStringLiteral("P1"), QStringLiteral("旧项目"));
    f.contract(QStringLiteral("X1"), QStringLiteral("P1"), QStringLiteral("已终止"));
    f.contract(QStringLiteral("X2"), QStringLiteral("P1"), QStringLiteral("履行中"), QStringLiteral("02"));
    f.billing(QStringLiteral("X1"), QStringLiteral("202404"), 100, QStringLiteral("物业费"), QStringLiteral("2024-04-05"));
    f.receipt(QStringLiteral("P1"), QStringLiteral("2024-04-05"), QStringLiteral("水费"), 60);
    // operations rows that differ in category: one ledger row each
    f.project(QStringLiteral("P3"), QStringLiteral("D3"));
    f.operations(QStringLiteral("P3"), QStringLiteral("甲苑"), QStringLiteral("02 商业"), QStringLiteral("张"), QStringLiteral("A"));
    f.operations(QStringLiteral("P3"), QStringLiteral("甲苑"), QStringLiteral("01 住宅"), QStringLiteral("王"), QStringLiteral("B"));
    f.operations(QStringLiteral("P3"), QStringLiteral("甲苑"), QStringLiteral("02 商业"), QStringLiteral("张"), QStringLiteral("C"));
    f.contract(QStringLiteral("C3"), QStringLiteral("P3"));
    f.billing(QStringLiteral("C3"), QStringLiteral("202404"), 10, QStringLiteral("物业费"), QStringLiteral("2024-04-05"));
    return {QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("P1"), QStringLiteral("P3")};
}

// Where grouping could count differently from one sum per figure.
QStringList groupingTraps(LedgerDb &f)
{
    f.fillChargeItemSets({QStringLiteral("空置费")});
    // an item in two sets, an item listed twice in one set, an item in no set
    f.db.exec(QStringLiteral("Insert Into 运营_电费集合 (DH, XM) Values ('SF', '水电合收'), ('DF', '重复')"));
    projectWithContract(f, QStringLiteral("T1"), QStringLiteral("DT"));
    f.contract(QStringLiteral("CT1b"), QStringLiteral("T1"), QStringLiteral("已中止"));
    f.billing(QStringLiteral("CT1"), QStringLiteral("202404"), 10.1, QStringLiteral("水费"), QStringLiteral("2024-04-02"));
    f.billing(QStringLiteral("CT1b"), QStringLiteral("202404"), 20.2, QStringLiteral("电费"), QStringLiteral("2024-04-02"));
    f.db.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ) Values "
                             "('CT1', '202404', 999, 'ZZZ', '2024-04-02'), ('CT1', '202404', Null, 'WY', '2024-04-02'), "
                             "('CT1', '202404', Null, 'YZ', Null)"));
    f.receipt(QStringLiteral("T1"), QStringLiteral("2024-04-03"), QStringLiteral("水费"), 1.15);
    // amounts that must add up to the cent
    for (double a : {0.1, 0.2, 0.3, 1234567.89, 0.07})
        f.billing(QStringLiteral("CT1"), QStringLiteral("202405"), a, QStringLiteral("物业费"), QStringLiteral("2024-05-09"));
    // a project without a 设置管理处 row, one whose first row has no department, one with a
    // department whose claim lines carry no amount, and a contract of an unticked project
    f.operations(QStringLiteral("T2"), QStringLiteral("无设置"));
    f.contract(QStringLiteral("CT2"), QStringLiteral("T2"));
    f.billing(QStringLiteral("CT2"), QStringLiteral("202404"), 5, QStringLiteral("物业费"));
    // (a company database whose projects already repeat a code cannot carry the unique index on it)
    f.db.exec(testing_support::TestDb::onServer() ? QStringLiteral("Drop Index ix_project_code On 设置管理处")
                                                  : QStringLiteral("Drop Index ix_project_code"));
    f.project(QStringLiteral("T3"), QString());
    f.project(QStringLiteral("T3"), QStringLiteral("DT"));
    f.operations(QStringLiteral("T3"), QStringLiteral("空部门"));
    f.contract(QStringLiteral("CT3"), QStringLiteral("T3"));
    projectWithContract(f, QStringLiteral("T4"), QStringLiteral("DN"));
    f.db.exec(QStringLiteral("Insert Into 报销单表 (部门代号, 报批日期, 审批通过, 审批日期, 作废日期, 报销类型, 报销单类型, 出纳退回) "
                             "Values ('DN', '2024-04-10', 1, '2024-04-12', Null, '日常报销', '普通', 0)"));
    f.db.exec(QStringLiteral("Insert Into 报销单明细 (报销单ID, 金额) Values ((Select Max(报销单ID) From 报销单表), Null)"));
    Claim dt;
    dt.dept = QStringLiteral("DT");
    f.claim(dt, {8.8});
    projectWithContract(f, QStringLiteral("U1"), QStringLiteral("DT"));
    f.billing(QStringLiteral("CU1"), QStringLiteral("202404"), 700, QStringLiteral("物业费"), QStringLiteral("2024-04-02"));
    f.receipt(QStringLiteral("U1"), QStringLiteral("2024-04-03"), QStringLiteral("水费"), 700);
    return {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T4")};
}

// Codes the server finds equal although their bytes differ (letter case, trailing blanks), wherever
// the ledger matches one: contracts' project, billing lines' contract and charge item, receipts'
// project, operations rows' project and the departments of projects and claims.
QStringList serverComparisonTraps(LedgerDb &f)
{
    f.fillChargeItemSets();
    f.project(QStringLiteral("P1"), QStringLiteral("d1"));
    f.operations(QStringLiteral("P1"), QStringLiteral("一号"));
    f.contract(QStringLiteral("C1"), QStringLiteral("p1 "));
    f.billing(QStringLiteral("C1"), QStringLiteral("202404"), 100, QStringLiteral("物业费"), QStringLiteral("2024-04-05"));
    f.db.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ) Values ('c1', '202404', 50, 'wy ', Null)"));
    f.receipt(QStringLiteral("p1"), QStringLiteral("2024-04-06"), QStringLiteral("水费"), 30);
    // the same department spelt "D1 ", and operations rows that spell the code "p2"
    f.project(QStringLiteral("P2"), QStringLiteral("D1 "));
    f.operations(QStringLiteral("p2"), QStringLiteral("二号"));
    f.contract(QStringLiteral("C2"), QStringLiteral("P2"));
    f.billing(QStringLiteral("C2"), QStringLiteral("202404"), 200, QStringLiteral("物业费"), QStringLiteral("2024-04-07"));
    Claim d1;
    d1.dept = QStringLiteral("D1");
    f.claim(d1, {40});
    // a leading blank makes another department
    projectWithContract(f, QStringLiteral("P3"), QStringLiteral("D3"));
    Claim d3;
    d3.dept = QStringLiteral(" D3");
    f.claim(d3, {7});
    return {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
}

// A charge item 'x1' of the property-fee set whose lines spell it 'x1 ' and 'x1', the padded spelling
// written first, so that it stands for the lines' group wherever they are grouped by item; the same
// for receipt lines of the water set.
QStringList paddedItemFirst(LedgerDb &f)
{
    f.fillChargeItemSets();
    f.db.exec(QStringLiteral("Insert Into 运营_物业费集合 (DH, XM) Values ('x1', '物业费二')"));
    f.db.exec(QStringLiteral("Insert Into 运营_水费集合 (DH, XM) Values ('s1', '水费二')"));
    projectWithContract(f, QStringLiteral("X"), QStringLiteral("DX"));
    f.db.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ) Values "
                             "('CX', '202404', 70, 'x1 ', Null), ('CX', '202404', 35, 'x1', Null), "
                             "('CX', '202404', 10, 'X1  ', '2024-04-09'), ('CX', '202404', 100, 'WY', '2024-04-08')"));
    for (const char *item : {"s1  ", "S1", "s1"}) {
        f.db.exec(QStringLiteral("Insert Into 票据 (管理处, 收款日期, 作废日期, 合同编号) Values ('X', '2024-04-11', Null, Null)"));
        f.db.exec(QStringLiteral("Insert Into 票据开票数据 (票据id, 收费项目代号, 金额, 非日常) "
                                 "Values ((Select Max(ID) From 票据), ?, 4, 0)"),
                  {QString::fromLatin1(item)});
    }
    return {QStringLiteral("X")};
}

} // namespace

TEST(LedgerGrouped, SameGridAsTheReferenceOnTheLedgerFixtures)
{
    const QList<LedgerPeriod> wholeYear{period("01", "12")};
    const Scenario scenarios[] = {
        {"hand-computed projects", handComputed, {period("03", "05"), period("04", "04"), period("01", "12"), period("01", "12", 2023)}},
        {"one month, quoted code", oneMonthAndAQuotedCode, {period("03", "03"), period("02", "04")}},
        {"unpaid and missing lines", unpaidAndMissingLines, wholeYear},
        {"claim states", claimStates, {period("04", "04")}},
        {"shared department, no contracts, several rows", sharedDepartmentNoContractsAndSeveralRows,
         {period("04", "04"), period("01", "12")}},
        {"grouping traps", groupingTraps, {period("04", "04"), period("04", "05"), period("06", "06")}},
        {"server comparison traps", serverComparisonTraps, {period("04", "04"), period("01", "12")}},
        {"padded item first", paddedItemFirst, {period("04", "04")}},
    };
    for (const Scenario &s : scenarios) {
        LedgerDb f;
        const QStringList codes = s.build(f);
        for (const LedgerPeriod &p : s.periods) {
            const std::string what = std::string(s.name) + " " + p.fromKey().toStdString() + "-" + p.toKey().toStdString();
            const LedgerRun run = expectSameLedger(codes, p, what);
            EXPECT_EQ(run.outcome, reports::LedgerOutcome::Completed) << what;
            EXPECT_GE(run.grid.rows(), 3) << what;
        }
    }
}

// Figures the reference gives on the traps, written out, so that both ways agreeing on a wrong
// figure does not pass unnoticed.
TEST(LedgerGrouped, GroupingTrapsGiveTheReferenceFigures)
{
    LedgerDb f;
    const QStringList codes = groupingTraps(f);
    const LedgerRun run = expectSameLedger(codes, period("04", "05"), "traps");
    ASSERT_EQ(run.grid.rows(), 6);
    auto row = [&](const QString &code) {
        for (int r = 1; r < run.grid.rows(); ++r)
            if (run.grid.text(r, Col::Code) == code) {
                QStringList out;
                for (int c = Col::Rate; c <= Col::Cost; ++c)
                    out << run.grid.text(r, c);
                return out;
            }
        return QStringList{QStringLiteral("missing")};
    };
    // water 10.10 + receipt 1.15; electricity also counts the water line (its item is in both sets)
    // and the suspended contract's 20.20 once although DF is listed twice; the NULL monthly-parking
    // line leaves nothing but "0.00"; DT's cost 8.80
    EXPECT_EQ(row(QStringLiteral("T1")), (QStringList{"100.00%", "1234568.56", "1234568.56", "11.25", "31.45", "0.00",
                                                      "0.00", "0.00", "0.00", "8.80"}));
    EXPECT_EQ(row(QStringLiteral("T2")), (QStringList{"0.00%", "5.00", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", ""}));
    // the first 设置管理处 row has no department: no cost
    EXPECT_EQ(row(QStringLiteral("T3")), (QStringList{"", "", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", ""}));
    // claim lines without an amount still give the department a cost of 0.00
    EXPECT_EQ(row(QStringLiteral("T4")), (QStringList{"", "", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));
}

// What the server gives on the comparison traps, worked out by hand: every spelling of a code
// counts, and the department spelt two ways costs each of its projects once.
TEST(LedgerGrouped, ServerComparisonTrapsGiveTheServersFigures)
{
    LedgerDb f;
    const QStringList codes = serverComparisonTraps(f);
    for (LedgerMethod method : {LedgerMethod::PerFigure, LedgerMethod::SetBased}) {
        SCOPED_TRACE(int(method));
        const LedgerRun run = runWith(method, codes, period("04", "04"));
        ASSERT_EQ(run.grid.rows(), 5);
        QStringList rowCodes;
        QList<QStringList> rows;
        for (int r = 1; r <= 3; ++r) {
            rowCodes << run.grid.text(r, Col::Code);
            QStringList cells;
            for (int c = Col::Rate; c <= Col::Cost; ++c)
                cells << run.grid.text(r, c);
            rows << cells;
        }
        EXPECT_EQ(rowCodes, (QStringList{"P1", "p2", "P3"}));
        EXPECT_EQ(rows.at(0), (QStringList{"66.67%", "150.00", "100.00", "30.00", "0.00", "0.00", "0.00", "0.00", "0.00", "40.00"}));
        EXPECT_EQ(rows.at(1), (QStringList{"100.00%", "200.00", "200.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "40.00"}));
        EXPECT_EQ(rows.at(2), (QStringList{"", "", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", ""}));
        EXPECT_EQ(run.grid.text(2, Col::Name), QStringLiteral("二号(在管)"));
        EXPECT_EQ(run.grid.text(4, Col::PropertyBilled), QStringLiteral("350.00"));
    }
}

// Every line of an item spelt with trailing blanks counts in its set, whichever spelling comes first:
// property fee 70 + 35 + 10 + 100, received 10 + 100; water receipts 3 x 4.
TEST(LedgerGrouped, PaddedItemSpelledFirstKeepsAllItsLines)
{
    LedgerDb f;
    const QStringList codes = paddedItemFirst(f);
    for (LedgerMethod method : {LedgerMethod::PerFigure, LedgerMethod::SetBased}) {
        SCOPED_TRACE(int(method));
        const LedgerRun run = runWith(method, codes, period("04", "04"));
        ASSERT_EQ(run.grid.rows(), 3);
        EXPECT_EQ(run.grid.text(1, Col::PropertyBilled), QStringLiteral("215.00"));
        EXPECT_EQ(run.grid.text(1, Col::PropertyReceived), QStringLiteral("110.00"));
        EXPECT_EQ(run.grid.text(1, Col::Water), QStringLiteral("12.00"));
    }
}

// The three texts join every operations row's value, an empty one too, after a "," once the text
// is not empty; NULL joins as an empty value.
TEST(LedgerGrouped, JoinedTextsKeepEmptyValues)
{
    struct Row {
        const char *category;
        QVariant manager;
        const char *contract;
    };
    const struct {
        const char *what;
        QList<Row> rows;
        QStringList texts;   // categories, managers, master contract names
    } cases[] = {
        {"empty in the middle", {{"01 住宅", "张", "A"}, {"02 ", "", ""}, {"03 商业", "王", "C"}}, {"住宅,,商业", "张,,王", "A,,C"}},
        {"empty first", {{"02 ", "", ""}, {"01 住宅", "王", "B"}}, {"住宅", "王", "B"}},
        {"empty last twice", {{"01 住宅", "张", "A"}, {"01 住宅", "", ""}, {"01 住宅", QVariant(), "B"}},
         {"住宅,住宅,住宅", "张,,", "A,,B"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LedgerDb f;
        f.fillChargeItemSets();
        f.project(QStringLiteral("P1"), QStringLiteral("D1"));
        f.contract(QStringLiteral("C1"), QStringLiteral("P1"));
        for (const Row &r : c.rows)
            f.db.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 大合同名称, 管理处分类, 运营状态, 项目经理) "
                                     "Values ('P1', '甲苑', ?, ?, '在管', ?)"),
                      {QString::fromUtf8(r.contract), QString::fromUtf8(r.category), r.manager});
        for (LedgerMethod method : {LedgerMethod::PerFigure, LedgerMethod::SetBased}) {
            const LedgerRun run = runWith(method, {QStringLiteral("P1")}, period("04", "04"));
            QStringList texts;
            for (int r = 1; r < run.grid.rows() - 1; ++r)
                texts << (QStringList{run.grid.text(r, Col::Categories), run.grid.text(r, Col::Managers),
                                      run.grid.text(r, Col::MasterContracts)});
            // one ledger row per distinct category, each with the same three texts
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts.mid(0, 3), c.texts) << int(method);
            EXPECT_EQ(texts.size() % 3, 0);
            for (int i = 3; i < texts.size(); ++i)
                EXPECT_EQ(texts.at(i), texts.at(i % 3));
        }
    }
}

// More projects than one statement binds: the lists go in slices, the grid stays the same, and the
// number of statements grows with the slices, not with the projects.
TEST(LedgerGrouped, ManyProjectsGoInSlicesWithAFewStatementsEach)
{
    LedgerDb f;
    f.fillChargeItemSets();
    const int count = 2 * reports::ledger_sql::groupedChunkSize + 37;
    QStringList codes;
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("M%1").arg(i);
        projectWithContract(f, code, QStringLiteral("DM%1").arg(i % 7));
        if (i % 3 == 0)
            f.billing(QStringLiteral("C") + code, QStringLiteral("202404"), i + 0.25, QStringLiteral("物业费"),
                      QStringLiteral("2024-04-09"));
        if (i % 5 == 0)
            f.receipt(code, QStringLiteral("2024-04-09"), QStringLiteral("月租停车费"), i * 2.5);
        codes << code;
    }
    for (int d = 0; d < 7; ++d) {
        Claim c;
        c.dept = QStringLiteral("DM%1").arg(d);
        f.claim(c, {d * 10.5});
    }
    expectSameLedger(codes, period("04", "04"), "many projects");

    db::resetStatementStats();
    const LedgerRun run = runWith(LedgerMethod::SetBased, codes, period("04", "04"));
    // listing + (texts, contracts, billing, receipts, departments) per slice of 500 codes, and one
    // cost statement for the seven departments
    EXPECT_EQ(db::statementStats().statements, 1u + 5u * 3u + 1u);
    EXPECT_EQ(run.grid.rows(), count + 2);
    EXPECT_EQ(run.grid.text(1 + 999, Col::PropertyBilled), QStringLiteral("999.25"));
}

TEST(LedgerGrouped, ProjectsWithoutContractsStopAfterTheContractCheck)
{
    LedgerDb f;
    f.fillChargeItemSets();
    f.project(QStringLiteral("P1"), QStringLiteral("D1"));
    f.operations(QStringLiteral("P1"), QStringLiteral("旧项目"));
    f.claim({}, {70});
    const LedgerRun run = expectSameLedger({QStringLiteral("P1")}, period("04", "04"), "no contracts");
    EXPECT_EQ(run.grid.text(1, Col::Cost), QString());
    db::resetStatementStats();
    runWith(LedgerMethod::SetBased, {QStringLiteral("P1")}, period("04", "04"));
    EXPECT_EQ(db::statementStats().statements, 3u);   // listing, texts, contract check
}

TEST(LedgerGrouped, MethodNames)
{
    EXPECT_EQ(reports::ledgerMethodNamed(QStringLiteral("setbased")), LedgerMethod::SetBased);
    EXPECT_EQ(reports::ledgerMethodNamed(QStringLiteral("reference")), LedgerMethod::PerFigure);
    EXPECT_FALSE(reports::ledgerMethodNamed(QStringLiteral("fast")).has_value());
}
