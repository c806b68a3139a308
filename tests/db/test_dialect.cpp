/*
 * Checks the T-SQL to SQLite rewriting in two ways. First as text: N prefixes on string literals
 * are dropped and Left calls become tsql_left, but only outside quotes. Then by running T-SQL
 * constructs on the embedded database: Len, Convert with style 112, Left, Right Join, Between, In
 * with a sub-query and Is Null. Each running test creates its TestDb first, then inserts rows with
 * TestDb::exec and reads them back through Query and scalar on MainConnection().
 */
#include "TestDb.h"

#include "db/Dialect.h"

#include <gtest/gtest.h>

using namespace db;
using testing_support::TestDb;

TEST(Dialect, RewritesOnlyOutsideLiterals)
{
    // Both N and n prefixes go. The doubled quote in 'a''b' survives, so the scanner has to read
    // '' as an escaped quote and not as the end of the literal.
    EXPECT_EQ(tsqlToSqlite(QStringLiteral("WHERE (类型 = N'运营管理') AND x = n'a''b'")),
              QStringLiteral("WHERE (类型 = '运营管理') AND x = 'a''b'"));
    // Left is matched without regard to case and also with a blank before the parenthesis. The
    // 'Left(x)' literal is left alone, and N'N' only loses its prefix, not its content.
    EXPECT_EQ(tsqlToSqlite(QStringLiteral("And Left(ZJ_CNY,4) = 'Left(x)' And LEFT (a, 2) = N'N'")),
              QStringLiteral("And tsql_left(ZJ_CNY,4) = 'Left(x)' And tsql_left (a, 2) = 'N'"));
    // a join named left and a column ending in N stay as they are
    EXPECT_EQ(tsqlToSqlite(QStringLiteral("From a left joIn (Select b) t Where GYD_DHN='x'")),
              QStringLiteral("From a left joIn (Select b) t Where GYD_DHN='x'"));
}

// Every T-SQL construct the windows use runs on the embedded database.
TEST(Dialect, TsqlConstructsRunOnSqlite)
{
    TestDb t;
    t.exec(QStringLiteral("Insert Into 运营_项目分类设置 (分类编号, 分类名称) Values ('10','a'), ('2','b'), ('1 ','c'), ('1','d')"));
    // Len gives 2, 1, 1, 1 for '10', '2', '1 ', '1', so '10' sorts last and the three
    // one-character codes are ordered among themselves by code.
    Query q(QStringLiteral("Select * " " From 运营_项目分类设置 " " Order By Len(分类编号), 分类编号"));
    QStringList codes;
    while (q.next())
        codes << db::serverTextKey(q.text(QStringLiteral("分类编号")));
    // Len ignores trailing blanks as T-SQL does; "1" and "1 " are equal codes, in either order
    EXPECT_EQ(codes, (QStringList{"1", "1", "2", "10"}));

    // Style 112 is yyyymmdd, and Char(6) keeps its first six characters: '20240305' becomes
    // '202403'.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select Convert(Char(6), '2024-03-05 10:11:12', 112)")).toString(),
              QStringLiteral("202403"));
    // A bound QDate takes the same conversion path, and Char(8) keeps the whole yyyymmdd.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select Convert(Char(8), ?, 112)"), {QDate(2023, 12, 31)}).toString(),
              QStringLiteral("20231231"));
    // A Null input gives Null back, not an empty string.
    EXPECT_TRUE(scalar(MainConnection(), QStringLiteral("Select Convert(Char(6), Null, 112)")).isNull());
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select Left('202401',4)")).toString(), QStringLiteral("2024"));
    // Left counts characters, not bytes, so the first two Chinese characters come back whole.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select Left('管理处代号',2)")).toString(), QStringLiteral("管理"));
    // Three characters and two trailing blanks give 3.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select LEN(N'青岚湾  ')")).toInt(), 3);
    // An N'' literal inside a Where runs once it is rewritten. The table is empty, so the result
    // is null.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("SELECT ID From 专项审核权限表 WHERE (类型 = N'运营管理')")).isNull(), true);

    // Right Join, Distinct with Len, Between on month keys, sub-query In, Is Null
    t.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name) Values ('G1','一'), ('G10','十')"));
    // Only G1 gets a project row, so the Right Join must still produce G10 with null project
    // columns.
    t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处分类) Values ('G1','01 住宅')"));
    Query rj(QStringLiteral("Select 运营_项目信息表.*, 设置管理处.GYD_Name , 设置管理处.GYD_DH From 运营_项目信息表"
                            " Right Join 设置管理处 On 管理处代号 = GYD_DH Where GYD_DH In (?, ?) Order By LEN(GYD_DH), GYD_DH "),
             {QStringLiteral("G1"), QStringLiteral("G10")});
    ASSERT_EQ(rj.size(), 2);
    rj.next();
    // The lower-case "gyd_name" finds the GYD_Name column.
    EXPECT_EQ(rj.text(QStringLiteral("gyd_name")), QStringLiteral("一"));
    rj.next();
    // Ordered by length, G1 comes first and G10 second. G10 has no project row, so its category is
    // NULL.
    EXPECT_TRUE(rj.isNull(QStringLiteral("管理处分类")));

    t.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX) Values ('C1','202312',10,'01'), ('C1','202401',5.5,'01')"));
    t.exec(QStringLiteral("Insert Into 运营_物业费集合 (DH) Values ('01')"));
    const QVariant sum = scalar(MainConnection(),
                                QStringLiteral("Select SUM(ZJ_JE) As 未收物业费 From WYZJ Where 合同编号 in (?) And ZJ_CNY Between ? And ?"
                                               " And ZJ_LX In (Select DH From 运营_物业费集合) And ZJ_SKRQ Is Null "),
                                {QStringLiteral("C1"), QStringLiteral("202312"), QStringLiteral("202401")});
    // Both lines fall in 202312..202401, have type '01' listed in 运营_物业费集合 and have no ZJ_SKRQ, so
    // the sum is 10 + 5.5 = 15.5.
    EXPECT_DOUBLE_EQ(sum.toDouble(), 15.5);
    // Left(ZJ_CNY,4) gives '2023' and '2024'. Only the 202312 line is <= '2023', so the sum is 10.
    EXPECT_DOUBLE_EQ(scalar(MainConnection(), QStringLiteral("Select SUM(ZJ_JE) From WYZJ Where Left(ZJ_CNY,4) <= ?"),
                            {QStringLiteral("2023")}).toDouble(), 10);
}
