/*
 * Builds small fixture databases and runs LedgerEngine on the main connection, checking each grid
 * cell against figures worked out by hand. The grid keeps one leading row even when the run lists
 * no project, then one row per project row, then a totals row. Tests also count the statements a
 * run issues, check the outcome and messages for refused periods and for projects without
 * operations rows, and check that a database failure keeps the rows already filled. The last test
 * feeds typed year and month texts to parseLedgerPeriod.
 */
#include "LedgerFixture.h"

#include "db/Sql.h"
#include "reports/ledger/LedgerEngine.h"

#include <gtest/gtest.h>

using namespace ledger_tests;
using reports::LedgerEngine;
using reports::LedgerOutcome;
using reports::LedgerRun;
namespace Col = reports::LedgerCol;

namespace {

// Columns 4 (rate) to 13 (cost) of a row.
QStringList figures(const ui::GridData &g, int row)
{
    QStringList out;
    // Rate through Cost inclusive, ten columns, matching the length of every expected list below.
    for (int c = Col::Rate; c <= Col::Cost; ++c)
        out << g.text(row, c);
    return out;
}

// Ten empty strings, one for each column figures returns.
QStringList allEmpty() { return QStringList(Col::Cost - Col::Rate + 1, QString()); }

LedgerRun runLedger(const QStringList &codes, const reports::LedgerPeriod &p)
{
    return LedgerEngine().run(db::MainConnection(), codes, p);
}

// Resetting before f and reading after it counts only the statements issued while f runs.
quint64 statementsOf(const std::function<void()> &f)
{
    db::resetStatementStats();
    f();
    return db::statementStats().statements;
}

} // namespace

// One project over 2024-03..05 with every kind of line that must and must not count.
TEST(LedgerFigures, HandComputedFiguresOfOneProject)
{
    LedgerDb f;
    buildHandComputedLedger(f);

    LedgerRun run;
    const quint64 statements = statementsOf([&] { run = runLedger({QStringLiteral("P1")}, period("03", "05")); });

    ASSERT_EQ(run.outcome, LedgerOutcome::Completed);
    EXPECT_EQ(run.messages, QStringList{QStringLiteral("台账统计完成！")});
    ASSERT_EQ(run.grid.rows(), 3);
    const ui::GridData &g = run.grid;
    EXPECT_EQ(g.text(1, Col::Serial), QStringLiteral("1"));
    EXPECT_EQ(g.text(1, Col::Categories), QStringLiteral("住宅"));
    EXPECT_EQ(g.text(1, Col::Managers), QStringLiteral("李四"));
    EXPECT_EQ(g.text(1, Col::Name), QStringLiteral("青岚苑(在管)"));
    EXPECT_EQ(g.text(1, Col::MasterContracts), QStringLiteral("大合同"));
    EXPECT_EQ(g.text(1, Col::Code), QStringLiteral("P1"));
    // Billed 600 + 149.50 + 250.50 = 1000.00: running C1 and suspended C2 count, terminated C3,
    // type-02 C4 and months 02 and 06 do not. Received 600 + 250.50 = 850.50: the C2 line paid in
    // June still counts because its month is in range, and the unpaid 149.50 does not, giving a
    // rate of 850.50 / 1000 = 85.05%. Water 100 paid + 30.25 + 5 = 135.25, leaving out the 40
    // contract receipt that is not occasional, the cancelled, June and P2 receipts and the unpaid
    // 50. Monthly parking is unpaid and the vacancy set is empty, so both read 0.00; cost 100 +
    // 200 + 50 pending = 350.
    EXPECT_EQ(figures(g, 1), (QStringList{"85.05%", "1000.00", "850.50", "135.25", "12.30", "0.00", "20.00", "0.00",
                                          "0.00", "350.00"}));
    // totals: columns 5 to 12 only
    EXPECT_EQ(g.text(2, Col::Categories), QStringLiteral("合计"));
    // The totals row leaves rate and cost empty and sums only the money columns between them.
    EXPECT_EQ(figures(g, 2), (QStringList{"", "1000.00", "850.50", "135.25", "12.30", "0.00", "20.00", "0.00", "0.00", ""}));
    for (int c : {int(Col::Serial), int(Col::Managers), int(Col::Name), int(Col::MasterContracts), int(Col::Code)})
        EXPECT_TRUE(g.text(2, c).isEmpty()) << c;
    // the project query, its operations rows, then 17 statements for the figures
    EXPECT_EQ(statements, 1u + 1u + 17u);
}

