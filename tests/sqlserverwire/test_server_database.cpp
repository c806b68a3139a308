// The client against the endpoint executing every statement on a copy of schema.sql's tables:
// counts as the server reports them (none under NOCOUNT, triggers' first), char(n) padded,
// datetime in 1/300 s, table variables that must be declared, another connection's lock.
#include "TdsDatabase.h"
#include "TdsEndpoint.h"
#include "WireFixture.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "editors/ChargeItemSetStore.h"
#include "editors/CodeTableStore.h"
#include "editors/ProjectEditorStore.h"
#include "login/LoginState.h"
#include "operations/OperationsEntryStore.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

// Each test runs twice, once with the server's NOCOUNT off and once with it on, named by the
// generator at the suite's instantiation.
class ServerDatabase : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // One tds::Database is shared. The endpoint runs the client's statements on it, and the
        // tests read and write it directly through server->exec and server->scalar, bypassing the
        // endpoint.
        server = std::make_shared<tds::Database>();
        ASSERT_TRUE(server->isValid()) << server->error().toStdString();
        // The parameter decides whether the server suppresses counts, so every write test must get
        // its own count either way.
        server->setNoCount(GetParam());
        server->setLongestWait(3000);
        ep.setDatabase(server);
        tds::Rules rules = tds::Rules::all();
        rules.datetimeTrap = false; // the database itself holds datetime values in 1/300 s
        // The type rules take the database's own column types, so bindings are checked against the
        // real schema.
        rules.columnTypes = server->columnTypes();
        ep.setRules(rules);
        // The endpoint starts only after its database and rules are in place.
        ASSERT_TRUE(ep.start()) << ep.error().toStdString();
        // The login state is cleared of anything an earlier test left there, then given an
        // employee number.
        login::loginState().clear();
        login::loginState().EmployeeNo = QStringLiteral("E001");
        c.open(ep.connectionString());
        // Clearing after the log-in leaves only this test's statements in ep.statements(), which
        // expectNoFaults and the failure dump rely on.
        ep.clearRequests();
    }
    void TearDown() override
    {
        // On failure each recorded statement is printed, cut to 400 characters, with its bound
        // values cut to 40, to show what the client sent.
        if (HasFailure()) // what was sent and what it answered to
            for (const tds::Request &r : ep.statements()) {
                std::cerr << r.statement.left(400).toStdString() << "\n";
                for (const tds::Param &p : r.values())
                    std::cerr << "    " << p.declared.toStdString() << (p.isNull ? " NULL" : " = " + p.text.left(40).toStdString()) << "\n";
            }
        // The client closes before the endpoint stops.
        c.close();
        ep.stop();
    }

    // Fails once for each statement that broke one of the endpoint's rules, naming the statement
    // and its faults.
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
    // Ten rows are written straight into the database. arg pads i to three digits with zeros,
    // giving codes 001 to 010, and the serial numbers run from 1 to 10.
    for (int i = 1; i <= 10; ++i)
        server->exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称, 流水号) Values (?, ?, ?)"),
                     {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("区域%1").arg(i), i});
    // ten rows, none, one: each statement's own count (a trigger's count comes first on the wire)
    EXPECT_EQ(db::execute(c, QStringLiteral("Update 运营_区域设置 Set 备注 = ? Where 流水号 <= ?"), {QStringLiteral("改"), 10}), 10);
    // No code 999 exists, so the count is 0, not an error.
    EXPECT_EQ(db::execute(c, QStringLiteral("Update 运营_区域设置 Set 备注 = ? Where 区域编号 = ?"), {QStringLiteral("改"), QStringLiteral("999")}), 0);
    // Deleting 010 leaves nine rows, and the first update marked all of them 改.
    EXPECT_EQ(db::execute(c, QStringLiteral("Delete From 运营_区域设置 Where 区域编号 = ?"), {QStringLiteral("010")}), 1);
    EXPECT_EQ(server->scalar(QStringLiteral("Select count(*) From 运营_区域设置 Where 备注 = '改'")).toInt(), 9);
    expectNoFaults();
}

