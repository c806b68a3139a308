/*
 * Exercises the SQL layer against the embedded database. Covered are bound values, refused text in
 * numeric columns, identities from insertRow, optimistic updateRow, placeholders and statement
 * counting, DbError contents, NULL binding, and results that match Qt's own driver. Each test
 * builds a TestDb before it uses MainConnection(), and runs statements through Query, scalar,
 * execute, insertRow and updateRow.
 */
#include "TestDb.h"

#include "db/Schema.h"
#include "db/Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace db;
using testing_support::TestDb;

TEST(Sql, QuotesAndCjkRoundTripAsBoundValues)
{
    TestDb t;
    // The values include a quote, text that would close the literal and run a Delete if it were
    // pasted into the SQL, a trailing blank, and a null QString.
    const QStringList values{QStringLiteral("O'Brien"), QStringLiteral("青岚湾'); Delete From 员工档案; --"),
                             QStringLiteral("张三 "), QString()};
    int id = 0;
    for (const QString &v : values) {
        ++id;
        // A null QString is turned into QVariant() here, because only an empty QVariant binds NULL
        // (see OnlyAnEmptyVariantBindsNull).
        t.exec(QStringLiteral("Insert Into 员工档案 (工号, 姓名) Values (?, ?)"), {QString::number(id), v.isNull() ? QVariant() : QVariant(v)});
    }
    for (int i = 0; i < values.size(); ++i) {
        Query q(QStringLiteral("Select * From 员工档案 Where 工号 =?"), {QString::number(i + 1)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(QStringLiteral("姓名")), values.at(i));
        // Stored NULL must read back as NULL, and every other value, including the one with a
        // trailing blank, must read back unchanged.
        EXPECT_EQ(q.isNull(QStringLiteral("姓名")), values.at(i).isNull());
    }
    // a quote in a searched value finds that value and nothing else
    Query q(QStringLiteral("Select * From 员工档案 Where 姓名 = ?"), {QStringLiteral("O'Brien")});
    EXPECT_EQ(q.size(), 1);
    // A count of 4 shows that the Delete text was stored as a name and never run.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select Count(*) From 员工档案")).toInt(), 4);
}

TEST(Sql, NonNumericTextInNumericColumnIsRefused)
{
    TestDb t;
    EXPECT_NO_THROW(t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 建筑面积) Values (?, ?)"),
                           {QStringLiteral("G1"), QStringLiteral("12.5000")}));
    // The text "12.5000" is accepted for the REAL column and stored as the number 12.5.
    EXPECT_DOUBLE_EQ(scalar(MainConnection(), QStringLiteral("Select 建筑面积 From 运营_项目信息表")).toDouble(), 12.5);
    try {
        t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 建筑面积) Values (?, ?)"),
               {QStringLiteral("G1"), QStringLiteral("abc")});
        // Reached only when exec did not throw.
        FAIL() << "a text in a REAL column was accepted";
    } catch (const DbError &e) {
        EXPECT_NE(e.number(), 0);
        EXPECT_FALSE(e.description().isEmpty());
    }
    // Still one row: the refused insert left nothing behind.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select Count(*) From 运营_项目信息表")).toInt(), 1);
}

TEST(Sql, InsertRowReturnsTheNewIdentity)
{
    TestDb t;
    // insertRow takes the table, the name of its identity column and column/value pairs, and
    // returns the new identity. The second row's empty QVariant is stored as NULL.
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
    // Each updateRow entry is {column, new value, value when read}. The update is written only if
    // the row still holds every "when read" value.
    const QVariant id = insertRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"),
                                  {{QStringLiteral("GYD_DH"), QStringLiteral("G1")}, {QStringLiteral("GYD_Name"), QStringLiteral("旧名")},
                                   {QStringLiteral("GYD_tel"), QVariant()}});
    // a second user, on a connection of their own, changes the row after we read it
    Connection other;
    // A separate Connection on the same database stands in for a second user.
    other.open(t.connectionString());
    execute(other, QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where GYD_ID = ?"), {QStringLiteral("别人改的"), id});

    try {
        updateRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
                  {{QStringLiteral("GYD_Name"), QStringLiteral("我的"), QStringLiteral("旧名")}});
        FAIL() << "the update overwrote a concurrent change";
    } catch (const DbError &e) {
        // RowChanged is the number that marks a concurrent change, as opposed to any other
        // database error.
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
    // Once the row is deleted, no original can match it, and updateRow throws.
    EXPECT_THROW(updateRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), id,
                           {{QStringLiteral("GYD_Name"), QStringLiteral("x"), QStringLiteral("我的")}}),
                 DbError);
}