TEST(LedgerFigures, OneMonthPeriodCountsOnlyThatMonth)
{
    LedgerDb f;
    f.fillChargeItemSets();
    const QString p = QStringLiteral("Q'3");   // a quote in a code is a value like any other
    f.project(p, QStringLiteral("D1"));
    f.operations(p, QStringLiteral("三号"));
    f.contract(QStringLiteral("C1"), p);
    struct Dated {
        const char *when;
        double amount;
    };
    // All three lines are paid on 2024-04-30, yet only 202403 falls in 03..03: billed 10, received
    // 10, rate 100%, so a line counts by its billing month, not by its payment date.
    for (const Dated &b : {Dated{"202402", 1}, Dated{"202403", 10}, Dated{"202404", 100}})
        f.billing(QStringLiteral("C1"), QString::fromLatin1(b.when), b.amount, QStringLiteral("物业费"), QStringLiteral("2024-04-30"));
    // Only 03-01 and 03-31 23:59:59 count, 20 + 40 = 60, so the period's end takes in the whole
    // last day and leaves out both neighbouring days.
    for (const Dated &r : {Dated{"2024-02-29", 1000}, Dated{"2024-03-01", 20}, Dated{"2024-03-31 23:59:59", 40},
                           Dated{"2024-04-01", 3000}})
        f.receipt(p, QString::fromLatin1(r.when), QStringLiteral("水费"), r.amount);
    // Only the claim handed in on 03-31 counts, giving 5.00.
    for (const Dated &d : {Dated{"2024-02-29", 1}, Dated{"2024-03-31", 5}, Dated{"2024-04-01", 7}}) {
        Claim c;
        c.handedIn = QString::fromLatin1(d.when);
        f.claim(c, {d.amount});
    }

    const LedgerRun run = runLedger({p}, period("03", "03"));
    ASSERT_EQ(run.outcome, LedgerOutcome::Completed);
    EXPECT_EQ(figures(run.grid, 1),
              (QStringList{"100.00%", "10.00", "10.00", "60.00", "0.00", "0.00", "0.00", "0.00", "0.00", "5.00"}));
}

