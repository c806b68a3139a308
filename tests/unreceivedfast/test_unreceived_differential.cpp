// The set-based run of the receivable report against the per-figure run, which stays as the
// reference: the same grid, cell for cell (texts, colours, widths, alignments, spans), on the
// hand-made billing data with awkward rows added and on generated databases of each size.
#include "UnreceivedFixture.h"

#include "db/Dialect.h"
#include "db/Sql.h"
#include "demo/DemoData.h"
#include "reports/frame/ProjectTree.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/receivables/UnreceivedSetBased.h"

#include "ScriptedDialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace unreceived_tests;
using reports::CutOff;
using reports::UnreceivedEngine;
using reports::UnreceivedMethod;

namespace {

// Text widths do not matter to the comparison, only that both runs use the same.
int width(const QString &t)
{
    return int(t.size()) * 100;
}

ui::GridData runWith(UnreceivedMethod method, const QStringList &codes, const CutOff &cut)
{
    return UnreceivedEngine(width, method).run(db::MainConnection(), codes, cut);
}

// Fails with the first few differing cells; returns the number of differences.
int compareGrids(const ui::GridData &fast, const ui::GridData &ref)
{
    EXPECT_EQ(fast.rows(), ref.rows());
    EXPECT_EQ(fast.cols(), ref.cols());
    EXPECT_EQ(fast.fixedRows(), ref.fixedRows());
    EXPECT_EQ(fast.fixedCols(), ref.fixedCols());
    EXPECT_EQ(fast.spans().size(), ref.spans().size());
    for (int i = 0; i < std::min(fast.spans().size(), ref.spans().size()); ++i) {
        const ui::CellSpan a = fast.spans().at(i), b = ref.spans().at(i);
        EXPECT_TRUE(a.row == b.row && a.col == b.col && a.rowSpan == b.rowSpan && a.colSpan == b.colSpan) << "span " << i;
    }
    for (int c = 0; c < std::min(fast.cols(), ref.cols()); ++c) {
        EXPECT_EQ(fast.colWidth(c), ref.colWidth(c)) << "width of column " << c;
        EXPECT_EQ(fast.colAlignment(c), ref.colAlignment(c)) << "alignment of column " << c;
    }
    int differences = 0;
    for (int r = 0; r < std::min(fast.rows(), ref.rows()); ++r) {
        EXPECT_EQ(fast.rowHeight(r), ref.rowHeight(r)) << "height of row " << r;
        for (int c = 0; c < std::min(fast.cols(), ref.cols()); ++c) {
            const bool same = fast.text(r, c) == ref.text(r, c) && fast.backColor(r, c) == ref.backColor(r, c) &&
                              fast.foreColor(r, c) == ref.foreColor(r, c);
            if (!same && ++differences <= 5)
                ADD_FAILURE() << "cell (" << r << ", " << c << "): set-based \"" << fast.text(r, c).toStdString()
                              << "\", per-figure \"" << ref.text(r, c).toStdString() << "\"";
        }
    }
    EXPECT_EQ(differences, 0);
    return differences;
}

// The hand-made data plus what real data holds now and then: nameless customers (NULL and ''),
// a line without an amount, a line without a month, a negative amount, a charge item in two sets,
// a customer without any billing line, a project whose contracts are all ended.
struct FixtureDifferential : ::testing::Test {
    TestDb db;
    void SetUp() override
    {
        addStandardData(db);
        addContract(db, QStringLiteral("HT-06"), QStringLiteral("9"), QVariant());
        addContract(db, QStringLiteral("HT-07"), QStringLiteral("9"), QStringLiteral(""));
        addLine(db, QStringLiteral("HT-06"), QStringLiteral("202405"), 11.11);
        addLine(db, QStringLiteral("HT-07"), QStringLiteral("202312"), 22.22);
        addLine(db, QStringLiteral("HT-07"), QStringLiteral("202406"), 3.03, QStringLiteral("03"));
        addLine(db, QStringLiteral("HT-01"), QStringLiteral("202403"), 0);
        db.exec(QStringLiteral("Update WYZJ Set ZJ_JE = Null Where 合同编号 = 'HT-01' And ZJ_CNY = '202403'"));
        db.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX) Values ('HT-12', Null, 4.44, '01')"));
        addLine(db, QStringLiteral("HT-12"), QStringLiteral("202403"), -3.33);
        db.exec(QStringLiteral("Insert Into 运营_空置费集合 (DH, XM) Values ('01', '物业费也算空置')"));
        addContract(db, QStringLiteral("HT-13"), QStringLiteral("10"), QStringLiteral("无账单客户"));
        addProject(db, QStringLiteral("13"), QStringLiteral("已终止"), QStringLiteral("撤管"), true);
        addContract(db, QStringLiteral("HT-31"), QStringLiteral("13"), QStringLiteral("旧客户"), QStringLiteral("01"),
                    QStringLiteral("已终止"));
        addLine(db, QStringLiteral("HT-31"), QStringLiteral("202401"), 9.99);
    }
};

} // namespace

