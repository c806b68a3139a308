// SQL Server's limit of 2,100 parameters a statement, held on every backend; the reports keep every
// statement under it for any number of ticked projects or contracts.
#include "TestDb.h"

#include "db/Schema.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/list/ProjectListEngine.h"
#include "reports/frame/ProjectTree.h"
#include "reports/receivables/UnreceivedEngine.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <algorithm>

using namespace db;
using testing_support::TestDb;

namespace {

// Width measure passed to the engines: 100 per UTF-16 unit, so layout does not depend on fonts.
int fixedWidth(const QString &s)
{
    return int(s.size()) * 100;
}

// Restores the slice size a test changed.
struct SliceSize {
    // Saves the current slice size and sets n; the destructor puts the saved size back even when a
    // failed assertion leaves the test early.
    explicit SliceSize(int n) : saved(inListSliceSize()) { setInListSliceSize(n); }
    ~SliceSize() { setInListSliceSize(saved); }
    int saved;
};

// Flattens a grid into one string per row with cells joined by '|', so whole grids can be compared
// with one EXPECT_EQ.
QStringList gridTexts(const ui::GridData &g)
{
    QStringList out;
    for (int r = 0; r < g.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < g.cols(); ++c)
            row << g.text(r, c);
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// For each charge-item set, inserts the code "0" followed by i + 1 into setupsfxm and into the
// set's own table, giving '01', '02' and so on. Then it adds contract type '01', which
// addProject's contracts use.
void addChargeItems(const TestDb &t)
{
    const QStringList sets = chargeItemSetNames();
    for (int i = 0; i < sets.size(); ++i) {
        const QString dh = QStringLiteral("0%1").arg(i + 1);
        t.exec(QStringLiteral("Insert Into setupsfxm (DH, XM) Values (?, ?)"), {dh, sets.at(i)});
        t.exec(QStringLiteral("Insert Into %1 (DH, XM) Values (?, ?)").arg(chargeItemSetTable(sets.at(i))), {dh, sets.at(i)});
    }
    t.exec(QStringLiteral("Insert Into 合同类型 (合同类型编号) Values ('01')"));
}

// addProject picks a category by i % 3, so project 1 is 商业, 2 is 写字楼 and 3 is 住宅.
const QStringList kCategories{QStringLiteral("01 住宅"), QStringLiteral("02 商业"), QStringLiteral("03 写字楼")};

// Project `code` with operations data (category by `i`), one running property contract of its own
// customer and one unpaid property-fee line of `amount` in March 2024.
void addProject(const TestDb &t, const QString &code, int i, double amount)
{
    t.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态) Values (?, ?, 'D1', '在管')"),
           {code, QString(QStringLiteral("项目") + code)});
    t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 管理处分类, 运营状态, 项目经理, 建筑面积) "
                          "Values (?, ?, ?, '在管', ?, ?)"),
           {code, QString(QStringLiteral("项目") + code), kCategories.at(i % kCategories.size()),
            QString(QStringLiteral("经理") + code), double(i)});
    const QString contract = QStringLiteral("HT-") + code;
    t.exec(QStringLiteral("Insert Into 合同信息 (合同编号, 合同类型, 合同状态, 区域代号, 对方单位) Values (?, '01', '履行中', ?, ?)"),
           {contract, code, QString(QStringLiteral("客户") + code)});
    t.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ) Values (?, '202403', ?, '01', Null)"),
           {contract, amount});
}

// Counts data rows as all rows less the header rows and the single totals row at the end.
int dataRows(const ui::GridData &g, int headerRows)
{
    return g.rows() - headerRows - 1;   // less the totals row
}

// Returns the first row whose cell in col equals text, or -1 if none does.
int rowWithText(const ui::GridData &g, int col, const QString &text)
{
    for (int r = 0; r < g.rows(); ++r)
        if (g.text(r, col) == text)
            return r;
    return -1;
}

// January to December 2024, with a cut-off at December 2024; addProject's March 2024 fee lines
// fall inside both.
const reports::LedgerPeriod kYear2024{2024, QStringLiteral("01"), QStringLiteral("12")};
const reports::CutOff kCut{2024, QStringLiteral("12")};

} // namespace