// Unpaid lines give a 0.00% rate; no property-fee lines leave the fee and the rate empty, and
// received columns without lines or receipts read "0.00".
TEST(LedgerFigures, UnpaidAndMissingLines)
{
    LedgerDb f;
    f.fillChargeItemSets();
    f.project(QStringLiteral("PA"), QStringLiteral("D9"));
    f.project(QStringLiteral("PB"), QStringLiteral("D9"));
    f.operations(QStringLiteral("PA"), QStringLiteral("甲"));
    f.operations(QStringLiteral("PB"), QStringLiteral("乙"));
    f.contract(QStringLiteral("CA"), QStringLiteral("PA"));
    f.contract(QStringLiteral("CB"), QStringLiteral("PB"));
    // PA bills 300 + 200 with nothing paid, giving 500.00 billed, an empty received cell and a
    // 0.00% rate. PB has no property-fee lines at all, so its rate, billed and received stay
    // empty, while the paid electricity line gives 80.00.
    f.billing(QStringLiteral("CA"), QStringLiteral("202401"), 300, QStringLiteral("物业费"));
    f.billing(QStringLiteral("CA"), QStringLiteral("202402"), 200, QStringLiteral("物业费"));
    f.billing(QStringLiteral("CB"), QStringLiteral("202401"), 80, QStringLiteral("电费"), QStringLiteral("2024-01-05"));

    const LedgerRun run = runLedger({QStringLiteral("PA"), QStringLiteral("PB")}, period("01", "12"));
    ASSERT_EQ(run.outcome, LedgerOutcome::Completed);
    ASSERT_EQ(run.grid.rows(), 4);
    EXPECT_EQ(figures(run.grid, 1), (QStringList{"0.00%", "500.00", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", ""}));
    EXPECT_EQ(figures(run.grid, 2), (QStringList{"", "", "", "0.00", "80.00", "0.00", "0.00", "0.00", "0.00", ""}));
    // totals are "0.00" also where every cell was empty
    EXPECT_EQ(figures(run.grid, 3), (QStringList{"", "500.00", "0.00", "0.00", "80.00", "0.00", "0.00", "0.00", "0.00", ""}));
}

TEST(LedgerFigures, ClaimsCountByApprovalStateAndKind)
{
    struct Case {
        const char *what;
        std::function<void(Claim &)> change;
        bool counted;
    };
    const Case cases[] = {
        {"approved with a date", [](Claim &) {}, true},
        {"waiting for a decision", [](Claim &c) { c.approved = 0; c.approvedOn = QVariant(); }, true},
        {"rejected", [](Claim &c) { c.approved = 0; }, false},
        {"approved flag without a date", [](Claim &c) { c.approvedOn = QVariant(); }, false},
        {"cancelled", [](Claim &c) { c.cancelledOn = QStringLiteral("2024-04-20"); }, false},
        {"returned by the cashier", [](Claim &c) { c.returned = 1; }, false},
        {"company loan", [](Claim &c) { c.kind = QStringLiteral("向公司借款"); }, false},
        {"non-budget", [](Claim &c) { c.kind = QStringLiteral("非预算"); }, false},
        {"apportionment form", [](Claim &c) { c.form = QStringLiteral("分摊"); }, false},
        {"material purchase form", [](Claim &c) { c.form = QStringLiteral("物资采购"); }, false},
    };
    LedgerDb f;
    f.fillChargeItemSets();
    QStringList codes;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Every case has its own project and department, so each claim can reach exactly one row,
        // and the case text becomes the project name.
        const QString code = QStringLiteral("K%1").arg(i), dept = QStringLiteral("DK%1").arg(i);
        f.project(code, dept);
        f.operations(code, QString::fromUtf8(cases[i].what));
        f.contract(QStringLiteral("C") + code, code);
        Claim c;
        c.dept = dept;
        cases[i].change(c);
        f.claim(c, {123.4});
        codes << code;
    }
    const LedgerRun run = runLedger(codes, period("04", "04"));
    ASSERT_EQ(run.outcome, LedgerOutcome::Completed);
    // One leading row and one totals row besides one row per case.
    ASSERT_EQ(run.grid.rows(), int(std::size(cases)) + 2);
    for (int r = 1; r <= int(std::size(cases)); ++r) {
        const Case &c = cases[r - 1];
        EXPECT_EQ(run.grid.text(r, Col::Code), QStringLiteral("K%1").arg(r - 1));
        // A claim that does not count leaves the cost cell empty, not "0.00".
        EXPECT_EQ(run.grid.text(r, Col::Cost), c.counted ? QStringLiteral("123.40") : QString()) << c.what;
    }
}

TEST(LedgerFigures, ProjectsOfOneDepartmentShowTheDepartmentsWholeCost)
{
    LedgerDb f;
    f.fillChargeItemSets();
    // "10" sorts before "2" as text, but the rows put "2" first because shorter codes come first.
    for (const char *code : {"10", "2"}) {
        f.project(QString::fromLatin1(code), QStringLiteral("D1"));
        f.operations(QString::fromLatin1(code), QStringLiteral("项目") + QString::fromLatin1(code));
        f.contract(QStringLiteral("C") + QString::fromLatin1(code), QString::fromLatin1(code));
    }
    // One D1 claim of 400 + 25.5 = 425.50, shown in full on both D1 projects.
    f.claim({}, {400, 25.5});

    const LedgerRun run = runLedger({QStringLiteral("10"), QStringLiteral("2")}, period("04", "04"));
    ASSERT_EQ(run.grid.rows(), 4);
    // shorter codes first
    EXPECT_EQ(run.grid.text(1, Col::Code), QStringLiteral("2"));
    EXPECT_EQ(run.grid.text(2, Col::Code), QStringLiteral("10"));
    EXPECT_EQ(run.grid.text(1, Col::Cost), QStringLiteral("425.50"));
    EXPECT_EQ(run.grid.text(2, Col::Cost), QStringLiteral("425.50"));
    EXPECT_EQ(run.grid.text(3, Col::Cost), QString());   // the cost is not totalled
}

TEST(LedgerFigures, ProjectWithoutRunningOrSuspendedContractsKeepsEveryFigureEmpty)
{
    LedgerDb f;
    f.fillChargeItemSets();
    f.project(QStringLiteral("P1"), QStringLiteral("D1"));
    f.operations(QStringLiteral("P1"), QStringLiteral("旧项目"));
    // A terminated contract and a running contract of type 02: neither counts, so the billing
    // line, receipt and claim all stay out.
    f.contract(QStringLiteral("C1"), QStringLiteral("P1"), QStringLiteral("已终止"));
    f.contract(QStringLiteral("C2"), QStringLiteral("P1"), QStringLiteral("履行中"), QStringLiteral("02"));
    f.billing(QStringLiteral("C1"), QStringLiteral("202404"), 100, QStringLiteral("物业费"), QStringLiteral("2024-04-05"));
    f.receipt(QStringLiteral("P1"), QStringLiteral("2024-04-05"), QStringLiteral("水费"), 60);
    f.claim({}, {70});

    LedgerRun run;
    const quint64 statements = statementsOf([&] { run = runLedger({QStringLiteral("P1")}, period("01", "12")); });
    ASSERT_EQ(run.outcome, LedgerOutcome::Completed);
    EXPECT_EQ(figures(run.grid, 1), allEmpty());
    EXPECT_EQ(figures(run.grid, 2), (QStringList{"", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", ""}));
    // The run stops after the contract check, so no figure statement runs; the totals row still
    // shows 0.00 in every money column.
    EXPECT_EQ(statements, 3u);   // project query, operations rows, contract check
}

// Operations rows that differ in category give one ledger row each, every one with the project's
// full figures; the three texts list every operations row.
TEST(LedgerFigures, OneRowPerDistinctNameStatusAndCategory)
{
    LedgerDb f;
    f.fillChargeItemSets();
    f.project(QStringLiteral("P1"), QStringLiteral("D1"));
    // The first and third rows share name, status and category, so the three rows give two ledger
    // rows. Both show the project's full 10.00, and the totals add them to 20.00.
    f.operations(QStringLiteral("P1"), QStringLiteral("甲苑"), QStringLiteral("02 商业"), QStringLiteral("张"), QStringLiteral("A"));
    f.operations(QStringLiteral("P1"), QStringLiteral("甲苑"), QStringLiteral("01 住宅"), QStringLiteral("王"), QStringLiteral("B"));
    f.operations(QStringLiteral("P1"), QStringLiteral("甲苑"), QStringLiteral("02 商业"), QStringLiteral("张"), QStringLiteral("C"));
    f.contract(QStringLiteral("C1"), QStringLiteral("P1"));
    f.billing(QStringLiteral("C1"), QStringLiteral("202404"), 10, QStringLiteral("物业费"), QStringLiteral("2024-04-05"));

    const LedgerRun run = runLedger({QStringLiteral("P1")}, period("04", "04"));
    ASSERT_EQ(run.grid.rows(), 4);
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(run.grid.text(r, Col::Serial), QString::number(r));
        // The category texts drop their number prefix and keep the operations rows' order, repeats
        // included.
        EXPECT_EQ(run.grid.text(r, Col::Categories), QStringLiteral("商业,住宅,商业"));
        EXPECT_EQ(run.grid.text(r, Col::Managers), QStringLiteral("张,王,张"));
        EXPECT_EQ(run.grid.text(r, Col::MasterContracts), QStringLiteral("A,B,C"));
        EXPECT_EQ(run.grid.text(r, Col::PropertyBilled), QStringLiteral("10.00"));
    }
    EXPECT_EQ(run.grid.text(3, Col::PropertyBilled), QStringLiteral("20.00"));
}

TEST(LedgerRun, EndMonthBeforeStartMonthRunsNoStatement)
{
    LedgerDb f;
    f.project(QStringLiteral("P1"), QStringLiteral("D1"));
    f.operations(QStringLiteral("P1"), QStringLiteral("甲"));
    LedgerRun run;
    bool listed = false;
    const quint64 statements = statementsOf([&] {
        // 05 before 04: the run must refuse before any statement and never call the listing
        // callback.
        run = LedgerEngine().run(db::MainConnection(), {QStringLiteral("P1")}, period("05", "04"),
                                 [&](const ui::GridData &) { listed = true; });
    });
    EXPECT_EQ(statements, 0u);
    EXPECT_FALSE(listed);
    EXPECT_EQ(run.outcome, LedgerOutcome::EndBeforeStart);
    EXPECT_EQ(run.messages, QStringList{QStringLiteral("项目运营台账截止月份不能小于开始月份！")});
    EXPECT_EQ(run.grid.rows(), 1);
}

TEST(LedgerRun, ProjectsWithoutOperationsRowsEndTheRunWithItsMessage)
{
    LedgerDb f;
    f.project(QStringLiteral("P1"), QStringLiteral("D1"));
    // The only operations row belongs to P9, which was not selected, so P1 has none.
    f.operations(QStringLiteral("P9"), QStringLiteral("未勾选"));
    bool listed = false;
    const LedgerRun run = LedgerEngine().run(db::MainConnection(), {QStringLiteral("P1")}, period("01", "01"),
                                             [&](const ui::GridData &) { listed = true; });
    EXPECT_EQ(run.outcome, LedgerOutcome::NoOperationsData);
    EXPECT_EQ(run.messages,
              QStringList{QStringLiteral("无项目运营信息，无法统计台账！\r\n\r\n请先去录入项目运营信息数据！")});
    EXPECT_FALSE(listed);
    EXPECT_EQ(run.grid.rows(), 1);
}

TEST(LedgerRun, DatabaseErrorKeepsWhatWasComputed)
{
    LedgerDb f;
    f.fillChargeItemSets();
    for (const char *code : {"P1", "P2"}) {
        f.project(QString::fromLatin1(code), QStringLiteral("D1"));
        f.operations(QString::fromLatin1(code), QString::fromLatin1(code));
        f.contract(QStringLiteral("C") + QString::fromLatin1(code), QString::fromLatin1(code));
        f.billing(QStringLiteral("C") + QString::fromLatin1(code), QStringLiteral("202404"), 10, QStringLiteral("物业费"));
    }
    f.db.exec(QStringLiteral("Drop Table 报销单明细"));   // the cost statement of the first row fails

    int listedRows = 0;
    const LedgerRun run = LedgerEngine().run(db::MainConnection(), {QStringLiteral("P1"), QStringLiteral("P2")},
                                             period("04", "04"),
                                             [&](const ui::GridData &g) { listedRows = g.rows(); });
    EXPECT_EQ(run.outcome, LedgerOutcome::Failed);
    ASSERT_TRUE(run.error.has_value());
    EXPECT_TRUE(run.error->description().contains(QStringLiteral("报销单明细"))) << run.error->description().toStdString();
    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_EQ(listedRows, 3);
    ASSERT_EQ(run.grid.rows(), 3);   // no totals row
    // Row 1 keeps the figures computed before its cost statement failed, through Vacancy, while
    // its cost stays empty; row 2 has its name but no figures.
    EXPECT_EQ(run.grid.text(1, Col::PropertyBilled), QStringLiteral("10.00"));
    EXPECT_EQ(run.grid.text(1, Col::Vacancy), QStringLiteral("0.00"));
    EXPECT_EQ(run.grid.text(1, Col::Cost), QString());
    EXPECT_EQ(run.grid.text(2, Col::PropertyBilled), QString());
    EXPECT_EQ(run.grid.text(2, Col::Name), QStringLiteral("P2(在管)"));
}

TEST(LedgerPeriod, TypedTextsBecomeAPeriodOrARefusal)
{
    const struct {
        const char *year, *from, *to;
        const char *fromKey, *toKey;   // nullptr: refused
    } cases[] = {
        {"2024", "01", "06", "202401", "202406"},
        {"2024", "3", " 12 ", "202403", "202412"},
        {"2024", "05", "04", "202405", "202404"},   // refused later by the run, with its message
        {"24", "01", "02", nullptr, nullptr},
        {"２０２４", "01", "02", nullptr, nullptr},
        {"2024", "00", "02", nullptr, nullptr},
        {"2024", "01", "13", nullptr, nullptr},
        {"2024", "1a", "02", nullptr, nullptr},
        {"2024", "", "02", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        QString error;
        const auto p = reports::parseLedgerPeriod(QString::fromUtf8(c.year), QString::fromUtf8(c.from),
                                                  QString::fromUtf8(c.to), &error);
        const std::string what = std::string(c.year) + "/" + c.from + "/" + c.to;
        // A refusal must return no period and also fill the error text.
        if (!c.fromKey) {
            EXPECT_FALSE(p.has_value()) << what;
            EXPECT_FALSE(error.isEmpty()) << what;
            continue;
        }
        ASSERT_TRUE(p.has_value()) << what << " " << error.toStdString();
        EXPECT_EQ(p->fromKey(), QString::fromLatin1(c.fromKey)) << what;
        EXPECT_EQ(p->toKey(), QString::fromLatin1(c.toKey)) << what;
    }
}