TEST_P(ServerDatabase, AGeneratedCodeIsAddedOnceInItsTransaction)
{
    // a runaway loop stops here instead of filling the table
    server->exec(QStringLiteral("Create Trigger runaway Before Insert On 运营_区域设置 When (Select count(*) From 运营_区域设置) >= 20 "
                                "Begin Select Raise(Abort, 'runaway'); End"));
    // With 005 as the largest code, the generated code must be 006 and the table ends with two
    // rows.
    server->exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称, 流水号) Values ('005', '华东', 5)"));
    // The store below gets no connection of its own, so the main connection is opened on this
    // endpoint first.
    db::ConnectionString() = ep.connectionString();
    ASSERT_TRUE(db::OpenMainConnection());
    editors::CodeTableStore store(editors::codeTableDefinition(editors::CodeTableKind::Region));
    const editors::GeneratedCode g = store.addGenerated(QStringLiteral("华南"), db::null(db::Type::Text));
    EXPECT_EQ(g.code, QStringLiteral("006"));
    EXPECT_EQ(server->scalar(QStringLiteral("Select count(*) From 运营_区域设置")).toInt(), 2);
    EXPECT_EQ(server->scalar(QStringLiteral("Select 区域名称 From 运营_区域设置 Where 区域编号 = '006'")).toString(), QStringLiteral("华南"));
    // a typed code already there is refused, not added again
    EXPECT_FALSE(store.addTyped(QStringLiteral("006"), QStringLiteral("重复"), db::null(db::Type::Text)));
    // The refused add leaves the count at two.
    EXPECT_EQ(server->scalar(QStringLiteral("Select count(*) From 运营_区域设置")).toInt(), 2);
    // The main connection closes here, before TearDown stops the endpoint.
    db::MainConnection().close();
}

TEST_P(ServerDatabase, AnOptimisticUpdateOfARowChangedMeanwhileIsRefused)
{
    // The stored stamp .003 is one of datetime's 1/300 s steps, so it reads back as 3 ms.
    server->exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, Updatedate) Values ('P1', '甲', '2024-07-01 09:30:15.003')"));
    db::Query q(c, QStringLiteral("Select GYD_ID, GYD_Name, Updatedate From 设置管理处 Where GYD_DH = ?"), {QStringLiteral("P1")});
    ASSERT_TRUE(q.next());
    const QVariant id = q.value(0);
    // Each updateRow field lists the column, the new value and the value as read. The values as
    // read form the check that detects someone else's change.
    const QVariant stamp = q.value(2);
    EXPECT_EQ(stamp.toDateTime(), QDateTime(QDate(2024, 7, 1), QTime(9, 30, 15, 3)));
    // unchanged: the stamp read (.003) matches the stored 1/300 s in the Cast form
    db::updateRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
                  {{QStringLiteral("GYD_Name"), QStringLiteral("乙"), QStringLiteral("甲")},
                   {QStringLiteral("Updatedate"), QDateTime(QDate(2024, 8, 1), QTime(10, 0, 0, 7)), stamp}});
    // The new stamp 10:00:00.007 is held as 2/300 s, about 6.67 ms. The plain = below compares it
    // with the datetime2 value .0070000 and finds no row.
    EXPECT_EQ(server->scalar(QStringLiteral("Select GYD_Name From 设置管理处")).toString(), QStringLiteral("乙"));
    // the plain "=" with the datetime2 value misses the stored value
    EXPECT_EQ(db::execute(c, QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where Updatedate = ?"),
                          {QStringLiteral("丙"), QDateTime(QDate(2024, 8, 1), QTime(10, 0, 0, 7))}),
              0);
    // someone else saved meanwhile
    server->exec(QStringLiteral("Update 设置管理处 Set GYD_Name = '丁'"));
    // The stored name is now 丁, not the 乙 this client last wrote, so the check on the old value
    // fails and updateRow throws RowChanged.
    try {
        db::updateRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
                      {{QStringLiteral("GYD_Name"), QStringLiteral("戊"), QStringLiteral("乙")}});
        FAIL() << "a concurrent change was overwritten";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.number(), db::DbError::RowChanged);
    }
    // The other writer's value stays.
    EXPECT_EQ(server->scalar(QStringLiteral("Select GYD_Name From 设置管理处")).toString(), QStringLiteral("丁"));
}

