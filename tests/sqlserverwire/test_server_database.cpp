// The client against the endpoint executing every statement on a copy of schema.sql's tables:
// counts as the server reports them (none under NOCOUNT, triggers' first), char(n) padded,
// datetime in 1/300 s, table variables that must be declared, another connection's lock.
#include "TdsDatabase.h"
#include "TdsEndpoint.h"
#include "WireFixture.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "editors/CodeTableStore.h"
#include "login/LoginState.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ServerDatabase : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        server = std::make_shared<tds::Database>();
        ASSERT_TRUE(server->isValid()) << server->error().toStdString();
        server->setNoCount(GetParam());
        server->setLongestWait(3000);
        ep.setDatabase(server);
        tds::Rules rules = tds::Rules::all();
        rules.datetimeTrap = false; // the database itself holds datetime values in 1/300 s
        rules.columnTypes = server->columnTypes();
        ep.setRules(rules);
        ASSERT_TRUE(ep.start()) << ep.error().toStdString();
        login::loginState().clear();
        login::loginState().EmployeeNo = QStringLiteral("E001");
        c.open(ep.connectionString());
        ep.clearRequests();
    }
    void TearDown() override
    {
        c.close();
        ep.stop();
    }

    void expectNoFaults() const
    {
        for (const tds::Request &r : ep.statements())
            EXPECT_TRUE(r.faults.isEmpty()) << r.statement.toStdString() << ": " << r.faults.join(QLatin1Char('\n')).toStdString();
    }

    std::shared_ptr<tds::Database> server;
    tds::Endpoint ep;
    db::Connection c;
};

const QString kRegion = QStringLiteral("运营_区域设置");

TEST_P(ServerDatabase, WritesReportTheirOwnCountWhateverTheServerSuppresses)
{
    for (int i = 1; i <= 10; ++i)
        server->exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称, 流水号) Values (?, ?, ?)"),
                     {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("区域%1").arg(i), i});
    // ten rows, none, one: each statement's own count (a trigger's count comes first on the wire)
    EXPECT_EQ(db::execute(c, QStringLiteral("Update 运营_区域设置 Set 备注 = ? Where 流水号 <= ?"), {QStringLiteral("改"), 10}), 10);
    EXPECT_EQ(db::execute(c, QStringLiteral("Update 运营_区域设置 Set 备注 = ? Where 区域编号 = ?"), {QStringLiteral("改"), QStringLiteral("999")}), 0);
    EXPECT_EQ(db::execute(c, QStringLiteral("Delete From 运营_区域设置 Where 区域编号 = ?"), {QStringLiteral("010")}), 1);
    EXPECT_EQ(server->scalar(QStringLiteral("Select count(*) From 运营_区域设置 Where 备注 = '改'")).toInt(), 9);
    expectNoFaults();
}

TEST_P(ServerDatabase, AGeneratedCodeIsAddedOnceInItsTransaction)
{
    // a runaway loop stops here instead of filling the table
    server->exec(QStringLiteral("Create Trigger runaway Before Insert On 运营_区域设置 When (Select count(*) From 运营_区域设置) >= 20 "
                                "Begin Select Raise(Abort, 'runaway'); End"));
    server->exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称, 流水号) Values ('005', '华东', 5)"));
    db::ConnectionString() = ep.connectionString();
    ASSERT_TRUE(db::OpenMainConnection());
    editors::CodeTableStore store(editors::codeTableDefinition(editors::CodeTableKind::Region));
    const editors::GeneratedCode g = store.addGenerated(QStringLiteral("华南"), db::null(db::Type::Text));
    EXPECT_EQ(g.code, QStringLiteral("006"));
    EXPECT_EQ(server->scalar(QStringLiteral("Select count(*) From 运营_区域设置")).toInt(), 2);
    EXPECT_EQ(server->scalar(QStringLiteral("Select 区域名称 From 运营_区域设置 Where 区域编号 = '006'")).toString(), QStringLiteral("华南"));
    // a typed code already there is refused, not added again
    EXPECT_FALSE(store.addTyped(QStringLiteral("006"), QStringLiteral("重复"), db::null(db::Type::Text)));
    EXPECT_EQ(server->scalar(QStringLiteral("Select count(*) From 运营_区域设置")).toInt(), 2);
    db::MainConnection().close();
}