TEST_F(FixtureDifferential, SameGridForEveryCutOffAndProjectOrder)
{
    const QStringList all{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                          QStringLiteral("13")};
    QStringList reversed = all;
    std::reverse(reversed.begin(), reversed.end());
    const QList<QStringList> orders{all, reversed, {QStringLiteral("10")}, {QStringLiteral("11"), QStringLiteral("13")},
                                    {QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("10")}};
    QList<CutOff> cuts;
    for (int m = 1; m <= 12; ++m)
        cuts << CutOff{2024, QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))};
    cuts << CutOff{2023, QStringLiteral("07")} << CutOff{2019, QStringLiteral("12")} << CutOff{2027, QStringLiteral("03")};

    for (const QStringList &codes : orders)
        for (const CutOff &cut : cuts) {
            SCOPED_TRACE(QString(codes.join(QLatin1Char(',')) + QLatin1Char(' ') + cut.key()).toStdString());
            const ui::GridData ref = runWith(UnreceivedMethod::PerFigure, codes, cut);
            if (compareGrids(runWith(UnreceivedMethod::SetBased, codes, cut), ref) > 0)
                return;
        }
}

TEST_F(FixtureDifferential, AwkwardRowsReachTheGrid)
{
    // guards the comparison above against two runs that agree by both losing the same rows
    const ui::GridData g = runWith(UnreceivedMethod::SetBased, {QStringLiteral("9"), QStringLiteral("10")},
                                   CutOff{2024, QStringLiteral("07")});
    namespace Col = reports::UnrecCol;
    // project 9: the nameless customer (NULL and '' together) first, by name order
    EXPECT_EQ(g.text(2, Col::Customer), QString());
    EXPECT_EQ(g.text(2, Col::PropertyFee), QStringLiteral("33.33"));
    EXPECT_EQ(g.text(2, Col::Electricity), QStringLiteral("3.03"));
    // the property fee counts again in the vacancy set
    EXPECT_EQ(g.text(2, Col::Vacancy), QStringLiteral("33.33"));
    // project 10: O'Brien's negative line, its line without a month nowhere; the customer without lines
    int obrien = -1, noLines = -1;
    for (int r = 2; r < g.rows(); ++r) {
        if (g.text(r, Col::Customer) == QStringLiteral("O'Brien 商贸"))
            obrien = r;
        if (g.text(r, Col::Customer) == QStringLiteral("无账单客户"))
            noLines = r;
    }
    ASSERT_GT(obrien, 0);
    ASSERT_GT(noLines, 0);
    EXPECT_EQ(g.text(obrien, Col::PropertyFee), QStringLiteral("6.67"));
    EXPECT_EQ(g.text(noLines, Col::PropertyFee), QString());
    EXPECT_EQ(g.text(noLines, Col::CategoryTotal), QStringLiteral("0.00"));
}

// A name of blanks only is the empty name to the server: one nameless customer with NULL and ''.
TEST_F(FixtureDifferential, BlankNameIsTheNamelessCustomer)
{
    db.exec(QStringLiteral("Update 合同信息 Set 对方单位 = '   ' Where 合同编号 = 'HT-07'"));
    const CutOff cut{2024, QStringLiteral("07")};
    const ui::GridData ref = runWith(UnreceivedMethod::PerFigure, {QStringLiteral("9")}, cut);
    compareGrids(runWith(UnreceivedMethod::SetBased, {QStringLiteral("9")}, cut), ref);
    namespace Col = reports::UnrecCol;
    EXPECT_EQ(db::serverTextKey(ref.text(2, Col::Customer)), QString());
    EXPECT_EQ(ref.text(2, Col::PropertyFee), QStringLiteral("33.33"));
    EXPECT_FALSE(db::serverTextKey(ref.text(3, Col::Customer)).isEmpty());
}

TEST_F(FixtureDifferential, FewStatementsWhateverTheChunkSize)
{
    const QStringList all{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                          QStringLiteral("13")};
    const CutOff cut{2024, QStringLiteral("07")};
    const ui::GridData ref = runWith(UnreceivedMethod::PerFigure, all, cut);
    for (int chunk : {1, 2, 1000}) {
        SCOPED_TRACE(chunk);
        ui::GridData g = UnreceivedEngine(width).headerGrid();
        db::resetStatementStats();
        reports::runSetBased(db::MainConnection(), all, cut, g, chunk);
        const int chunks = (int(all.size()) + chunk - 1) / chunk;
        EXPECT_EQ(db::statementStats().statements, quint64(3 * chunks));
        compareGrids(g, ref);
    }
}