TEST_P(ServerDatabase, AnInsertGivesItsOwnIdentityThroughItsDeclaredTableVariable)
{
    // With a row already present, the identity returned has to be the new row's own, not just the
    // table's first.
    server->exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH) Values ('P0')"));
    // The name includes a character beyond the BMP, which must be stored whole.
    const QVariant id = db::insertRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"),
                                      {{QStringLiteral("GYD_DH"), QStringLiteral("P9")}, {QStringLiteral("GYD_Name"), QStringLiteral("新项目𠮷")}});
    EXPECT_EQ(id, server->scalar(QStringLiteral("Select GYD_ID From 设置管理处 Where GYD_DH = 'P9'")));
    EXPECT_EQ(server->scalar(QStringLiteral("Select GYD_Name From 设置管理处 Where GYD_DH = 'P9'")).toString(), QStringLiteral("新项目𠮷"));
    // what the server refuses: a table variable never declared, Output without Into on a table with a trigger
    for (const char *wrong : {"Declare @ids Table (ID bigint); Insert Into 设置管理处 (GYD_DH) Output Inserted.GYD_ID Into @ids "
                              "Values (?); Select ID From @idz",
                              "Insert Into 设置管理处 (GYD_DH) Output Inserted.GYD_ID Values (?)"}) {
        // Each wrong form must throw. @idz was never declared (1087), and Output without Into hits
        // the trigger on 设置管理处 (334).
        try {
            // Constructing the query runs it, so the throw comes from here.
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
    // The varchar 银行账号 gets a Latin letter and a character beyond the BMP, and code page 936 holds
    // neither. Each becomes one ?, and so does 𠮷 despite its two UTF-16 units.
    server->exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, 银行账号) Values ('P1', 'Muñoz 𠮷')"));
    db::Query q(c, QStringLiteral("Select 分类编号, 分类名称, 流水号 From 运营_项目分类设置"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("001       ")) << "char(10) comes back padded";
    EXPECT_EQ(q.text(1), QStringLiteral("住宅"));
    EXPECT_EQ(q.value(2).toInt(), 1);
    // a padded code still equals the trimmed one in a Where
    EXPECT_EQ(db::scalar(c, QStringLiteral("Select count(1) From 运营_项目分类设置 Where 分类编号 = ?"), {QStringLiteral("001")}).toInt(), 1);
    // Each of the three numbers loses digits to its column's scale and rounds up: 2.675 to 2.68,
    // 1.00005 to 1.0001, and 12.34567 to 12.3457.
    db::Query m(c, QStringLiteral("Select 合同金额, 利润结余, 建筑面积, 合同开始日期 From 运营_项目信息表"));
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.value(0).toDouble(), 2.68);   // decimal(18, 2)
    EXPECT_EQ(m.value(1).toDouble(), 1.0001); // money: four places, half away from zero
    EXPECT_EQ(m.value(2).toDouble(), 12.3457);
    // A date column reads back as a QDateTime at midnight.
    EXPECT_EQ(m.value(3).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    // a varchar column keeps what code page 936 has
    EXPECT_EQ(db::scalar(c, QStringLiteral("Select 银行账号 From 设置管理处")).toString(), QStringLiteral("Mu?oz ?"));
}

TEST_P(ServerDatabase, StatementsGoInOneRoundTripWithinTheParameterLimit)
{
    // The In list holds exactly kMaxBoundValues values, the most one statement may carry.
    QVariantList ids;
    for (int i = 0; i < db::kMaxBoundValues; ++i)
        ids << i;
    EXPECT_EQ(db::scalar(c, QStringLiteral("Select count(1) From 运营_区域设置 Where ID In (") + db::placeholders(int(ids.size())) + QStringLiteral(")"), ids)
                  .toInt(),
              0);
    db::execute(c, QStringLiteral("Update 运营_区域设置 Set 备注 = ? Where ID = ?"), {QStringLiteral("x"), 1});
    // Every RPC must be sp_executesql, with no separate prepare and execute calls, so each
    // statement costs one round trip.
    for (const tds::Request &r : ep.requests())
        EXPECT_TRUE(r.kind != tds::Request::Rpc || r.rpc == QStringLiteral("sp_executesql")) << r.rpc.toStdString();
    const QList<tds::Request> st = ep.statements();
    ASSERT_EQ(st.size(), 2);
    // The first statement, counting its values and the call's own parameters, must stay within the
    // server's 2,100.
    EXPECT_LE(st.first().params.size(), 2100);
    expectNoFaults();
    // One value over the limit makes db::scalar throw before anything is sent, so the statement
    // count stays at two.
    ids << 0;
    EXPECT_THROW(db::scalar(c, QStringLiteral("Select count(1) From 运营_区域设置 Where ID In (") + db::placeholders(int(ids.size())) + QStringLiteral(")"), ids),
                 db::DbError);
    EXPECT_EQ(ep.statements().size(), 2) << "a statement over the limit was sent";
}

TEST_P(ServerDatabase, AStatementBlockedByAnotherConnectionsLockTimesOut)
{
    server->exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称) Values ('001', '华东')"));
    // With Lock_Timeout 200, c gives up with error 1222 after 200 ms on a held lock instead of
    // waiting.
    db::execute(c, QStringLiteral("Set Lock_Timeout 200"));
    // another operator's transaction has written and holds its lock
    db::Connection other;
    other.open(ep.connectionString());
    {
        // The other connection's transaction keeps its write lock on row 001 until it commits.
        db::Transaction holding(other);
        EXPECT_EQ(db::execute(other, QStringLiteral("Update 运营_区域设置 Set 区域名称 = ? Where 区域编号 = ?"), {QStringLiteral("华北"), QStringLiteral("001")}),
                  1);
        try {
            db::Transaction t(c);
            // The UpdLock, HoldLock read needs a lock that conflicts with the other transaction's
            // write.
            db::scalar(c, QStringLiteral("Select Max(流水号) From 运营_区域设置 With (UpdLock, HoldLock)"));
            FAIL() << "the locked read went through";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.number(), 1222) << e.description().toStdString();
        }
        try {
            // The write to the same row, made outside any transaction of c, is blocked as well.
            db::execute(c, QStringLiteral("Update 运营_区域设置 Set 区域名称 = ? Where 区域编号 = ?"), {QStringLiteral("华南"), QStringLiteral("001")});
            FAIL() << "the blocked write went through";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.number(), 1222) << e.description().toStdString();
        }
        // Committing releases the lock, so c's next write goes through.
        holding.commit();
    }
    // released: the write goes through
    EXPECT_EQ(db::execute(c, QStringLiteral("Update 运营_区域设置 Set 区域名称 = ? Where 区域编号 = ?"), {QStringLiteral("华南"), QStringLiteral("001")}), 1);
    EXPECT_EQ(server->scalar(QStringLiteral("Select 区域名称 From 运营_区域设置")).toString(), QStringLiteral("华南"));
}