TEST(ParameterLimit, StatementsOverTheLimitAreRefusedBeforeSending)
{
    TestDb t;
    struct Case {
        int values;
        bool refused;
    };
    // the procedure's own parameters (sp_executesql two, a prepared statement's sp_prepexec three)
    // count toward the server's 2,100: from 2,098 values of ours a statement may fail there (Msg 8003)
    EXPECT_EQ(kMaxBoundValues, 2097);
    // Cases on and over the limit: 2097 is accepted, while 2098, 2100 and 5000 are refused.
    for (const Case &c : {Case{kMaxBoundValues, false}, Case{kMaxBoundValues + 1, true}, Case{2100, true},
                          Case{5000, true}}) {
        QStringList codes;
        for (int i = 0; i < c.values; ++i)
            codes << QString::number(i);
        const QString in = QStringLiteral(" Where 工号 In (") + placeholders(int(codes.size())) + QStringLiteral(")");
        // Reset for each case, so the count below covers only this case's two statements.
        resetStatementStats();
        // kind 0 sends a Select through Query and kind 1 a Delete through execute; both paths must
        // refuse.
        for (int kind = 0; kind < 2; ++kind) {
            try {
                if (kind == 0)
                    Query(QStringLiteral("Select Count(*) From 员工档案") + in, toVariantList(codes));
                else
                    execute(QStringLiteral("Delete From 员工档案") + in, toVariantList(codes));
                EXPECT_FALSE(c.refused) << c.values << " values were accepted";
            } catch (const DbError &e) {
                EXPECT_TRUE(c.refused) << e.description().toStdString();
                EXPECT_EQ(e.number(), DbError::TooManyParameters);
                // The message must name both the count given and the limit.
                EXPECT_TRUE(e.description().contains(QString::number(c.values)));
                EXPECT_TRUE(e.description().contains(QStringLiteral("2097")));
            }
        }
        // An accepted case sends exactly two statements and a refused one sends none.
        EXPECT_EQ(statementStats().statements, c.refused ? 0u : 2u) << "a refused statement is never sent";
    }
}