// ---------------------------------------------------------------- the server's comparison rules

namespace {

// Codes and names the server finds equal although their bytes differ (letter case, trailing
// blanks): contracts that spell their project "p1 " or their customer "ACME  ", a billing line
// that spells its contract "k2" or its charge item "02 ", a set that lists an item twice in two
// spellings, and a project whose operations row and contracts spell its code "q2 ".
struct ComparisonTraps : ::testing::Test {
    TestDb db;
    const QStringList codes{QStringLiteral("P1"), QStringLiteral("Q2")};
    const CutOff cut{2024, QStringLiteral("07")};
    void SetUp() override
    {
        addChargeItems(db);
        db.exec(QStringLiteral("Insert Into 运营_电费集合 (DH, XM) Values ('03 ', '电费重复')"));
        addProject(db, QStringLiteral("P1"), QStringLiteral("一号园"), QStringLiteral("在管"), true);
        addContract(db, QStringLiteral("K1"), QStringLiteral("p1 "), QStringLiteral("Acme"));
        addContract(db, QStringLiteral("K2"), QStringLiteral("P1"), QStringLiteral("ACME  "));
        addContract(db, QStringLiteral("K3"), QStringLiteral("P1"), QStringLiteral("乙公司"));
        addLine(db, QStringLiteral("K1"), QStringLiteral("202405"), 100);
        addLine(db, QStringLiteral("k2"), QStringLiteral("202406"), 20);
        addLine(db, QStringLiteral("K2"), QStringLiteral("202406"), 3.5, QStringLiteral("02 "));
        addLine(db, QStringLiteral("K3"), QStringLiteral("202301"), 7);
        addLine(db, QStringLiteral("K3"), QStringLiteral("202402"), 5, QStringLiteral("03"));
        addProject(db, QStringLiteral("Q2"), QStringLiteral("二号园"), QStringLiteral("在管"), false);
        db.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 管理处分类, 运营状态) "
                               "Values ('q2 ', '二号园', '01 住宅', '在管')"));
        addContract(db, QStringLiteral("K4"), QStringLiteral("Q2 "), QStringLiteral("丙公司"));
        addLine(db, QStringLiteral("K4"), QStringLiteral("202407"), 9);
    }
};

} // namespace

TEST_F(ComparisonTraps, EveryEngineGivesTheSameGrid)
{
    for (const QStringList &list : {codes, QStringList{QStringLiteral("Q2"), QStringLiteral("P1")}}) {
        for (int m = 1; m <= 12; ++m) {
            const CutOff c{2024, QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))};
            SCOPED_TRACE(QString(list.join(QLatin1Char(',')) + QLatin1Char(' ') + c.key()).toStdString());
            const ui::GridData ref = runWith(UnreceivedMethod::PerFigure, list, c);
            compareGrids(runWith(UnreceivedMethod::SetBased, list, c), ref);
            ui::GridData chunked = UnreceivedEngine(width).headerGrid();
            reports::runSetBased(db::MainConnection(), list, c, chunked, 1);
            compareGrids(chunked, ref);
        }
    }
}

// Worked out by hand: the customer spelt two ways is one row with both contracts' lines, the line
// that spells its contract or item differently counts, the item listed twice counts once, and
// Q2 is reported although its rows spell its code "q2 ".
TEST_F(ComparisonTraps, EveryEngineGivesTheServersFigures)
{
    namespace Col = reports::UnrecCol;
    for (UnreceivedMethod method : {UnreceivedMethod::PerFigure, UnreceivedMethod::SetBased}) {
        SCOPED_TRACE(int(method));
        const ui::GridData g = runWith(method, codes, cut);
        ASSERT_EQ(g.rows(), 8);
        auto figures = [&](int r) {
            QStringList out;
            for (int c = Col::PropertyFee; c <= Col::ProjectCode; ++c)
                out << g.text(r, c);
            return out;
        };
        // the Latin name sorts before 乙 (yi), as the server's Chinese collations order them
        EXPECT_EQ(db::serverTextKey(g.text(2, Col::Customer)), QStringLiteral("acme"));
        EXPECT_EQ(figures(2), (QStringList{"120.00", "3.50", "", "", "", "", "", "123.50", "", "", "120.00", "120.00", "", "",
                                           "", "0.00", "P1"}));
        EXPECT_EQ(g.text(3, Col::Customer), QStringLiteral("乙公司"));
        EXPECT_EQ(figures(3), (QStringList{"7.00", "", "5.00", "", "", "", "", "12.00", "", "", "", "0.00", "7.00", "", "",
                                           "7.00", "P1"}));
        EXPECT_EQ(g.text(4, Col::Customer), QStringLiteral("小计"));
        EXPECT_EQ(g.text(5, Col::Project), QStringLiteral("二号园(在管)"));
        EXPECT_EQ(figures(5), (QStringList{"9.00", "", "", "", "", "", "", "9.00", "", "", "9.00", "9.00", "", "", "", "0.00",
                                           "Q2"}));
        EXPECT_EQ(g.text(7, Col::Project), QStringLiteral("合计"));
        EXPECT_EQ(g.text(7, Col::PropertyFee), QStringLiteral("136.00"));
    }
}

