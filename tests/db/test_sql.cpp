#include "TestDb.h"

#include "db/Schema.h"

#include <gtest/gtest.h>

using namespace db;
using testing_support::TestDb;

TEST(Sql, QuotesAndCjkRoundTripAsBoundValues)
{
    TestDb t;
    const QStringList values{QStringLiteral("O'Brien"), QStringLiteral("青岚湾'); Delete From 员工档案; --"),
                             QStringLiteral("张三 "), QString()};
    int id = 0;
    for (const QString &v : values) {
        ++id;
        t.exec(QStringLiteral("Insert Into 员工档案 (工号, 姓名) Values (?, ?)"), {QString::number(id), v.isNull() ? QVariant() : QVariant(v)});
    }
    for (int i = 0; i < values.size(); ++i) {
        Query q(QStringLiteral("Select * From 员工档案 Where 工号 =?"), {QString::number(i + 1)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(QStringLiteral("姓名")), values.at(i));
        EXPECT_EQ(q.isNull(QStringLiteral("姓名")), values.at(i).isNull());
    }
    // a quote in a searched value finds that value and nothing else
    Query q(QStringLiteral("Select * From 员工档案 Where 姓名 = ?"), {QStringLiteral("O'Brien")});
    EXPECT_EQ(q.size(), 1);
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select Count(*) From 员工档案")).toInt(), 4);
}

TEST(Sql, NonNumericTextInNumericColumnIsRefused)
{
    TestDb t;
    EXPECT_NO_THROW(t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 建筑面积) Values (?, ?)"),
                           {QStringLiteral("G1"), QStringLiteral("12.5000")}));
    EXPECT_DOUBLE_EQ(scalar(MainConnection(), QStringLiteral("Select 建筑面积 From 运营_项目信息表")).toDouble(), 12.5);
    try {
        t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 建筑面积) Values (?, ?)"),
               {QStringLiteral("G1"), QStringLiteral("abc")});
        FAIL() << "a text in a REAL column was accepted";
    } catch (const DbError &e) {
        EXPECT_NE(e.number(), 0);
        EXPECT_FALSE(e.description().isEmpty());
    }
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select Count(*) From 运营_项目信息表")).toInt(), 1);
}

TEST(Sql, InsertRowReturnsTheNewIdentity)
{
    TestDb t;
    const QVariant a = insertRow(MainConnection(), QStringLiteral("运营_区域设置"), QStringLiteral("ID"),
                                 {{QStringLiteral("区域编号"), QStringLiteral("001")}, {QStringLiteral("区域名称"), QStringLiteral("东区")}});
    const QVariant b = insertRow(MainConnection(), QStringLiteral("运营_区域设置"), QStringLiteral("ID"),
                                 {{QStringLiteral("区域编号"), QStringLiteral("002")}, {QStringLiteral("区域名称"), QVariant()}});
    EXPECT_GT(b.toLongLong(), a.toLongLong());
    Query q(QStringLiteral("Select * From 运营_区域设置 Where ID = ?"), {b});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("区域编号")), QStringLiteral("002"));
    EXPECT_TRUE(q.isNull(QStringLiteral("区域名称")));
}

TEST(Sql, OptimisticUpdateRefusedAfterConcurrentChange)
{
    TestDb t;
    const QVariant id = insertRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"),
                                  {{QStringLiteral("GYD_DH"), QStringLiteral("G1")}, {QStringLiteral("GYD_Name"), QStringLiteral("旧名")},
                                   {QStringLiteral("GYD_tel"), QVariant()}});
    // a second user, on a connection of their own, changes the row after we read it
    Connection other;
    other.open(t.connectionString());
    execute(other, QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where GYD_ID = ?"), {QStringLiteral("别人改的"), id});

    try {
        updateRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
                  {{QStringLiteral("GYD_Name"), QStringLiteral("我的"), QStringLiteral("旧名")}});
        FAIL() << "the update overwrote a concurrent change";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), DbError::RowChanged);
    }
    EXPECT_EQ(scalar(other, QStringLiteral("Select GYD_Name From 设置管理处")).toString(), QStringLiteral("别人改的"));

    // with the current values (NULL original included) the update goes through
    updateRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
              {{QStringLiteral("GYD_Name"), QStringLiteral("我的"), QStringLiteral("别人改的")},
               {QStringLiteral("GYD_tel"), QStringLiteral("0755-1234"), QVariant()}});
    EXPECT_EQ(scalar(other, QStringLiteral("Select GYD_Name || GYD_tel From 设置管理处")).toString(), QStringLiteral("我的0755-1234"));

    // a row deleted by someone else is not written either
    execute(other, QStringLiteral("Delete From 设置管理处"));
    EXPECT_THROW(updateRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
                           {{QStringLiteral("GYD_Name"), QStringLiteral("x"), QStringLiteral("我的")}}),
                 DbError);
}

TEST(Sql, PlaceholdersAndStatementCount)
{
    EXPECT_EQ(placeholders(3), QStringLiteral("?, ?, ?"));
    EXPECT_EQ(placeholders(0), QStringLiteral("Null"));
    TestDb t;
    t.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH) Values ('A'), ('B'), ('C')"));
    resetStatementStats();
    Query q(QStringLiteral("Select * From 设置管理处 Where GYD_DH In (") + placeholders(2) + QStringLiteral(")"),
            {QStringLiteral("A"), QStringLiteral("C")});
    EXPECT_EQ(q.size(), 2);
    Query none(QStringLiteral("Select * From 设置管理处 Where GYD_DH In (") + placeholders(0) + QStringLiteral(")"));
    EXPECT_EQ(none.size(), 0);
    EXPECT_EQ(statementStats().statements, 2u);
}

TEST(Sql, ErrorsCarryNumberAndDescription)
{
    TestDb t;
    try {
        Query q(QStringLiteral("Select * From 没有这张表"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_NE(e.number(), 0);
        EXPECT_TRUE(e.description().contains(QStringLiteral("没有这张表"))) << e.description().toStdString();
    }
    Query q(QStringLiteral("Select * From 设置管理处"));
    EXPECT_FALSE(q.next());
    EXPECT_THROW(q.value(QStringLiteral("GYD_DH")), DbError);
}

TEST(Sql, OnlyAnEmptyVariantBindsNull)
{
    TestDb t;
    t.exec(QStringLiteral("Insert Into 专项审核权限表 (类型, 部门代号, 岗位代号) Values (?, ?, ?)"),
           {QStringLiteral("运营管理"), QString(), QVariant()});
    Query q(QStringLiteral("Select * From 专项审核权限表 Where 部门代号 = ? And 岗位代号 Is Null"), {QString()});
    ASSERT_EQ(q.size(), 1);
    q.next();
    EXPECT_FALSE(q.isNull(QStringLiteral("部门代号")));
}
