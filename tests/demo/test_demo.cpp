/*
 * Builds demo databases from a DemoSpec with a fixed today. It then checks that the logins' own
 * statements find each demo login and its posts, that the report sums for one project are not
 * zero, that the same seed gives identical content while another seed differs, and that a spec
 * with too few projects is refused without leaving a file.
 */
#include "demo/DemoData.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/Sql.h"

#include "ScriptedDialogs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixed day keeps the generated months from depending on the clock: with 2024-06-15, the last
// billing month is 202406.
const QDate kToday(2024, 6, 15);

// Only today is changed; every other field keeps DemoSpec::demo()'s value, seed included.
demo::DemoSpec fixedDemo()
{
    demo::DemoSpec s = demo::DemoSpec::demo();
    s.today = kToday;
    return s;
}

// The login's statements, with the typed values bound.
const QString kPassword = QStringLiteral("Select * From 员工档案 Where 工号 =? and 帐号密码=?");
const QString kPosts = QStringLiteral(
    "Select 员工档案.姓名,职能部门类别.部门类别代号,职能部门类别.部门类别名称,岗位类别.岗位类别编号,岗位类别名称,"
    " 职能部门new.职能部门编号 , 职能部门new.职能部门名称, 岗位信息new.岗位代号, 岗位信息new.岗位名称,"
    " 岗位员工new.主要岗位 From 岗位员工new"
    " Inner joIn 岗位信息new on 岗位员工new.岗位代号 = 岗位信息new.岗位代号"
    " Inner joIn 职能部门new on 岗位信息new.职能部门代号 = 职能部门new.职能部门编号"
    " Inner joIn 岗位类别 on 岗位信息new.岗位类别代号 = 岗位类别.岗位类别编号"
    " Inner joIn 职能部门类别 on 职能部门new.职能部门类别代号 = 职能部门类别.部门类别代号"
    " Inner joIn 员工档案 on 岗位员工new.员工代号 = 员工档案.工号"
    " Where 岗位员工new.员工代号=? and 员工档案.离职日期 is null AND (岗位员工new.离岗日期 IS NULL)");
const QString kSpecialAudit = QStringLiteral(
    "SELECT ID, 类型, 部门代号, 岗位代号 From 专项审核权限表 WHERE (部门代号 = ?) AND (岗位代号 = ?) AND (类型 = N'运营管理')");
const QString kPropertyContracts = QStringLiteral(
    "Select 合同信息.合同编号 From 合同信息 Inner Join 合同类型 On 合同信息.合同类型 = 合同类型.合同类型编号"
    " Where 合同信息.合同类型 = '01' And (合同状态 = '履行中' Or 合同状态 = '已中止') And 合同信息.区域代号 = ?");

double sum(const QString &sql, const QVariantList &params)
{
    return db::scalar(db::MainConnection(), sql, params).toDouble();
}

// Every row of every table, in key order, as one digest.
QByteArray contentDigest(const QString &path)
{
    // A connection of its own, so MainConnection is left as it was.
    db::Connection c;
    c.open(db::embeddedConnectionString(path));
    QCryptographicHash h(QCryptographicHash::Sha256);
    db::Query tables(c, QStringLiteral("Select name From sqlite_master Where type = 'table' And name Not Like 'sqlite%' Order By name"));
    while (tables.next()) {
        db::Query rows(c, QStringLiteral("Select * From ") + tables.text(0) + QStringLiteral(" Order By rowid"));
        for (const QVariantList &row : rows.rows())
            for (const QVariant &v : row)
                h.addData((v.toString() + QLatin1Char('|')).toUtf8());
    }
    return h.result();
}

} // namespace

