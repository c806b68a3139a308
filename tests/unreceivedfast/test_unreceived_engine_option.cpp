// ops-report --engine: the per-figure reference run from the command line gives the same CSV as
// the default set-based run; an unknown method is refused.
#include "UnreceivedFixture.h"


#include <QProcess>

#include <gtest/gtest.h>

using namespace unreceived_tests;

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out, err;
};

// The standard data and one login: employee 1001 (password "secret") with one post in D1.
struct EngineOption : ::testing::Test {
    TestDb db;

    void SetUp() override
    {
        addStandardData(db);
        db.exec(QStringLiteral("Insert Into 员工档案 (工号, 帐号密码, 姓名) Values ('1001', 'secret', '张三')"));
        db.exec(QStringLiteral("Insert Into 职能部门类别 (部门类别代号, 部门类别名称) Values ('K', '职能')"));
        db.exec(QStringLiteral("Insert Into 岗位类别 (岗位类别编号, 岗位类别名称) Values ('T', '管理')"));
        db.exec(QStringLiteral("Insert Into 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) Values ('D1', '运营部', 'K')"));
        db.exec(QStringLiteral("Insert Into 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号) Values "
                               "('S1', '主管', 'D1', 'T')"));
        db.exec(QStringLiteral("Insert Into 岗位员工new (员工代号, 岗位代号, 主要岗位) Values ('1001', 'S1', 1)"));
    }

    ToolRun tool(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OPS_PASSWORD"), QStringLiteral("secret"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/src/app/ops-report"),
                QStringList{QStringLiteral("--db"), db.path(), QStringLiteral("--user"), QStringLiteral("1001"),
                            QStringLiteral("--report"), QStringLiteral("unreceived"), QStringLiteral("--year"),
                            QStringLiteral("2024"), QStringLiteral("--month"), QStringLiteral("07")} +
                    args);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            ADD_FAILURE() << "ops-report did not finish";
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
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