TEST(ParameterLimit, EveryReportAndTheTreeRunOver2500Projects)
{
    TestDb t;
    addChargeItems(t);
    // 2,500 projects exceed the 2,097 limit, so every report and the tree have to split their code
    // lists.
    const int n = 2500;
    QStringList codes;
    QSqlDatabase d = MainConnection().database();
    // The 10,000 inserts (four for each project) are committed together in one transaction.
    ASSERT_TRUE(d.transaction());
    for (int i = 1; i <= n; ++i) {
        const QString code = QStringLiteral("P%1").arg(i);
        codes << code;
        addProject(t, code, i, i);
    }
    ASSERT_TRUE(d.commit());
    // Project i owes i, so the total is 2500 × 2501 / 2 = 3,126,250.
    const double total = n * (n + 1) / 2.0;
    const QString totalText = QStringLiteral("3126250.00");
    ASSERT_EQ(QString::number(total, 'f', 2), totalText);

    const QVector<reports::ProjectEntry> tree = reports::visibleProjects(MainConnection(), true, QString());
    ASSERT_EQ(tree.size(), n);
    QStringList treeCodes;
    for (const auto &e : tree)
        treeCodes << e.code;

    // the list: every project, ordered by category, then code length, then code
    const ui::GridData list = reports::ProjectListEngine(fixedWidth).run(MainConnection(), treeCodes, QDate(2026, 1, 1));
    ASSERT_EQ(dataRows(list, 1), n);
    QStringList expected = codes;
    // Rebuilds the list's order: category by i % 3, then code length, then code. For example, P3
    // (住宅) comes before P1 (商业), and P9 before P12 within 住宅.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int ia = a.mid(1).toInt(), ib = b.mid(1).toInt();
        const QString ca = kCategories.at(ia % 3), cb = kCategories.at(ib % 3);
        if (ca != cb)
            return ca < cb;
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    });
    for (int r = 1; r <= n; ++r)
        ASSERT_EQ(list.text(r, reports::ListCol::Name), QStringLiteral("项目%1(在管)").arg(expected.at(r - 1))) << r;
    // Project i has building area i, so the totals row repeats the same sum with four decimals.
    EXPECT_EQ(list.text(n + 1, reports::ListCol::BuildingArea), QStringLiteral("3126250.0000"));

    // Each true result needs a match that may lie in any slice: P2500 is the only real code among
    // 2,501.
    EXPECT_TRUE(reports::anyOperationsData(MainConnection(), treeCodes));
    QStringList strangers;
    for (int i = 0; i < n; ++i)
        strangers << QStringLiteral("X%1").arg(i);
    EXPECT_FALSE(reports::anyOperationsData(MainConnection(), strangers));
    EXPECT_TRUE(reports::anyOperationsData(MainConnection(), strangers + QStringList{QStringLiteral("P2500")}));

    // the ledger, both engines: one row per project and the billed property fee of all of them
    QStringList ledgerGrids;
    // Both ledger methods must complete on all projects; the error text is printed only if one
    // does not.
    for (const auto method : {reports::LedgerMethod::SetBased, reports::LedgerMethod::PerFigure}) {
        const reports::LedgerRun run =
            reports::LedgerEngine(reports::makeLedgerFigures(method)).run(MainConnection(), treeCodes, kYear2024);
        ASSERT_EQ(run.outcome, reports::LedgerOutcome::Completed)
            << (run.error ? run.error->description().toStdString() : std::string());
        EXPECT_EQ(dataRows(run.grid, 1), n);
        const int totals = rowWithText(run.grid, reports::LedgerCol::Categories, QStringLiteral("合计"));
        ASSERT_GT(totals, 0);
        EXPECT_EQ(run.grid.text(totals, reports::LedgerCol::PropertyBilled), totalText);
        ledgerGrids << gridTexts(run.grid).join(QLatin1Char('\n'));
    }
    // Both methods must produce the same text in every cell.
    EXPECT_EQ(ledgerGrids.at(0), ledgerGrids.at(1));

    // the receivables, both engines: a customer row and a subtotal per project, the same grid
    QStringList unreceivedGrids;
    for (const auto method : {reports::UnreceivedMethod::SetBased, reports::UnreceivedMethod::PerFigure}) {
        const ui::GridData g = reports::UnreceivedEngine(fixedWidth, method).run(MainConnection(), treeCodes, kCut);
        // Each project gives one customer row and one subtotal row, so there are 2n data rows.
        EXPECT_EQ(dataRows(g, reports::kUnreceivedHeaderRows), 2 * n);
        const int totals = rowWithText(g, reports::UnrecCol::Project, QStringLiteral("合计"));
        ASSERT_GT(totals, 0);
        EXPECT_EQ(g.text(totals, reports::UnrecCol::PropertyFee), totalText);
        unreceivedGrids << gridTexts(g).join(QLatin1Char('\n'));
    }
    EXPECT_EQ(unreceivedGrids.at(0), unreceivedGrids.at(1));
}

