// What the database layer decides, in one place, about values for SQL Server: the optimistic
// comparison of originals, typed NULLs, exact number texts. The statements are checked as texts
// here and run on the embedded database; test_sqlserver_wire runs them through FreeTDS.
#include "TestDb.h"

#include "db/Sql.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using namespace db;
using testing_support::TestDb;

namespace {
// Scoped switch for refusing untyped NULLs. The constructor turns refusal on and the destructor
// turns it off, so it ends when the enclosing block is left, even after a DbError thrown inside it
// is caught there.
struct RefuseUntypedNulls {
    RefuseUntypedNulls() { setRefuseUntypedNulls(true); }
    ~RefuseUntypedNulls() { setRefuseUntypedNulls(false); }
};
} // namespace

// Each FieldChange holds a column, its new value and the value originally read. The statement sets
// every new value, then matches the key and each original in a form that suits that column's kind.
TEST(ServerBinding, EachOriginalIsComparedInAFormValidForItsColumn)
{
    // The stamp carries milliseconds; the expected text casts both the column and the bound
    // original to datetime, so both sides are compared at the same precision.
    const QDateTime stamp(QDate(2024, 8, 5), QTime(9, 3, 0, 103));
    const QList<FieldChange> changes{
        {QStringLiteral("GYD_Name"), QStringLiteral("新"), QStringLiteral("旧")},
        {QStringLiteral("Updatedate"), QDateTime(QDate(2024, 8, 6), QTime(10, 0)), stamp},
        {QStringLiteral("结帐差额基数"), 2.5, 1200.1},
        {QStringLiteral("商用物业"), 1, 0},
        {QStringLiteral("开始日期"), QDate(2024, 8, 6), QDate(2024, 8, 5)},
        {QStringLiteral("GYD_tel"), QStringLiteral("1"), null(Type::Text)},
    };
    const Statement server = updateRowStatement(Backend::SqlServer, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"),
                                                qlonglong(7), changes);
    EXPECT_EQ(server.sql,
              QStringLiteral("Update 设置管理处 Set GYD_Name = ?, Updatedate = ?, 结帐差额基数 = ?, 商用物业 = ?, 开始日期 = ?, "
                             "GYD_tel = ? Where GYD_ID = ? And Cast(GYD_Name As nvarchar(max)) = ? And "
                             "Cast(Updatedate As datetime) = Cast(? As datetime) And 结帐差额基数 = ? And 商用物业 = ? "
                             "And 开始日期 = ? And GYD_tel Is Null"));
    // Six new values come first, then the key at index 6, then the five non-NULL originals at
    // indexes 7 to 11; the NULL original of GYD_tel becomes "Is Null" and adds no parameter.
    ASSERT_EQ(server.params.size(), 12);
    EXPECT_EQ(server.params[6], QVariant(qlonglong(7)));
    EXPECT_EQ(server.params[7], QVariant(QStringLiteral("旧")));
    EXPECT_EQ(server.params[8], QVariant(stamp));
    // the number goes as its exact digits, which the server converts to the column's own type
    EXPECT_EQ(server.params[9], QVariant(QStringLiteral("1200.1")));
    EXPECT_EQ(server.params[10], QVariant(0));
    EXPECT_EQ(server.params[11], QVariant(QDate(2024, 8, 5)));

    // the embedded database compares as it always did
    const Statement embedded = updateRowStatement(Backend::Sqlite, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"),
                                                  qlonglong(7), changes);
    EXPECT_TRUE(embedded.sql.endsWith(QStringLiteral(" And GYD_Name = ? And Updatedate = ? And 结帐差额基数 = ? And 商用物业 = ? "
                                                     "And 开始日期 = ? And GYD_tel Is Null")))
        << embedded.sql.toStdString();
    // On the embedded database the columns are compared directly and the original number stays a
    // double.
    EXPECT_EQ(embedded.params[9], QVariant(1200.1));
}

// Each expected text has no exponent: 1e20 is written out in full, -0.0 becomes "0", and the last
// literal has more digits than a double keeps, so its text is the shorter one that reads back as
// that double.
TEST(ServerBinding, ExactNumberTextsReadBackAsTheSameDouble)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {{12.34, "12.34"},         {0.1, "0.1"},          {1200.0, "1200"},      {-0.0, "0"},
                 {1e-5, "0.00001"},        {-42.5, "-42.5"},      {1e20, "100000000000000000000"},
                 {123456789.1234, "123456789.1234"}, {922337203685477.5807, "922337203685477.6"}};
    for (const auto &c : cases)
        EXPECT_EQ(exactNumberText(c.value), QString::fromLatin1(c.text)) << c.value;
    // no exponent (a decimal or money conversion refuses one) and always the same double again
    QRandomGenerator rng(20);
    // The fixed seed makes every run check the same 20000 values.
    for (int i = 0; i < 20000; ++i) {
        // generateDouble is in [0, 1), so the factor is in [-0.5, 0.5); bounded(-6, 16) excludes
        // 16, so the scale runs from 1e-6 to 1e15. For example, 0.75 with exponent 3 gives 250.
        const double v = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-6, 16));
        const QString s = exactNumberText(v);
        EXPECT_FALSE(s.contains(QLatin1Char('e'), Qt::CaseInsensitive)) << s.toStdString();
        // The text must parse back to exactly the same double, not merely a close one.
        EXPECT_EQ(s.toDouble(), v) << s.toStdString();
    }
}