// Texts that must be stored as typed in nvarchar columns (short enough for every one of them).
const QList<wire::NamedText> &storedTexts()
{
    static const QList<wire::NamedText> t = {{"ascii", QStringLiteral("Joe's Cafe 12")},
                                             {"chinese", QStringLiteral("紫荆国际中心物业费")},
                                             {"latin", QStringLiteral("Muñoz José")},
                                             {"rare cjk", QStringLiteral("𠮷野家")},
                                             {"emoji", QStringLiteral("好评😀")}};
    return t;
}

TEST_P(ServerDatabase, CodeTablesStoreWhatWasTypedAndRefuseAStaleChange)
{
    // Every code table kind runs the same cycle for each text: add with a generated code, find,
    // change, try a stale change, remove.
    for (editors::CodeTableKind kind : editors::codeTableKinds()) {
        const editors::CodeTableDefinition &def = editors::codeTableDefinition(kind);
        // This store works on the test's own connection c.
        editors::CodeTableStore store(def, &c);
        for (const wire::NamedText &t : storedTexts()) {
            const std::string what = def.table.toStdString() + " " + t.name;
            // The text serves as both the name and the remark.
            const editors::GeneratedCode g = store.addGenerated(t.text, t.text);
            std::optional<editors::CodeTableRow> row = store.find(g.code);
            ASSERT_TRUE(row) << what;
            EXPECT_EQ(row->name, t.text) << what;
            EXPECT_EQ(row->remark.toString(), t.text) << what;
            // The change from the row as just read succeeds, and after it that row no longer
            // matches what is stored.
            store.change(*row, t.text + QStringLiteral("改"), t.text + QStringLiteral("注"));
            EXPECT_EQ(server->scalar(QStringLiteral("Select ") + def.nameColumn + QStringLiteral(" From ") + def.table + QStringLiteral(" Where ID = ?"),
                                     {row->id})
                          .toString(),
                      t.text + QStringLiteral("改"))
                << what;
            // the row as first read is stale now: refused, the stored name stays
            EXPECT_THROW(store.change(*row, QStringLiteral("旧"), QString()), db::DbError) << what;
            // After removal the generated code is not found.
            store.remove(*row);
            EXPECT_FALSE(store.find(g.code)) << what;
        }
    }
    expectNoFaults();
}

