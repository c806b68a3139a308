// The endpoint sees the faults: the way statements were bound before (a plain QSqlQuery through
// Qt's ODBC plugin, an untyped NULL, Output Inserted without Into) runs into every refusal, and
// each refusal stays silent for the sound form of the same statement.
#include "TdsEndpoint.h"
#include "WireFixture.h"

#include "db/Connection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

class OldBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ep.start());
        tds::Rules rules = tds::Rules::all();
        rules.columnTypes = {{"设置管理处.结帐差额基数", "float"},   {"设置管理处.终止日期", "datetime"},
                             {"设置管理处.updatedate", "datetime"},    {"设置管理处.管理处基本情况", "ntext"},
                             {"运营_项目信息表.利润结余", "float"},    {"运营_项目信息表.合同开始日期", "date"},
                             {"运营_项目信息表.updatedate", "datetime"}};
        rules.triggerTables = {"设置管理处"};
        ep.setRules(rules);
        ep.setHandler([](const tds::Request &r) {
            if (r.statement.contains(QLatin1String("Select"), Qt::CaseInsensitive) ||
                r.statement.contains(QLatin1String("Output"), Qt::CaseInsensitive))
                return tds::Answer::rowset({{"ID", tds::BigInt}}, {{77}});
            return tds::Answer::count(1);
        });
        c.open(ep.connectionString());
        ep.clearRequests();
    }

    // Runs one statement the old way; the error number the server gave (0: none) and rows touched.
    QPair<QString, int> run(const QString &sql, const QVariantList &values)
    {
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            return {QStringLiteral("prepare"), -1};
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            return {q.lastError().nativeErrorCode().isEmpty() ? QStringLiteral("?") : q.lastError().nativeErrorCode(), -1};
        return {QString(), q.numRowsAffected()};
    }

    tds::Request last() const
    {
        const QList<tds::Request> st = ep.statements();
        return st.isEmpty() ? tds::Request() : st.last();
    }

    tds::Endpoint ep;
    db::Connection c;
};

} // namespace

TEST_F(OldBinding, TextsGoAsVarcharAndLoseWhatCodePage936Lacks)
{
    // with the refusal off the value is seen as the server would keep it
    tds::Rules quiet = tds::Rules::all();
    quiet.codePage = false;
    ep.setRules(quiet);
    run(QStringLiteral("Update 员工档案 Set 姓名 = ? Where 工号 = ?"), {QStringLiteral("Muñoz"), QStringLiteral("001")});
    const tds::Request r = last();
    ASSERT_EQ(r.values().size(), 2);
    EXPECT_EQ(r.values().at(0).declared, QStringLiteral("varchar(6)"));
    EXPECT_NE(r.values().at(0).value.toString(), QStringLiteral("Muñoz")); // "Muñ": the rest is cut
    ASSERT_EQ(r.faults.size(), 1);
    EXPECT_TRUE(r.faults.at(0).startsWith(QLatin1String("code page"))) << r.faults.at(0).toStdString();
    // Chinese and the pinyin letters (é) fit the code page: declared narrow, but not lost
    run(QStringLiteral("Update 员工档案 Set 姓名 = ? Where 工号 = ?"), {QStringLiteral("紫荆José"), QStringLiteral("001")});
    EXPECT_TRUE(last().faults.isEmpty());
    EXPECT_EQ(last().values().at(0).value.toString(), QStringLiteral("紫荆José"));

    ep.setRules(tds::Rules::all());
    for (const QString &t : {QStringLiteral("Muñoz"), QStringLiteral("𠮷野家"), QStringLiteral("好评😀")})
        EXPECT_EQ(run(QStringLiteral("Update 员工档案 Set 姓名 = ? Where 工号 = ?"), {t, QStringLiteral("001")}).first,
                  QStringLiteral("50000"))
            << t.toStdString();
}