// Nulls made with null(Type::...) are stored and read back as NULL; while refusal is on, a bare
// QVariant() parameter makes execute throw a DbError that names its position.
TEST(ServerBinding, TypedNullsAreStoredAsNullAndUntypedOnesCanBeRefused)
{
    TestDb t;
    insertRow(MainConnection(), QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"),
              {{QStringLiteral("GYD_DH"), QStringLiteral("N1")},
               {QStringLiteral("GYD_tel"), null(Type::Text)},
               {QStringLiteral("终止日期"), null(Type::Date)},
               {QStringLiteral("结帐差额基数"), null(Type::Number)},
               {QStringLiteral("接口调用"), null(Type::Integer)},
               {QStringLiteral("Updatedate"), null(Type::DateTime)}});
    Query q(QStringLiteral("Select * From 设置管理处 Where GYD_DH = ?"), {QStringLiteral("N1")});
    ASSERT_TRUE(q.next());
    for (const char *column : {"GYD_tel", "终止日期", "结帐差额基数", "接口调用", "Updatedate"})
        EXPECT_TRUE(q.isNull(QString::fromUtf8(column))) << column;

    // a NULL read back is bound as NULL again, not as an empty text
    execute(QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where GYD_DH = ?"), {q.value(QStringLiteral("GYD_tel")), QStringLiteral("N1")});
    // The table holds only this row, so a count of 1 shows that the NULL read from GYD_tel was
    // bound as NULL into GYD_Name.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select Count(*) From 设置管理处 Where GYD_Name Is Null")).toInt(), 1);

    {
        RefuseUntypedNulls refuse;
        try {
            execute(QStringLiteral("Update 设置管理处 Set 终止日期 = ?, GYD_Name = ? Where GYD_DH = ?"),
                    {null(Type::Date), QVariant(), QStringLiteral("N1")});
            FAIL() << "an untyped NULL was sent";
        } catch (const DbError &e) {
            // Positions count from 1: the bare QVariant() is the second parameter.
            EXPECT_TRUE(e.description().contains(QStringLiteral("第 2 个参数"))) << e.description().toStdString();
        }
        // typed ones and empty texts pass
        EXPECT_EQ(execute(QStringLiteral("Update 设置管理处 Set 终止日期 = ?, GYD_Name = ? Where GYD_DH = ?"),
                          {null(Type::Date), QString(), QStringLiteral("N1")}),
                  1);
    }
    // An empty QString is stored as an empty text. Both checks are needed because a NULL would
    // also convert to an empty string.
    EXPECT_EQ(scalar(MainConnection(), QStringLiteral("Select GYD_Name From 设置管理处")).toString(), QString());
    EXPECT_FALSE(scalar(MainConnection(), QStringLiteral("Select GYD_Name From 设置管理处")).isNull());
}

TEST(ServerBinding, AnUnchangedRowSavesAgainAndAConcurrentChangeOfItsStampIsRefused)
{
    // The audit stamp stays in the optimistic check: a save that only rewrote the stamp is a
    // change made meanwhile. Saving twice from what was read must go through both times.
    TestDb t;
    // insertRow returns the new row's key, which every later read and update uses.
    const QVariant id = insertRow(MainConnection(), QStringLiteral("运营_项目信息表"), QStringLiteral("ID"),
                                  {{QStringLiteral("管理处代号"), QStringLiteral("G1")},
                                   {QStringLiteral("合同金额"), 1234.56},
                                   {QStringLiteral("updatedate"), QDateTime(QDate(2024, 8, 5), QTime(9, 0, 0))}});
    // Returns the stored amount and stamp, which serve as the originals of the next save.
    auto read = [&] {
        Query q(QStringLiteral("Select * From 运营_项目信息表 Where ID = ?"), {id});
        EXPECT_TRUE(q.next());
        return QPair<QVariant, QVariant>{q.value(QStringLiteral("合同金额")), q.value(QStringLiteral("updatedate"))};
    };
    // Each save uses the values just read as originals. Save 1 writes 1235.56 with the stamp 9:01,
    // and save 2 writes 1236.56 with 9:02, so the stamp written by save 1 must match on save 2.
    for (int save = 1; save <= 2; ++save) {
        const auto seen = read();
        EXPECT_NO_THROW(updateRow(MainConnection(), QStringLiteral("运营_项目信息表"), QStringLiteral("ID"), id,
                                  {{QStringLiteral("合同金额"), 1234.56 + save, seen.first},
                                   {QStringLiteral("updatedate"), QDateTime(QDate(2024, 8, 5), QTime(9, save, 0)), seen.second}}))
            << "save " << save;
    }
    const auto seen = read();
    // A second connection rewrites only the stamp, between this read and the following update.
    Connection other;
    other.open(t.connectionString());
    execute(other, QStringLiteral("Update 运营_项目信息表 Set updatedate = ? Where ID = ?"),
            {QDateTime(QDate(2024, 8, 5), QTime(11, 0, 0)), id});
    try {
        updateRow(MainConnection(), QStringLiteral("运营_项目信息表"), QStringLiteral("ID"), id,
                  {{QStringLiteral("合同金额"), 1.0, seen.first}, {QStringLiteral("updatedate"), QDateTime::currentDateTime(), seen.second}});
        FAIL() << "a change made meanwhile was overwritten";
    } catch (const DbError &e) {
        // The stamp original no longer equals the stored stamp, so no row matches and the error
        // carries RowChanged.
        EXPECT_EQ(e.number(), DbError::RowChanged);
    }
    // Read through the other connection: the amount is still 1236.56 from the second save, so the
    // refused update changed nothing.
    EXPECT_DOUBLE_EQ(scalar(other, QStringLiteral("Select 合同金额 From 运营_项目信息表")).toDouble(), 1236.56);
}