TEST(Sql, PlaceholdersAndStatementCount)
{
    // placeholders(0) gives "Null", so "In (Null)" is still valid SQL and matches no row.
    EXPECT_EQ(placeholders(3), QStringLiteral("?, ?, ?"));
    EXPECT_EQ(placeholders(0), QStringLiteral("Null"));
    TestDb t;
    t.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH) Values ('A'), ('B'), ('C')"));
    // Counting starts here, so the setup insert is left out. Two Queries give exactly 2
    // statements, which also shows that a Query runs once.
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
        // Query runs when it is constructed, so the error comes from the constructor, and its
        // description names the missing table.
        Query q(QStringLiteral("Select * From 没有这张表"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_NE(e.number(), 0);
        EXPECT_TRUE(e.description().contains(QStringLiteral("没有这张表"))) << e.description().toStdString();
    }
    Query q(QStringLiteral("Select * From 设置管理处"));
    EXPECT_FALSE(q.next());
    // With no current row, value() throws instead of returning an empty QVariant.
    EXPECT_THROW(q.value(QStringLiteral("GYD_DH")), DbError);
}

TEST(Sql, OnlyAnEmptyVariantBindsNull)
{
    TestDb t;
    // A null QString binds as empty text, not NULL. The row is therefore found by 部门代号 = '', and
    // only 岗位代号 is NULL.
    t.exec(QStringLiteral("Insert Into 专项审核权限表 (类型, 部门代号, 岗位代号) Values (?, ?, ?)"),
           {QStringLiteral("运营管理"), QString(), QVariant()});
    Query q(QStringLiteral("Select * From 专项审核权限表 Where 部门代号 = ? And 岗位代号 Is Null"), {QString()});
    ASSERT_EQ(q.size(), 1);
    q.next();
    EXPECT_FALSE(q.isNull(QStringLiteral("部门代号")));
}

// A result of the embedded database has the names, values and value types Qt's own driver gives for
// the same statement and values (NULLs of every column type, numbers, texts, dates, blobs, an empty
// result), whatever the number of bound values.
TEST(Sql, ResultsAreThoseOfQtsDriver)
{
    TestDb t;
    t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 建筑面积, 合同开始日期) Values (?, ?, ?, ?)"),
           {QStringLiteral("G1"), QStringLiteral("一号 \"引号\""), 12.5, QStringLiteral("2024-01-31")});
    t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号) Values (?)"), {QStringLiteral("g2")});
    QVariantList many;
    QString marks;
    // 300 extra values plus "G2" give 301 bound values in the third case.
    for (int i = 0; i < 300; ++i) {
        many << QStringLiteral("X%1").arg(i);
        marks += QStringLiteral(", ?");
    }
    struct Case {
        QString sql;
        QVariantList params;
    };
    // The cases are the whole table, literal and bound values of every kind with a typed NULL, 301
    // parameters, and an empty result.
    const QList<Case> cases{
        {QStringLiteral("Select * From 运营_项目信息表 Order By 管理处代号"), {}},
        {QStringLiteral("Select 管理处代号 As \"a b\", 1 As i, 2.5 As d, Null As n, X'4142' As b, ? As p1, ? As p2, ? As p3, "
                        "? As p4, ? As p5, ? As p6, ? As p7 From 运营_项目信息表 Where 管理处代号 = ?"),
         {qlonglong(7), 1.25, true, QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)),
          QByteArray("xy"), db::null(Type::Number), QStringLiteral("G1")}},
        {QStringLiteral("Select 管理处名称, 建筑面积 From 运营_项目信息表 Where 管理处代号 In (?") + marks + QStringLiteral(")"),
         QVariantList{QStringLiteral("G2")} + many},
        {QStringLiteral("Select 管理处代号 From 运营_项目信息表 Where 1 = 0"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const Query ours(MainConnection(), c.sql, c.params);
        QSqlQuery qt(MainConnection().database());
        // nativeSql gives the statement text that Qt's driver runs for this connection, so both
        // sides execute the same SQL.
        ASSERT_TRUE(qt.prepare(MainConnection().nativeSql(c.sql)));
        for (int i = 0; i < c.params.size(); ++i) {
            QVariant v = c.params.at(i);
            // Qt's query gets dates as "yyyy-MM-dd" text, date-times as "yyyy-MM-dd HH:mm:ss" text
            // and bools as 1 or 0. Results are compared against the values in these forms.
            if (v.typeId() == QMetaType::QDate)
                v = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            else if (v.typeId() == QMetaType::QDateTime)
                v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (v.typeId() == QMetaType::Bool)
                v = v.toBool() ? 1 : 0;
            qt.bindValue(i, v);
        }
        ASSERT_TRUE(qt.exec()) << qt.lastError().text().toStdString();
        const QSqlRecord rec = qt.record();
        ASSERT_EQ(ours.columnCount(), rec.count());
        for (int i = 0; i < rec.count(); ++i)
            EXPECT_EQ(ours.columnName(i), rec.fieldName(i));
        int r = 0;
        while (qt.next()) {
            // Row by row, type, nullness and value must all match, and ours must not run out of
            // rows first.
            ASSERT_LT(r, ours.size());
            const QVariantList &row = ours.rows().at(r++);
            for (int i = 0; i < rec.count(); ++i) {
                SCOPED_TRACE(rec.fieldName(i).toStdString());
                EXPECT_EQ(row.at(i).typeId(), qt.value(i).typeId());
                EXPECT_EQ(row.at(i).isNull(), qt.value(i).isNull());
                EXPECT_EQ(row.at(i), qt.value(i));
            }
        }
        // Equal row counts, so ours has no extra rows after Qt's run out.
        EXPECT_EQ(r, ours.size());
    }
}