TEST_P(ServerDatabase, ChargeItemSetsKeepTheirMembers)
{
    db::ConnectionString() = ep.connectionString();
    ASSERT_TRUE(db::OpenMainConnection());
    editors::ChargeItemSetStore store;
    // Each set has its own table, named 运营_ plus the set name plus 集合.
    for (const QString &set : editors::ChargeItemSetStore::setNames()) {
        const QString table = QStringLiteral("运营_") + set + QStringLiteral("集合");
        ASSERT_TRUE(store.addMember(set, QStringLiteral("01"), QStringLiteral("物业费𠮷")));
        // A second add of the same member returns false and leaves a single row.
        EXPECT_FALSE(store.addMember(set, QStringLiteral("01"), QStringLiteral("物业费𠮷"))) << "a member added twice";
        EXPECT_EQ(server->scalar(QStringLiteral("Select count(*) From ") + table).toInt(), 1) << set.toStdString();
        EXPECT_EQ(server->scalar(QStringLiteral("Select XM From ") + table).toString(), QStringLiteral("物业费𠮷"));
        // Removing the member leaves the set's table empty.
        store.removeMember(set, QStringLiteral("01"));
        EXPECT_EQ(server->scalar(QStringLiteral("Select count(*) From ") + table).toInt(), 0) << set.toStdString();
    }
    db::MainConnection().close();
}

TEST_P(ServerDatabase, TheProjectEditorStoresReadsBackAndRefusesAStaleSave)
{
    namespace ps = editors::projectstore;
    namespace pv = editors::projectvalues;
    db::ConnectionString() = ep.connectionString();
    ASSERT_TRUE(db::OpenMainConnection());
    // The 3 ms of now is one of datetime's 1/300 s steps.
    const QDateTime now(QDate(2024, 8, 5), QTime(14, 3, 7, 3));
    for (const wire::NamedText &t : storedTexts()) {
        editors::ProjectForm f;
        // field[0] holds the project code P9 looked up below, and field[1] the name checked
        // against GYD_Name.
        f.field[0] = QStringLiteral("P9");
        f.field[1] = t.text;
        f.field[2] = t.text;
        f.field[3] = t.text;
        f.field[6] = QStringLiteral("D01 部门");
        f.projectType = 1;
        f.status = QStringLiteral("在管");
        // insertProject returns the new row's identity.
        const QVariant id = ps::insertProject(pv::saveValues(f, true, now, QStringLiteral("E001")));
        EXPECT_EQ(id, server->scalar(QStringLiteral("Select GYD_ID From 设置管理处 Where GYD_DH = 'P9'"))) << t.name;
        // The row as first read is kept as the base for both updates below.
        const editors::ProjectRow original = ps::project(id);
        ASSERT_FALSE(original.isEmpty()) << t.name;
        EXPECT_EQ(original.text(QStringLiteral("GYD_Name")), t.text) << t.name;
        f.field[1] = t.text + QStringLiteral("2");
        // The first save from original succeeds and changes the stored name, which makes original
        // stale for the next save.
        ps::updateProject(id, pv::saveValues(f, false, now.addSecs(60), QStringLiteral("E001")), original);
        EXPECT_EQ(server->scalar(QStringLiteral("Select GYD_Name From 设置管理处 Where GYD_ID = ?"), {id}).toString(), t.text + QStringLiteral("2"))
            << t.name;
        // saved again from the row as first read: someone (this save) changed it since
        f.field[1] = QStringLiteral("旧");
        EXPECT_THROW(ps::updateProject(id, pv::saveValues(f, false, now.addSecs(120), QStringLiteral("E001")), original), db::DbError) << t.name;
        // The first delete removes one row, and a second delete of the same id removes none.
        EXPECT_EQ(ps::deleteProject(id), 1) << t.name;
        EXPECT_EQ(ps::deleteProject(id), 0) << t.name;
    }
    expectNoFaults();
    db::MainConnection().close();
}

