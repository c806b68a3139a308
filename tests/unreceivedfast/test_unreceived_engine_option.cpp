// ops-report --engine: the per-figure reference run from the command line gives the same CSV as
// the default set-based run; an unknown method is refused.
#include "ReportTool.h"
#include "UnreceivedFixture.h"


#include <QProcess>

#include <gtest/gtest.h>

using namespace unreceived_tests;

using testing_support::addToolLogin;
using testing_support::runReportTool;
using testing_support::ToolRun;

namespace {


// The standard data and one login: employee 1001 (password "secret") with one post in D1.
struct EngineOption : ::testing::Test {
    TestDb db;

    void SetUp() override
    {
        addStandardData(db);
        addToolLogin(db);
    }

    ToolRun tool(const QStringList &args)
    {
        return runReportTool(QStringList{QStringLiteral("--db"), db.toolDatabase(), QStringLiteral("--user"), QStringLiteral("1001"),
                            QStringLiteral("--report"), QStringLiteral("unreceived"), QStringLiteral("--year"),
                            QStringLiteral("2024"), QStringLiteral("--month"), QStringLiteral("07")} +
                             args);
    }
};

} // namespace

TEST_F(EngineOption, ReferenceAndSetBasedGiveTheSameCsv)
{
    const ToolRun byDefault = tool({});
    const ToolRun setBased = tool({QStringLiteral("--engine"), QStringLiteral("setbased")});
    const ToolRun reference = tool({QStringLiteral("--engine"), QStringLiteral("reference")});
    ASSERT_EQ(reference.exitCode, 0) << reference.err.toStdString();
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err.toStdString();
    EXPECT_TRUE(reference.out.contains("866622.25"));
    EXPECT_EQ(byDefault.out, reference.out);
    EXPECT_EQ(setBased.out, reference.out);
}

TEST_F(EngineOption, RefusesAnUnknownMethod)
{
    const ToolRun r = tool({QStringLiteral("--engine"), QStringLiteral("fast")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("未知的计算方式"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}