TEST_P(ServerDatabase, AnOptimisticUpdateOfARowChangedMeanwhileIsRefused)
{
    server->exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, Updatedate) Values ('P1', '甲', '2024-07-01 09:30:15.003')"));
    db::Query q(c, QStringLiteral("Select GYD_ID, GYD_Name, Updatedate From 设置管理处 Where GYD_DH = ?"), {QStringLiteral("P1")});
    ASSERT_TRUE(q.next());
    const QVariant id = q.value(0);
    const QVariant stamp = q.value(2);
    EXPECT_EQ(stamp.toDateTime(), QDateTime(QDate(2024, 7, 1), QTime(9, 30, 15, 3)));
    // unchanged: the stamp read (.003) matches the stored 1/300 s in the Cast form
    db::updateRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
                  {{QStringLiteral("GYD_Name"), QStringLiteral("乙"), QStringLiteral("甲")},
                   {QStringLiteral("Updatedate"), QDateTime(QDate(2024, 8, 1), QTime(10, 0, 0, 7)), stamp}});
    EXPECT_EQ(server->scalar(QStringLiteral("Select GYD_Name From 设置管理处")).toString(), QStringLiteral("乙"));
    // the plain "=" with the datetime2 value misses the stored value
    EXPECT_EQ(db::execute(c, QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where Updatedate = ?"),
                          {QStringLiteral("丙"), QDateTime(QDate(2024, 8, 1), QTime(10, 0, 0, 7))}),
              0);
    // someone else saved meanwhile
    server->exec(QStringLiteral("Update 设置管理处 Set GYD_Name = '丁'"));
    try {
        db::updateRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
                      {{QStringLiteral("GYD_Name"), QStringLiteral("戊"), QStringLiteral("乙")}});
        FAIL() << "a concurrent change was overwritten";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.number(), db::DbError::RowChanged);
    }
    EXPECT_EQ(server->scalar(QStringLiteral("Select GYD_Name From 设置管理处")).toString(), QStringLiteral("丁"));
}

TEST_P(ServerDatabase, AnInsertGivesItsOwnIdentityThroughItsDeclaredTableVariable)
{
    server->exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH) Values ('P0')"));
    const QVariant id = db::insertRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"),
                                      {{QStringLiteral("GYD_DH"), QStringLiteral("P9")}, {QStringLiteral("GYD_Name"), QStringLiteral("新项目𠮷")}});
    EXPECT_EQ(id, server->scalar(QStringLiteral("Select GYD_ID From 设置管理处 Where GYD_DH = 'P9'")));
    EXPECT_EQ(server->scalar(QStringLiteral("Select GYD_Name From 设置管理处 Where GYD_DH = 'P9'")).toString(), QStringLiteral("新项目𠮷"));
    // what the server refuses: a table variable never declared, Output without Into on a table with a trigger
    for (const char *wrong : {"Declare @ids Table (ID bigint); Insert Into 设置管理处 (GYD_DH) Output Inserted.GYD_ID Into @ids "
                              "Values (?); Select ID From @idz",
                              "Insert Into 设置管理处 (GYD_DH) Output Inserted.GYD_ID Values (?)"}) {
        try {
            db::Query(c, QString::fromUtf8(wrong), {QStringLiteral("P8")});
            ADD_FAILURE() << "taken: " << wrong;
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.number() == 1087 || e.number() == 334) << e.number() << " " << e.description().toStdString();
        }
    }
}