TEST_P(ServerDatabase, TheOperationsEntrySavesAContractAndFindsItAgain)
{
    db::ConnectionString() = ep.connectionString();
    ASSERT_TRUE(db::OpenMainConnection());
    server->exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 运营状态) Values ('P9', '紫荆', '在管')"));
    operations::OperationsEntryStore store;
    // Builds a value for each saved column. The manager, amount, start date, updatedate and large
    // contract name get test values, and every other column gets NULL.
    const auto fields = [](const QString &manager, double amount) {
        db::FieldValues f;
        for (const QString &col : operations::OperationsEntryStore::savedColumns()) {
            if (col == QStringLiteral("项目经理"))
                f.append({col, manager});
            else if (col == QStringLiteral("合同金额"))
                f.append({col, amount});
            else if (col == QStringLiteral("合同开始日期"))
                f.append({col, QDate(2024, 1, 1)});
            else if (col == QStringLiteral("updatedate"))
                f.append({col, QDateTime(QDate(2024, 8, 6), QTime(7, 8, 9, 997))});
            else if (col == QStringLiteral("大合同名称"))
                f.append({col, QStringLiteral("一期𠮷")});
            else
                f.append({col, QVariant()});
        }
        return f;
    };
    // An id of 0 with no loaded contract saves a new one, and the id returned must be the stored
    // row's.
    const qint64 id = store.saveContract(QStringLiteral("P9"), QStringLiteral("紫荆"), 0, fields(QStringLiteral("孙"), 60000.5), QStringLiteral("在管"),
                                         std::nullopt, QStringLiteral("在管"));
    EXPECT_EQ(id, server->scalar(QStringLiteral("Select ID From 运营_项目信息表")).toLongLong());
    // The contract as loaded is the base that the next two saves check against.
    const auto loaded = store.contract(QStringLiteral("P9"), id);
    ASSERT_TRUE(loaded);
    // the stored datetime (.997 kept as 1/300 s) and the decimal amount are found again
    EXPECT_EQ(store.saveContract(QStringLiteral("P9"), QStringLiteral("紫荆"), id, fields(QStringLiteral("周"), 70000.25), QStringLiteral("停管"), loaded,
                                QStringLiteral("在管")),
              id);
    // The update changes the contract's manager and amount and also the project's 运营状态 in 设置管理处.
    EXPECT_EQ(server->scalar(QStringLiteral("Select 项目经理 From 运营_项目信息表")).toString(), QStringLiteral("周"));
    EXPECT_EQ(server->scalar(QStringLiteral("Select 合同金额 From 运营_项目信息表")).toDouble(), 70000.25);
    EXPECT_EQ(server->scalar(QStringLiteral("Select 运营状态 From 设置管理处")).toString(), QStringLiteral("停管"));
    // the same row as first loaded is stale now
    EXPECT_THROW(store.saveContract(QStringLiteral("P9"), QStringLiteral("紫荆"), id, fields(QStringLiteral("吴"), 1.0), QStringLiteral("在管"), loaded,
                                 QStringLiteral("停管")),
                 db::DbError);
    // The refused save changed neither table.
    EXPECT_EQ(server->scalar(QStringLiteral("Select 项目经理 From 运营_项目信息表")).toString(), QStringLiteral("周"));
    EXPECT_EQ(server->scalar(QStringLiteral("Select 运营状态 From 设置管理处")).toString(), QStringLiteral("停管"));
    db::MainConnection().close();
}

// The suite is named Counts, and the name generator turns the parameter into CountingServer or
// NoCountServer.
INSTANTIATE_TEST_SUITE_P(Counts, ServerDatabase, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? std::string("NoCountServer") : std::string("CountingServer"); });

} // namespace