TEST(ParameterLimit, ACustomerWithMoreContractsThanOneStatementBinds)
{
    TestDb t;
    addChargeItems(t);
    addProject(t, QStringLiteral("G1"), 0, 0.5);
    // 2,200 contracts of one customer exceed the limit, so that customer's contract list must be
    // bound in more than one statement.
    const int contracts = 2200;
    QSqlDatabase d = MainConnection().database();
    ASSERT_TRUE(d.transaction());
    for (int i = 0; i < contracts; ++i) {
        // Contract numbers are padded to five digits, from HT-00000 to HT-02199.
        const QString no = QStringLiteral("HT-%1").arg(i, 5, 10, QLatin1Char('0'));
        t.exec(QStringLiteral("Insert Into 合同信息 (合同编号, 合同类型, 合同状态, 区域代号, 对方单位) Values (?, '01', '履行中', 'G1', '大客户')"),
               {no});
        t.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ) Values (?, '202403', 1.25, '01', Null)"),
               {no});
        // one water line in the last slice only: the other slices' sums are NULL
        if (i == contracts - 1)
            t.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ) Values (?, '202402', 7.5, '02', Null)"),
                   {no});
    }
    ASSERT_TRUE(d.commit());

    QStringList grids;
    for (const auto method : {reports::UnreceivedMethod::PerFigure, reports::UnreceivedMethod::SetBased}) {
        const ui::GridData g =
            reports::UnreceivedEngine(fixedWidth, method).run(MainConnection(), {QStringLiteral("G1")}, kCut);
        const int r = rowWithText(g, reports::UnrecCol::Customer, QStringLiteral("大客户"));
        ASSERT_GT(r, 0);
        // 2,200 × 1.25 = 2,750.00, added up across the slices.
        EXPECT_EQ(g.text(r, reports::UnrecCol::PropertyFee), QStringLiteral("2750.00"));
        // The water line sits only in the last slice, so the other slices' NULL sums must not turn
        // the customer's total NULL.
        EXPECT_EQ(g.text(r, reports::UnrecCol::Water), QStringLiteral("7.50"));
        EXPECT_EQ(g.text(r, reports::UnrecCol::Electricity), QString()) << "no line: no figure";
        grids << gridTexts(g).join(QLatin1Char('\n'));
    }
    // PerFigure and SetBased must give the same grid.
    EXPECT_EQ(grids.at(0), grids.at(1));
}

TEST(ParameterLimit, SlicedListsGiveTheRowsAndOrderOfOneStatement)
{
    TestDb t;
    addChargeItems(t);
    // codes whose order by category, length and code differs from the order they are ticked in
    const QStringList codes{QStringLiteral("B7"), QStringLiteral("A10"), QStringLiteral("9"), QStringLiteral("A2"),
                            QStringLiteral("C1"), QStringLiteral("11"), QStringLiteral("B3"), QStringLiteral("A1"),
                            QStringLiteral("Z100"), QStringLiteral("5"), QStringLiteral("D4"), QStringLiteral("E0")};
    // i * 7 % 3 cycles the categories through 0, 1, 2 in a different order from the ticked codes,
    // and the amounts run 10, 20, …, 120.
    for (int i = 0; i < codes.size(); ++i)
        addProject(t, codes.at(i), i * 7, 10.0 * (i + 1));
    // a project with two operations rows, and ticked codes that match nothing
    t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 管理处分类, 运营状态, 项目经理) "
                          "Values ('A2', '项目A2', '01 住宅', '在管', '第二经理')"));
    // "nobody" and "X9" match no project, so they test codes that find nothing.
    const QStringList ticked = codes + QStringList{QStringLiteral("nobody"), QStringLiteral("X9")};

    // Runs every report on the ticked codes and collects all their grid rows plus the
    // anyOperationsData answer.
    auto runAll = [&] {
        QStringList out;
        out << gridTexts(reports::ProjectListEngine(fixedWidth).run(MainConnection(), ticked, QDate(2026, 1, 1)));
        for (const auto method : {reports::LedgerMethod::SetBased, reports::LedgerMethod::PerFigure})
            out << gridTexts(
                reports::LedgerEngine(reports::makeLedgerFigures(method)).run(MainConnection(), ticked, kYear2024).grid);
        for (const auto method : {reports::UnreceivedMethod::SetBased, reports::UnreceivedMethod::PerFigure})
            out << gridTexts(reports::UnreceivedEngine(fixedWidth, method).run(MainConnection(), ticked, kCut));
        out << QString::number(reports::anyOperationsData(MainConnection(), ticked));
        return out;
    };
    const QStringList single = runAll();
    // Requiring more than 40 lines keeps the comparison from passing on two near-empty results.
    ASSERT_GT(single.size(), 40);
    // Slices of 1, 3 and 5 must reproduce the run made with the slice size left unchanged.
    for (int size : {1, 3, 5}) {
        SliceSize slices(size);
        resetStatementStats();
        EXPECT_EQ(runAll(), single) << "slices of " << size;
    }
}