TEST(DemoDatabase, OpensWithItsLoginsAndEveryTableFilled)
{
    // Captures dialog text, so a failed open can print what it would have shown.
    testing_support::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    demo::createDemoDatabase(path, fixedDemo());

    // ConnectionString() is assigned through, so OpenMainConnection opens the demo file.
    db::ConnectionString() = db::embeddedConnectionString(path);
    ASSERT_TRUE(db::OpenMainConnection()) << dialogs.lastText().toStdString();
    auto &c = db::MainConnection();

    db::Query tables(c, QStringLiteral("Select name From sqlite_master Where type = 'table' And name Not Like 'sqlite%'"));
    EXPECT_GE(tables.size(), 30);
    while (tables.next())
        EXPECT_GT(db::scalar(c, QStringLiteral("Select Count(*) From ") + tables.text(0)).toInt(), 0) << tables.text(0).toStdString();

    // For each login, the right password finds exactly one row and the password with 'x' added
    // finds none. The posts must number login.currentPosts, with exactly one main post whenever
    // there is any post.
    for (const demo::DemoLogin &login : demo::demoLogins()) {
        SCOPED_TRACE(login.employeeNo.toStdString());
        EXPECT_EQ(db::Query(c, kPassword, {login.employeeNo, login.password}).size(), 1);
        EXPECT_EQ(db::Query(c, kPassword, {login.employeeNo, QString(login.password + QLatin1Char('x'))}).size(), 0);
        db::Query posts(c, kPosts, {login.employeeNo});
        EXPECT_EQ(posts.size(), login.currentPosts);
        int main = 0;
        while (posts.next()) {
            EXPECT_EQ(posts.text(QStringLiteral("姓名")), login.name);
            main += posts.value(QStringLiteral("主要岗位")).toInt();
        }
        EXPECT_EQ(main, login.currentPosts > 0 ? 1 : 0);
    }

    // 1001 holds the special-audit right; 1002's project post does not, and sees its one project
    db::Query boss(c, kPosts, {QStringLiteral("1001")});
    ASSERT_TRUE(boss.next());
    EXPECT_EQ(db::Query(c, kSpecialAudit, {boss.text(QStringLiteral("职能部门编号")), boss.text(QStringLiteral("岗位代号"))}).size(), 1);
    // The added condition keeps only 1002's main post, whose department also decides the project
    // tree.
    db::Query manager(c, kPosts + QStringLiteral(" And 岗位员工new.主要岗位 = 1"), {QStringLiteral("1002")});
    ASSERT_TRUE(manager.next());
    const QString dept = manager.text(QStringLiteral("职能部门编号"));
    EXPECT_EQ(db::Query(c, kSpecialAudit, {dept, manager.text(QStringLiteral("岗位代号"))}).size(), 0);
    // Shorter codes come first through Len, and the department must manage exactly one project.
    db::Query tree(c, QStringLiteral("Select * From 设置管理处 Where 终止日期 Is Null And 对应部门代号 = ? Order By Len(gyd_dh), gyd_dh"), {dept});
    ASSERT_EQ(tree.size(), 1);
    ASSERT_TRUE(tree.next());
    const QString project = tree.text(QStringLiteral("GYD_DH"));
    EXPECT_EQ(db::Query(c, QStringLiteral("Select * From 运营_项目信息表 Where 管理处代号 = ?"), {project}).size(), 1);

    // the reports have something to show for that project
    const QString propertySet = QStringLiteral(" And ZJ_LX In (Select DH From 运营_物业费集合)");
    const QString billed = QStringLiteral("Select SUM(ZJ_JE) From WYZJ Where 合同编号 in (") + kPropertyContracts
                           + QStringLiteral(") And ZJ_CNY Between '202401' And '202406'") + propertySet;
    const double billedSum = sum(billed, {project});
    const double receivedSum = sum(billed + QStringLiteral(" And ZJ_SKRQ Is Not Null"), {project});
    EXPECT_GT(billedSum, 0);
    EXPECT_GT(receivedSum, 0);
    // Received must be below billed, so the months have both paid and unpaid lines. The next sum
    // checks for unpaid lines up to June.
    EXPECT_LT(receivedSum, billedSum);
    EXPECT_GT(sum(QStringLiteral("Select SUM(ZJ_JE) From WYZJ Where 合同编号 in (") + kPropertyContracts
                      + QStringLiteral(") And ZJ_CNY <= '202406'") + propertySet + QStringLiteral(" And ZJ_SKRQ Is Null "),
                  {project}),
              0);
    EXPECT_GT(sum(QStringLiteral("Select Sum(票据开票数据.金额) From 票据 INNER JOIN 票据开票数据 ON 票据.ID = 票据开票数据.票据id"
                                 " WHERE 票据.管理处 = ? And Convert(Char(6), 票据.收款日期,112) Between '202401' And '202406'"
                                 " AND 票据.作废日期 IS NULL AND (票据.合同编号 IS NULL Or (票据.合同编号 Is Not Null And 票据开票数据.非日常 =1))"
                                 " And 票据开票数据.收费项目代号 In (Select DH From 运营_临停停车费集合)"),
                  {project}),
              0);
    EXPECT_GT(sum(QStringLiteral("Select SUM(报销单明细.金额) From 报销单明细 Inner Join 报销单表 ON 报销单明细.报销单ID = 报销单表.报销单ID"
                                 " Where 报销单表.部门代号 = ? And Convert(Char(6),报销单表.报批日期, 112) Between '202401' And '202406'"
                                 " And ((报销单表.审批通过 = 1 And 报销单表.审批日期 Is Not Null) Or (报销单表.审批通过 = 0 And 报销单表.审批日期 IS NULL))"
                                 " And 报销单表.作废日期 Is Null And 出纳退回=0"),
                  {dept}),
              0);
    // no billing line after the current month
    EXPECT_EQ(db::scalar(c, QStringLiteral("Select Max(ZJ_CNY) From WYZJ")).toString(), QStringLiteral("202406"));
    // Closed so the next test starts without an open main connection.
    db::MainConnection().close();
}

TEST(DemoDatabase, SameSeedSameDataOtherSeedOtherData)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.db")), b = dir.filePath(QStringLiteral("b.db")),
                  other = dir.filePath(QStringLiteral("c.db"));
    demo::createDemoDatabase(a, fixedDemo());
    demo::createDemoDatabase(b, fixedDemo());
    demo::DemoSpec reseeded = fixedDemo();
    // Only the seed differs from a and b, so the third digest differs because of the seed alone.
    reseeded.seed += 1;
    demo::createDemoDatabase(other, reseeded);
    EXPECT_EQ(contentDigest(a), contentDigest(b));
    EXPECT_NE(contentDigest(a), contentDigest(other));
}

TEST(DemoDatabase, RefusesASizeTooSmallAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tiny.db"));
    demo::DemoSpec tiny = fixedDemo();
    // With a single project, createDemoDatabase throws DbError, and the file must not exist
    // afterwards.
    tiny.projects = 1;
    EXPECT_THROW(demo::createDemoDatabase(path, tiny), db::DbError);
    EXPECT_FALSE(QFile::exists(path));
}