TEST_F(OldBinding, AnUntypedNullIsVarbinaryAndRefusedByFloatAndDateColumns)
{
    EXPECT_EQ(run(QStringLiteral("Update 设置管理处 Set 结帐差额基数 = ? Where GYD_ID = ?"), {QVariant(), 5}).first,
              QStringLiteral("206"));
    EXPECT_EQ(last().values().at(0).declared, QStringLiteral("varbinary(1)"));
    EXPECT_EQ(run(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 合同开始日期, 利润结余) Values (?, ?, ?)"),
                  {QStringLiteral("A1"), QVariant(), 1.5})
                  .first,
              QStringLiteral("206"));
    // a NULL that carries its type passes
    EXPECT_EQ(run(QStringLiteral("Update 设置管理处 Set 结帐差额基数 = ? Where GYD_ID = ?"),
                  {QVariant(QMetaType::fromType<double>()), 5})
                  .first,
              QString());
    EXPECT_EQ(last().values().at(0).declared, QStringLiteral("float"));
    EXPECT_TRUE(last().faults.isEmpty());
}

TEST_F(OldBinding, OutputInsertedWithoutIntoIsRefusedOnATableWithATrigger)
{
    const QString old = QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name) Output Inserted.GYD_ID Values (?, ?)");
    EXPECT_EQ(run(old, {QStringLiteral("P9"), QStringLiteral("新项目")}).first, QStringLiteral("334"));
    const QString sound = QStringLiteral("Set NoCount On; Declare @ids Table (ID bigint); "
                                         "Insert Into 设置管理处 (GYD_DH, GYD_Name) Output Inserted.GYD_ID Into @ids Values (?, ?); "
                                         "Select ID From @ids");
    EXPECT_EQ(run(sound, {QStringLiteral("P9"), QStringLiteral("新项目")}).first, QString());
    EXPECT_TRUE(last().faults.isEmpty()) << last().faults.join(QLatin1Char('\n')).toStdString();
    // a table without a trigger takes the short form
    EXPECT_EQ(run(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号) Output Inserted.ID Values (?)"), {QStringLiteral("P9")}).first,
              QString());
}

TEST_F(OldBinding, MoreThan2100ParametersCountingThePreparedCallsOwn)
{
    auto insert = [&](int n) {
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < n; ++i) {
            marks << QStringLiteral("?");
            values << i;
        }
        return run(QStringLiteral("Select ID From t Where ID In (%1)").arg(marks.join(QLatin1Char(','))), values).first;
    };
    EXPECT_EQ(insert(2097), QString());       // 2,097 + @handle, @params, @stmt = 2,100
    EXPECT_EQ(last().params.size(), 2100);
    EXPECT_EQ(insert(2098), QStringLiteral("8003"));
    EXPECT_EQ(insert(2100), QStringLiteral("8003")); // passes a check that counts only the statement's values
}

TEST_F(OldBinding, ADatetimeOriginalBoundAsDatetime2MatchesNoRow)
{
    struct Case {
        int ms;
        bool matches;
    };
    // (.000 matches whether or not the plugin sends milliseconds; the others never do)
    const QList<Case> cases = {{0, true}, {3, false}, {7, false}, {103, false}, {997, false}};
    for (const Case &k : cases) {
        const QDateTime original(QDate(2024, 5, 6), QTime(10, 11, 12, k.ms));
        tds::Rules rules = tds::Rules::all();
        rules.columnTypes = {{"设置管理处.updatedate", "datetime"}};
        rules.storedDatetimes = {original};
        ep.setRules(rules);
        const auto res = run(QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where GYD_ID = ? And Updatedate = ?"),
                             {QStringLiteral("x"), 5, original});
        EXPECT_EQ(res.first, QString()) << k.ms;
        EXPECT_EQ(res.second, k.matches ? 1 : 0) << k.ms;
        EXPECT_TRUE(last().values().at(2).declared.startsWith(QLatin1String("datetime2"))) << last().values().at(2).declared.toStdString();
        EXPECT_EQ(last().faults.isEmpty(), k.matches) << k.ms;
    }
    // compared in the column's own type the same original matches
    const auto res = run(QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where GYD_ID = ? And Updatedate = Cast(? As datetime)"),
                         {QStringLiteral("x"), 5, QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12, 3))});
    EXPECT_EQ(res.second, 1);
}

TEST_F(OldBinding, EqualityOnAnNtextColumnNeedsACast)
{
    EXPECT_EQ(run(QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where 管理处基本情况 = ?"), {QStringLiteral("x"), QStringLiteral("y")}).first,
              QStringLiteral("402"));
    EXPECT_EQ(run(QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where Cast(管理处基本情况 As nvarchar(max)) = ?"),
                  {QStringLiteral("x"), QStringLiteral("y")})
                  .first,
              QString());
}