// ---------------------------------------------------------------- generated data

namespace {

QStringList visibleCodes()
{
    QStringList codes;
    for (const reports::ProjectEntry &p : reports::visibleProjects(db::MainConnection(), true, QString()))
        codes << p.code;
    return codes;
}

// The latest billing month, January and February of that year, and a mid-year month two years back.
QList<CutOff> cutOffsOf()
{
    const QString last = db::scalar(db::MainConnection(), QStringLiteral("Select Max(ZJ_CNY) From WYZJ")).toString();
    const int year = last.left(4).toInt();
    return {CutOff{year, last.mid(4, 2)}, CutOff{year, QStringLiteral("01")}, CutOff{year, QStringLiteral("02")},
            CutOff{year - 2, QStringLiteral("06")}};
}

// Both runs over every visible project, then the set-based run in small chunks and with the
// projects in another order. Returns the number of customer rows compared.
int compareOnOpenDatabase(const QList<CutOff> &cuts)
{
    const QStringList codes = visibleCodes();
    EXPECT_FALSE(codes.isEmpty());
    QStringList shuffled = codes;
    std::rotate(shuffled.begin(), shuffled.begin() + shuffled.size() / 3, shuffled.end());
    int customerRows = 0;
    for (const CutOff &cut : cuts) {
        SCOPED_TRACE(cut.key().toStdString());
        db::resetStatementStats();
        const ui::GridData ref = runWith(UnreceivedMethod::PerFigure, codes, cut);
        const quint64 perFigureStatements = db::statementStats().statements;
        db::resetStatementStats();
        const ui::GridData fast = runWith(UnreceivedMethod::SetBased, codes, cut);
        EXPECT_EQ(db::statementStats().statements, 3u);
        EXPECT_GT(perFigureStatements, 100u);
        if (compareGrids(fast, ref) > 0)
            return customerRows;
        for (int r = reports::kUnreceivedHeaderRows; r < ref.rows(); ++r)
            if (!ref.text(r, reports::UnrecCol::ProjectCode).isEmpty())
                ++customerRows;

        ui::GridData chunked = UnreceivedEngine(width).headerGrid();
        reports::runSetBased(db::MainConnection(), codes, cut, chunked, 7);
        compareGrids(chunked, ref);
        compareGrids(runWith(UnreceivedMethod::SetBased, shuffled, cut),
                     runWith(UnreceivedMethod::PerFigure, shuffled, cut));
    }
    return customerRows;
}

class GeneratedDifferential : public ::testing::TestWithParam<const char *> {};

} // namespace

TEST_P(GeneratedDifferential, SameGridOnGeneratedData)
{
    testing_support::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generated.db"));
    std::optional<demo::DemoSpec> spec = demo::DemoSpec::named(QString::fromUtf8(GetParam()));
    ASSERT_TRUE(spec);
    spec->today = QDate(2024, 7, 15);
    demo::createDemoDatabase(path, *spec);
    db::ConnectionString() = db::embeddedConnectionString(path);
    ASSERT_TRUE(db::OpenMainConnection());
    EXPECT_GT(compareOnOpenDatabase(cutOffsOf()), spec->projects * spec->customersPerProject / 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedDifferential, ::testing::Values("small", "medium"));

// The large database takes long to generate and the per-figure run long to finish: run by hand with
// OPS_UNRECEIVED_LARGE_DB=<path of a generated large database>.
TEST(GeneratedDifferentialLarge, SameGridOnTheLargeDatabase)
{
    const QString path = qEnvironmentVariable("OPS_UNRECEIVED_LARGE_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "set OPS_UNRECEIVED_LARGE_DB to a generated large database";
    testing_support::ScriptedDialogs dialogs;
    db::ConnectionString() = db::embeddedConnectionString(path);
    ASSERT_TRUE(db::OpenMainConnection());
    const int rows = compareOnOpenDatabase(cutOffsOf());
    std::printf("large: %d customer rows compared\n", rows);
    EXPECT_GT(rows, 5000);
}