TEST(OptimisticUpdate, TextOriginalsAreComparedAsTheServerAllows)
{
    // Each change gives a column, its new value and the original value the row is expected to
    // hold.
    const QList<FieldChange> changes{
        {QStringLiteral("管理处基本情况"), QStringLiteral("新的\n多行"), QStringLiteral("旧的\n多行")},
        {QStringLiteral("备注"), QStringLiteral("有了"), QVariant()},
        {QStringLiteral("建筑面积"), 12.5, 10.25},
        {QStringLiteral("updatedate"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), QDateTime(QDate(2025, 1, 1), QTime(0, 0))},
        {QStringLiteral("项目经理"), QVariant(), QStringLiteral("")},
    };
    // On SQL Server, text originals are compared through Cast to nvarchar(max) and a null original
    // becomes Is Null with no parameter. A datetime compares with both sides cast, and a number
    // compares directly.
    const Statement server = updateRowStatement(Backend::SqlServer, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), 7, changes);
    EXPECT_EQ(server.sql,
              QStringLiteral("Update 设置管理处 Set 管理处基本情况 = ?, 备注 = ?, 建筑面积 = ?, updatedate = ?, 项目经理 = ?"
                             " Where GYD_ID = ?"
                             " And Cast(管理处基本情况 As nvarchar(max)) = ?"
                             " And 备注 Is Null"
                             " And 建筑面积 = ?"
                             " And Cast(updatedate As datetime) = Cast(? As datetime)"
                             " And Cast(项目经理 As nvarchar(max)) = ?"));
    // a number original goes as its exact digits, converted by the server to the column's type
    const QVariantList expectedParams{QStringLiteral("新的\n多行"), QStringLiteral("有了"), 12.5,
                                      QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), QVariant(), 7,
                                      QStringLiteral("旧的\n多行"), QStringLiteral("10.25"),
                                      QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QStringLiteral("")};
    // Parameters follow the SQL in order: the five new values, the key 7, then the four originals
    // that are not null. The number 10.25 goes as the text "10.25".
    EXPECT_EQ(server.params, expectedParams);
    // One placeholder per parameter: 5 + 1 + 4 = 10.
    EXPECT_EQ(server.sql.count(QLatin1Char('?')), server.params.size());

    // the embedded database compares its TEXT columns with "=" as they are
    const Statement embedded = updateRowStatement(Backend::Sqlite, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), 7, changes);
    EXPECT_FALSE(embedded.sql.contains(QStringLiteral("Cast(")));
    EXPECT_TRUE(embedded.sql.contains(QStringLiteral(" And 管理处基本情况 = ?")));
    // Only the SQL differs between backends; the parameters are identical.
    EXPECT_EQ(embedded.params, expectedParams);
}

TEST(OptimisticUpdate, RunsOnTheEmbeddedDatabaseAndRefusesAChangedRow)
{
    TestDb t;
    t.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name) Values ('G1', '旧名')"));
    const QVariant id = scalar(MainConnection(), QStringLiteral("Select GYD_ID From 设置管理处 Where GYD_DH = 'G1'"));
    // The original given is the stored name, so the update applies.
    updateRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
              {{QStringLiteral("GYD_Name"), QStringLiteral("新名"), QStringLiteral("旧名")}});
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select GYD_Name From 设置管理处")).toString(), QStringLiteral("新名"));
    try {
        // The original is still "旧名" while the row holds "新名", so the Where matches no row and
        // updateRow throws RowChanged.
        updateRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
                  {{QStringLiteral("GYD_Name"), QStringLiteral("第三"), QStringLiteral("旧名")}});
        FAIL() << "a changed row was overwritten";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), DbError::RowChanged);
    }
    // The refused update left the stored name as it was.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select GYD_Name From 设置管理处")).toString(), QStringLiteral("新名"));
}