TEST_P(ServerDatabase, ResultsComeWithTheServersColumnTypes)
{
    server->exec(QStringLiteral("Insert Into 运营_项目分类设置 (分类编号, 分类名称, 流水号) Values ('001', '住宅', 1)"));
    server->exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 合同金额, 利润结余, 建筑面积, 合同开始日期) "
                                "Values ('P1', 2.675, 1.00005, 12.34567, '2024-01-02')"));
    server->exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, 银行账号) Values ('P1', 'Muñoz 𠮷')"));
    db::Query q(c, QStringLiteral("Select 分类编号, 分类名称, 流水号 From 运营_项目分类设置"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("001       ")) << "char(10) comes back padded";
    EXPECT_EQ(q.text(1), QStringLiteral("住宅"));
    EXPECT_EQ(q.value(2).toInt(), 1);
    // a padded code still equals the trimmed one in a Where
    EXPECT_EQ(db::scalar(c, QStringLiteral("Select count(1) From 运营_项目分类设置 Where 分类编号 = ?"), {QStringLiteral("001")}).toInt(), 1);
    db::Query m(c, QStringLiteral("Select 合同金额, 利润结余, 建筑面积, 合同开始日期 From 运营_项目信息表"));
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.value(0).toDouble(), 2.68);   // decimal(18, 2)
    EXPECT_EQ(m.value(1).toDouble(), 1.0001); // money: four places, half away from zero
    EXPECT_EQ(m.value(2).toDouble(), 12.3457);
    EXPECT_EQ(m.value(3).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    // a varchar column keeps what code page 936 has
    EXPECT_EQ(db::scalar(c, QStringLiteral("Select 银行账号 From 设置管理处")).toString(), QStringLiteral("Mu?oz ?"));
}

TEST_P(ServerDatabase, StatementsGoInOneRoundTripWithinTheParameterLimit)
{
    QVariantList ids;
    for (int i = 0; i < db::kMaxBoundValues; ++i)
        ids << i;
    EXPECT_EQ(db::scalar(c, QStringLiteral("Select count(1) From 运营_区域设置 Where ID In (") + db::placeholders(int(ids.size())) + QStringLiteral(")"), ids)
                  .toInt(),
              0);
    db::execute(c, QStringLiteral("Update 运营_区域设置 Set 备注 = ? Where ID = ?"), {QStringLiteral("x"), 1});
    for (const tds::Request &r : ep.requests())
        EXPECT_TRUE(r.kind != tds::Request::Rpc || r.rpc == QStringLiteral("sp_executesql")) << r.rpc.toStdString();
    const QList<tds::Request> st = ep.statements();
    ASSERT_EQ(st.size(), 2);
    EXPECT_LE(st.first().params.size(), 2100);
    expectNoFaults();
    ids << 0;
    EXPECT_THROW(db::scalar(c, QStringLiteral("Select count(1) From 运营_区域设置 Where ID In (") + db::placeholders(int(ids.size())) + QStringLiteral(")"), ids),
                 db::DbError);
    EXPECT_EQ(ep.statements().size(), 2) << "a statement over the limit was sent";
}

TEST_P(ServerDatabase, AStatementBlockedByAnotherConnectionsLockTimesOut)
{
    server->exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称) Values ('001', '华东')"));
    db::execute(c, QStringLiteral("Set Lock_Timeout 200"));
    // another operator's transaction has written and holds its lock
    db::Connection other;
    other.open(ep.connectionString());
    {
        db::Transaction holding(other);
        EXPECT_EQ(db::execute(other, QStringLiteral("Update 运营_区域设置 Set 区域名称 = ? Where 区域编号 = ?"), {QStringLiteral("华北"), QStringLiteral("001")}),
                  1);
        try {
            db::Transaction t(c);
            db::scalar(c, QStringLiteral("Select Max(流水号) From 运营_区域设置 With (UpdLock, HoldLock)"));
            FAIL() << "the locked read went through";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.number(), 1222) << e.description().toStdString();
        }
        try {
            db::execute(c, QStringLiteral("Update 运营_区域设置 Set 区域名称 = ? Where 区域编号 = ?"), {QStringLiteral("华南"), QStringLiteral("001")});
            FAIL() << "the blocked write went through";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.number(), 1222) << e.description().toStdString();
        }
        holding.commit();
    }
    // released: the write goes through
    EXPECT_EQ(db::execute(c, QStringLiteral("Update 运营_区域设置 Set 区域名称 = ? Where 区域编号 = ?"), {QStringLiteral("华南"), QStringLiteral("001")}), 1);
    EXPECT_EQ(server->scalar(QStringLiteral("Select 区域名称 From 运营_区域设置")).toString(), QStringLiteral("华南"));
}

INSTANTIATE_TEST_SUITE_P(Counts, ServerDatabase, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? std::string("NoCountServer") : std::string("CountingServer"); });

} // namespace
