// The grouped ledger against the reference on generated databases: every visible project, periods
// with and without data. Small and medium are generated here; a larger database is checked when
// OPS_LEDGER_DIFF_DB names one (it takes minutes with the reference).
#include "GridDiff.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "demo/DemoData.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/frame/ProjectTree.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using ledgerfast_tests::gridDifferences;
using reports::LedgerMethod;
using reports::LedgerPeriod;

namespace {

const QDate kToday(2024, 6, 15);   // the generated billing months end with 2024-06

void open(const QString &path)
{
    db::ConnectionString() = db::embeddedConnectionString(path);
    ASSERT_TRUE(db::OpenMainConnection());
}

void expectSameLedgers(const QString &what, const QList<LedgerPeriod> &periods)
{
    QStringList codes;
    for (const reports::ProjectEntry &p :
         reports::visibleProjects(db::MainConnection(), true, QString(), reports::periodDepartmentClause()))
        codes << p.code;
    ASSERT_FALSE(codes.isEmpty());
    for (const LedgerPeriod &p : periods) {
        const std::string at = what.toStdString() + " " + p.fromKey().toStdString() + "-" + p.toKey().toStdString();
        const reports::LedgerRun reference = reports::LedgerEngine(reports::makeLedgerFigures(LedgerMethod::PerFigure))
                                                 .run(db::MainConnection(), codes, p);
        const reports::LedgerRun grouped = reports::LedgerEngine(reports::makeLedgerFigures(LedgerMethod::SetBased))
                                               .run(db::MainConnection(), codes, p);
        ASSERT_EQ(reference.outcome, reports::LedgerOutcome::Completed) << at;
        EXPECT_EQ(grouped.outcome, reference.outcome) << at;
        EXPECT_EQ(grouped.messages, reference.messages) << at;
        const QStringList diff = gridDifferences(reference.grid, grouped.grid);
        EXPECT_TRUE(diff.isEmpty()) << at << ":\n" << diff.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(reference.grid.rows(), 2) << at;
    }
}

LedgerPeriod yearPeriod(int year, const char *from, const char *to)
{
    return {year, QString::fromLatin1(from), QString::fromLatin1(to)};
}

void checkGenerated(demo::DemoSpec spec, const QString &name)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    spec.today = kToday;
    const QString path = dir.filePath(name + QStringLiteral(".db"));
    demo::createDemoDatabase(path, spec);
    open(path);
    // a whole year with paid and unpaid lines, the last month alone, a year cut by the data's start,
    // and a year without any billing
    expectSameLedgers(name, {yearPeriod(2024, "01", "12"), yearPeriod(2024, "06", "06"), yearPeriod(2023, "01", "12"),
                             yearPeriod(2021, "03", "09"), yearPeriod(2019, "01", "12")});
}

} // namespace

TEST(LedgerGroupedGenerated, SameGridAsTheReferenceOnSmallData)
{
    checkGenerated(demo::DemoSpec::small(), QStringLiteral("small"));
}

TEST(LedgerGroupedGenerated, SameGridAsTheReferenceOnMediumData)
{
    checkGenerated(demo::DemoSpec::medium(), QStringLiteral("medium"));
}

// OPS_LEDGER_DIFF_DB=<generated database> [OPS_LEDGER_DIFF_YEAR=<year of its last billing month>]
TEST(LedgerGroupedGenerated, SameGridAsTheReferenceOnAGivenDatabase)
{
    const QString path = qEnvironmentVariable("OPS_LEDGER_DIFF_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "OPS_LEDGER_DIFF_DB not set";
    open(path);
    const int year = db::scalar(db::MainConnection(), QStringLiteral("Select Max(ZJ_CNY) From WYZJ")).toString().left(4).toInt();
    expectSameLedgers(path, {yearPeriod(year, "01", "12"), yearPeriod(year - 1, "04", "04"), yearPeriod(year - 2, "01", "06")});
}