TEST(ParameterLimit, MatchingTextsComeBackAsStoredUnderTheDatabasesEquality)
{
    // a case-insensitive column stands for the server's collation
    TestDb t;
    // NOCASE makes "g1" and "G1" compare equal.
    t.exec(QStringLiteral("Create Table 代号表 (代号 TEXT COLLATE NOCASE)"));
    // G1 is inserted twice, g1 once, and then B2 and C3.
    for (const char *code : {"G1", "g1", "B2", "C3", "G1"})
        t.exec(QStringLiteral("Insert Into 代号表 (代号) Values (?)"), {QString::fromUtf8(code)});
    // Slices of 1 and 2 split the three values, while 1000 holds them all in one statement.
    for (int size : {1, 2, 1000}) {
        SliceSize slices(size);
        QStringList got = matchingTexts(MainConnection(), QStringLiteral("代号表"), QStringLiteral("代号"),
                                        {QStringLiteral("g1"), QStringLiteral("b2"), QStringLiteral("zz")});
        got.sort();
        // Matches come back as stored: "g1" finds both G1 and g1, "b2" finds B2 and "zz" finds
        // nothing. G1 appears once although it was stored twice. Sorting makes the order
        // irrelevant.
        EXPECT_EQ(got, (QStringList{QStringLiteral("B2"), QStringLiteral("G1"), QStringLiteral("g1")})) << size;
    }
}

TEST(ParameterLimit, SlicesLeaveRoomForTheStatementsOtherValues)
{
    struct Case {
        int sliceSize, values, otherValues;
        QList<int> sizes;
    };
    // Each slice holds sliceSize less otherValues and never fewer than 1 value. For example, 2000
    // − 74 = 1926 splits 2,100 values into 1,926 and 174, and 3 − 2099 falls to slices of 1. An
    // empty list still gives one empty slice.
    const Case cases[] = {
        {2000, 4100, 0, {2000, 2000, 100}},
        {2000, 2100, 74, {1926, 174}},   // 36 months of a trend and two dates beside the codes
        {kMaxBoundValues, 2101, 0, {2097, 4}},
        {kMaxBoundValues, 2101, 3, {2094, 7}},
        {3, 7, 0, {3, 3, 1}},
        {3, 7, 2099, {1, 1, 1, 1, 1, 1, 1}},
        {3, 0, 0, {0}},
    };
    for (const Case &c : cases) {
        SliceSize slices(c.sliceSize);
        QStringList values;
        for (int i = 0; i < c.values; ++i)
            values << QString::number(i);
        QList<int> sizes;
        QStringList joined;
        // The slices joined back together must give the original values in their original order.
        for (const QStringList &s : inListSlices(values, c.otherValues)) {
            sizes << int(s.size());
            joined += s;
        }
        EXPECT_EQ(sizes, c.sizes) << c.sliceSize << " " << c.values << " " << c.otherValues;
        EXPECT_EQ(joined, values);
    }
}

// A list bound in slices keeps the rows whose code the server finds equal to a ticked one: letter
// case, width and trailing blanks do not count, and projects not ticked stay out, as with one statement.
TEST(ParameterLimit, SlicedListMatchesCodesAsTheServerCompares)
{
    TestDb t;
    addChargeItems(t);
    const QStringList stored{QStringLiteral("A1"), QStringLiteral("b2"), QStringLiteral("C3 "), QStringLiteral("Ｄ4"),
                             QStringLiteral("E5"), QStringLiteral("F6")};
    for (int i = 0; i < stored.size(); ++i)
        addProject(t, stored.at(i), i, 10.0);
    // E5 is stored but not ticked and "nobody" matches nothing, so five of the six projects must
    // come out.
    const QStringList ticked{QStringLiteral("a1"), QStringLiteral("B2  "), QStringLiteral("c3"), QStringLiteral("D4"),
                             QStringLiteral("nobody"), QStringLiteral("F6")};
    const auto names = [&] {
        const ui::GridData g = reports::ProjectListEngine(fixedWidth).run(MainConnection(), ticked, QDate(2026, 1, 1));
        QStringList out;
        // Reads the rows between the header row and the totals row.
        for (int r = 1; r < g.rows() - 1; ++r)
            out << g.text(r, reports::ListCol::Name);
        return out;
    };
    const QStringList single = names();
    EXPECT_EQ(single.size(), 5);
    EXPECT_FALSE(single.contains(QStringLiteral("项目E5(在管)")));
    // Slices of 1, 2 and 4 must give the same names in the same order as the run with the
    // unchanged slice size.
    for (int size : {1, 2, 4}) {
        SliceSize slices(size);
        EXPECT_EQ(names(), single) << "slices of " << size;
    }
}
