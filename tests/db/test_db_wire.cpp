// The database layer's SQL Server path on the wire: the real stack (Qt's ODBC plugin for the
// connection, the ODBC API for statements, unixODBC, FreeTDS at TDS 7.4) against the TDS test
// endpoint, which records what each parameter is declared as and refuses as SQL Server does.
#include "TdsEndpoint.h"

#include "db/Connection.h"
#include "db/Sql.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

// Repeats unit while a whole copy still fits, then pads with 'x'; sizes are UTF-16 units. For "😀文"
// (3 units) and length 20000, that is 6666 copies (19998 units) plus "xx".
QString makeText(const QString &unit, int length)
{
    QString s;
    while (s.size() + unit.size() <= length)
        s += unit;
    while (s.size() < length)
        s += QLatin1Char('x');
    return s;
}

// SetUp starts the endpoint, installs the rules and opens c. Each test then runs statements
// through the db layer and inspects the requests the endpoint recorded.
class DbWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ep.start()) << ep.error().toStdString();
        // Column types let the endpoint check each declared parameter against the column it meets.
        // Listing the trigger table makes it refuse Output without Into on that table.
        tds::Rules rules = tds::Rules::all();
        rules.columnTypes = {{"设置管理处.结帐差额基数", "float"},       {"设置管理处.终止日期", "datetime"},
                             {"设置管理处.开始日期", "datetime"},         {"设置管理处.updatedate", "datetime"},
                             {"设置管理处.管理处基本情况", "ntext"},      {"设置管理处.接口调用", "int"},
                             {"运营_项目信息表.利润结余", "float"},       {"运营_项目信息表.合同金额", "money"},
                             {"运营_项目信息表.合同开始日期", "date"},    {"运营_项目信息表.updatedate", "datetime"}};
        rules.triggerTables = {"设置管理处"};
        ep.setRules(rules);
        // Requests are routed to the virtual answer(), which reads rowsTouched; a test can also
        // swap in its own handler.
        ep.setHandler([this](const tds::Request &r) { return answer(r); });
        c.open(ep.connectionString());
        // Cleared after the open, so a test sees only its own requests and not the session set-up.
        ep.clearRequests();
    }

    // The identity read after an insert gets a count, then one row with ID 77. Other Selects get
    // one row. Anything else reports rowsTouched rows changed.
    virtual tds::Answer answer(const tds::Request &r)
    {
        if (r.statement.contains(QLatin1String("Select ID From @ids")))
            return tds::Answer::count(1).then(tds::Answer::rowset({{"ID", tds::BigInt}}, {{qlonglong(77)}}));
        if (r.statement.startsWith(QLatin1String("Select")))
            return tds::Answer::rowset({{"n", tds::Int}}, {{1}});
        return tds::Answer::written(rowsTouched);
    }

    tds::Request last() const
    {
        const QList<tds::Request> st = ep.statements();
        // Returns an empty Request when nothing was sent, so tests read its fields instead of
        // indexing an empty list.
        return st.isEmpty() ? tds::Request() : st.last();
    }

    // every parameter of every statement: never varbinary, no refusal
    void expectNoFaults() const
    {
        for (const tds::Request &r : ep.statements()) {
            EXPECT_TRUE(r.faults.isEmpty()) << r.statement.toStdString() << ": " << r.faults.join(QLatin1Char('\n')).toStdString();
            for (const tds::Param &p : r.values())
                EXPECT_FALSE(p.declared.startsWith(QLatin1String("varbinary")))
                    << r.statement.toStdString() << " " << p.name.toStdString();
        }
    }

    tds::Endpoint ep;
    Connection c;
    // 1 lets updates count as done; setting it to 0 makes the server report that no row matched.
    int rowsTouched = 1;
};

} // namespace

TEST_F(DbWire, TheLayerLeavesTheDriversOwnCallsAlone)
{
    // The ODBC API is resolved locally: were the driver manager's names global, FreeTDS's own
    // SQLGetTypeInfo at Qt's open would fail and the session set-up would lack sp_datatype_info.
    Connection second;
    // Opened after clearRequests, so this open's own set-up requests are in the list.
    second.open(ep.connectionString());
    bool asked = false;
    for (const tds::Request &r : ep.requests())
        asked = asked || r.statement.startsWith(QLatin1String("sp_datatype_info"));
    EXPECT_TRUE(asked);
    execute(second, QStringLiteral("Update t Set a = ? Where b = ?"), {QStringLiteral("ñ"), 1});
    EXPECT_EQ(last().values().at(0).declared, QStringLiteral("nvarchar(4000)"));
}

TEST_F(DbWire, TextsAreDeclaredUnicodeAndArriveUnchanged)
{
    const struct {
        const char *name;
        QString text;
        const char *declared;
    } cases[] = {
        {"ascii", QStringLiteral("Joe's Cafe 12"), "nvarchar(4000)"},
        {"chinese", QStringLiteral("紫荆国际中心物业费"), "nvarchar(4000)"},
        {"latin", QStringLiteral("Muñoz José"), "nvarchar(4000)"},
        {"rare cjk", QStringLiteral("𠮷野家"), "nvarchar(4000)"},
        {"emoji", QStringLiteral("好评😀"), "nvarchar(4000)"},
        {"empty", QStringLiteral(""), "nvarchar(4000)"},
        {"127", makeText(QStringLiteral("ñ"), 127), "nvarchar(4000)"},
        {"255", makeText(QStringLiteral("中"), 255), "nvarchar(4000)"},
        {"256", makeText(QStringLiteral("é"), 256), "nvarchar(4000)"},
        {"4000 with 𠮷", makeText(QStringLiteral("𠮷"), 4000), "nvarchar(4000)"},
        {"4001", makeText(QStringLiteral("文"), 4001), "nvarchar(max)"},
        {"20000", makeText(QStringLiteral("😀文"), 20000), "nvarchar(max)"},
    };
    for (const auto &k : cases) {
        // execute returns the count the endpoint reports, rowsTouched, which is 1 here.
        EXPECT_EQ(execute(c, QStringLiteral("Update 员工档案 Set 姓名 = ? Where 工号 = ?"), {k.text, QStringLiteral("001")}), 1)
            << k.name;
        const tds::Request r = last();
        ASSERT_EQ(r.rpc, QStringLiteral("sp_executesql")) << k.name;
        ASSERT_EQ(r.values().size(), 2) << k.name;
        // The limit counts UTF-16 units: 2000 copies of 𠮷 make 4000 units and still fit
        // nvarchar(4000), while 4001 units go to nvarchar(max).
        EXPECT_EQ(r.values().at(0).declared, QString::fromLatin1(k.declared)) << k.name;
        EXPECT_EQ(r.values().at(0).value.toString(), k.text) << k.name;
        EXPECT_EQ(r.values().at(1).value.toString(), QStringLiteral("001")) << k.name;
    }
    // the statement text itself (names, N'' literals) is Unicode too
    Query q(c, QStringLiteral("Select n From 设置管理处 Where GYD_Name = N'𠮷野家' And GYD_DH = ?"), {QStringLiteral("ñ")});
    // Each ? is sent as a numbered @P parameter, while the N'' literal and the names reach the
    // server untouched.
    EXPECT_EQ(last().statement, QStringLiteral("Select n From 设置管理处 Where GYD_Name = N'𠮷野家' And GYD_DH = @P1"));
    EXPECT_EQ(q.size(), 1);
    expectNoFaults();
}

TEST_F(DbWire, NullsCarryTheirTypeAndNoneIsVarbinary)
{
    const struct {
        const char *column;
        QVariant value;
        const char *declared;
    } cases[] = {
        {"结帐差额基数", null(Type::Number), "float"},
        {"终止日期", null(Type::Date), "date"},
        {"updatedate", null(Type::DateTime), "datetime2"},
        {"接口调用", null(Type::Integer), "bigint"},
        {"GYD_tel", null(Type::Text), "nvarchar(4000)"},
        // an untyped NULL is a text NULL, which converts to a float or datetime column
        {"结帐差额基数", QVariant(), "nvarchar(4000)"},
        {"终止日期", QVariant(), "nvarchar(4000)"},
    };
    for (const auto &k : cases) {
        // A typed null declares its type (Number as float, Date as date, DateTime as datetime2,
        // Integer as bigint, Text as nvarchar). A plain QVariant() declares nvarchar. startsWith
        // allows a precision suffix.
        execute(c, QStringLiteral("Update 设置管理处 Set %1 = ? Where GYD_ID = ?").arg(QString::fromUtf8(k.column)),
                {k.value, qlonglong(5)});
        const tds::Param p = last().values().at(0);
        EXPECT_TRUE(p.isNull) << k.column;
        EXPECT_TRUE(p.declared.startsWith(QString::fromLatin1(k.declared))) << k.column << ": " << p.declared.toStdString();
    }
    expectNoFaults();
}

TEST_F(DbWire, ValuesGoWithTheirOwnTypes)
{
    const QDateTime stamp(QDate(2024, 5, 6), QTime(10, 11, 12, 7));
    execute(c, QStringLiteral("Insert Into 运营_项目信息表 (利润结余, 客户数量, ID2, 合同开始日期, updatedate, 商用物业) Values (?, ?, ?, ?, ?, ?)"),
            {12.5, 3, qlonglong(1) << 40, QDate(2024, 2, 29), stamp, true});
    const QList<tds::Param> v = last().values();
    ASSERT_EQ(v.size(), 6);
    EXPECT_EQ(v[0].declared, QStringLiteral("float"));
    EXPECT_EQ(v[0].value.toDouble(), 12.5);
    EXPECT_EQ(v[1].declared, QStringLiteral("int"));
    EXPECT_EQ(v[2].declared, QStringLiteral("bigint"));
    EXPECT_EQ(v[2].value.toLongLong(), qlonglong(1) << 40);
    EXPECT_EQ(v[3].declared, QStringLiteral("date"));
    EXPECT_EQ(v[3].value.toDate(), QDate(2024, 2, 29));
    EXPECT_TRUE(v[4].declared.startsWith(QLatin1String("datetime2"))) << v[4].declared.toStdString();
    EXPECT_EQ(v[4].value.toDateTime(), stamp);
    EXPECT_EQ(v[5].declared, QStringLiteral("bit"));
    expectNoFaults();
}

TEST_F(DbWire, InsertsGetTheirIdentityInAWayATriggerCannotSpoil)
{
    // The returned 77 comes from the answer to the "Select ID From @ids" step, not from the
    // insert's own count.
    const QVariant id = insertRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"),
                                  {{QStringLiteral("GYD_DH"), QStringLiteral("P9")},
                                   {QStringLiteral("GYD_Name"), QStringLiteral("新项目𠮷")},
                                   {QStringLiteral("终止日期"), null(Type::Date)}});
    EXPECT_EQ(id.toLongLong(), 77);
    const tds::Request r = last();
    EXPECT_TRUE(r.statement.contains(QLatin1String("Output Inserted.GYD_ID Into @ids"))) << r.statement.toStdString();
    // Value 1 is the second column pair, so the rare CJK name reaches the server intact.
    EXPECT_EQ(r.values().at(1).value.toString(), QStringLiteral("新项目𠮷"));
    // the refusal is live: the old form on the same table is refused (Msg 334)
    try {
        // The plain Output clause on a table listed with a trigger draws error 334 from the
        // endpoint.
        Query(c, QStringLiteral("Insert Into 设置管理处 (GYD_DH) Output Inserted.GYD_ID Values (?)"), {QStringLiteral("P9")});
        ADD_FAILURE() << "the endpoint took Output without Into on a table with a trigger";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), 334);
    }
    // Cleared so that expectNoFaults judges only the second insert.
    ep.clearRequests();
    insertRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), {{QStringLiteral("GYD_DH"), QStringLiteral("P10")}});
    expectNoFaults();
}

TEST_F(DbWire, DatetimeOriginalsMatchInTheColumnsPrecisionAndAConcurrentChangeIsRefused)
{
    // A datetime stored as .003 or .007 (1/300 s steps) reads back to the millisecond and is
    // compared as datetime: the unchanged row is found.
    for (int ms : {0, 3, 6, 7, 103, 997}) {
        // Each stamp is tried as the expected old value; the milliseconds cover the values that
        // datetime's 1/300 s steps produce.
        const QDateTime original(QDate(2024, 5, 6), QTime(10, 11, 12, ms));
        EXPECT_NO_THROW(updateRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), qlonglong(5),
                                  {{QStringLiteral("GYD_Name"), QStringLiteral("x"), QStringLiteral("y")},
                                   {QStringLiteral("updatedate"), QDateTime::currentDateTime(), original}}))
            << ms;
        const tds::Request r = last();
        // Both sides are cast to datetime, so a parameter with full millisecond precision is
        // rounded the same way as the stored column.
        EXPECT_TRUE(r.statement.contains(QLatin1String("Cast(updatedate As datetime) = Cast(@P"))) << r.statement.toStdString();
        EXPECT_TRUE(r.faults.isEmpty()) << ms << ": " << r.faults.join(QLatin1Char(' ')).toStdString();
    }
    // the same statement the old way matches nothing at .003 (the endpoint's datetime trap is live)
    execute(c, QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where GYD_ID = ? And updatedate = ?"),
            {QStringLiteral("x"), qlonglong(5), QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12, 3))});
    // Comparing the column directly with a datetime2 parameter is flagged by the endpoint.
    EXPECT_FALSE(last().faults.isEmpty());

    // someone else saved meanwhile: the server finds no row with the original stamp
    ep.clearRequests();
    // The server now reports 0 rows changed, so updateRow must throw DbError::RowChanged instead
    // of returning.
    rowsTouched = 0;
    try {
        updateRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), qlonglong(5),
                  {{QStringLiteral("updatedate"), QDateTime::currentDateTime(), QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12, 3))}});
        FAIL() << "a concurrent change was overwritten";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), DbError::RowChanged);
    }
}

TEST_F(DbWire, NumberAndLongTextOriginalsAreComparedValidly)
{
    updateRow(c, QStringLiteral("运营_项目信息表"), QStringLiteral("ID"), qlonglong(3),
              {{QStringLiteral("合同金额"), 10.0, 1234.56}, {QStringLiteral("项目地址"), QStringLiteral("新"), makeText(QStringLiteral("址"), 5000)}});
    const tds::Request r = last();
    // The numbering runs from the two new values (P1, P2) through the key (P3) to the two expected
    // old values (P4, P5).
    EXPECT_TRUE(r.statement.contains(QStringLiteral("Where ID = @P3 And 合同金额 = @P4 And Cast(项目地址 As nvarchar(max)) = @P5;")))
        << r.statement.toStdString();
    const QList<tds::Param> v = r.values();
    ASSERT_EQ(v.size(), 5);
    // the money original as its exact digits, converted by the server to money
    EXPECT_EQ(v[3].declared, QStringLiteral("nvarchar(4000)"));
    // Sent as the text "1234.56" rather than a double, so the server converts the exact digits to
    // money before comparing.
    EXPECT_EQ(v[3].value.toString(), QStringLiteral("1234.56"));
    // 5000 units exceed 4000, so the expected text is sent as nvarchar(max), and the column is
    // cast to match.
    EXPECT_EQ(v[4].declared, QStringLiteral("nvarchar(max)"));
    // an ntext column compared through a cast
    updateRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), qlonglong(5),
              {{QStringLiteral("管理处基本情况"), QStringLiteral("新"), QStringLiteral("旧的情况")}});
    expectNoFaults();
}

TEST_F(DbWire, AtMost2097ValuesOfOursWithTheProceduresOwn)
{
    auto inList = [](int n) {
        QVariantList values;
        for (int i = 0; i < n; ++i)
            values << i;
        // placeholders(n) gives n '?' marks, one per value.
        return QPair<QString, QVariantList>{QStringLiteral("Select n From t Where ID In (") + placeholders(n) + QStringLiteral(")"), values};
    };
    const auto ok = inList(kMaxBoundValues);
    Query(c, ok.first, ok.second);
    // run once, through sp_executesql and its own two: within the server's 2,100
    EXPECT_EQ(last().rpc, QStringLiteral("sp_executesql"));
    EXPECT_EQ(last().values().size(), kMaxBoundValues);
    EXPECT_LE(last().params.size(), 2100);
    expectNoFaults();
    ep.clearRequests();
    const auto over = inList(kMaxBoundValues + 1);
    // One value over kMaxBoundValues throws before anything is sent, as the empty statement list
    // confirms.
    EXPECT_THROW(Query(c, over.first, over.second), DbError);
    EXPECT_TRUE(ep.statements().isEmpty()) << "a statement over the limit was sent";
}

TEST_F(DbWire, OneTransactionMechanismOnTheSameConnection)
{
    {
        // Transaction brackets the statements on c. commit() ends it, and leaving the scope
        // without a commit rolls it back.
        Transaction tx(c);
        execute(c, QStringLiteral("Update 设置管理处 Set 运营状态 = ? Where gyd_dh = ?"), {QStringLiteral("在管"), QStringLiteral("G1")});
        tx.commit();
    }
    {
        Transaction tx(c);
        execute(c, QStringLiteral("Update 设置管理处 Set 运营状态 = ? Where gyd_dh = ?"), {QStringLiteral("停管"), QStringLiteral("G1")});
        // left without commit: rolled back
    }
    QStringList seen;
    // The transaction requests and the updates are collected in the order the endpoint saw them.
    for (const tds::Request &r : ep.requests()) {
        if (r.kind == tds::Request::Transaction)
            seen << r.transaction;
        else if (r.statement.startsWith(QLatin1String("Update")))
            seen << QStringLiteral("update");
    }
    // (FreeTDS ends each transaction by a rollback request when autocommit is switched back on;
    // after a commit it has nothing left to undo)
    const QString got = seen.join(QLatin1Char(' '));
    EXPECT_TRUE(got.startsWith(QStringLiteral("begin update commit "))) << got.toStdString();
    EXPECT_EQ(seen.count(QStringLiteral("commit")), 1) << got.toStdString();
    const qsizetype second = seen.lastIndexOf(QStringLiteral("begin"));
    // The first transaction takes indexes 0 to 2, so the second begin must come later.
    ASSERT_GT(second, 2) << got.toStdString();
    EXPECT_EQ(seen.mid(second, 3), (QStringList{QStringLiteral("begin"), QStringLiteral("update"), QStringLiteral("rollback")}))
        << got.toStdString();
}

TEST_F(DbWire, ServerErrorsCarryTheirNumberAndMessage)
{
    // Every request now fails with 208 and that message.
    ep.setHandler([](const tds::Request &) { return tds::Answer::error(208, QStringLiteral("对象名 '没有这张表' 无效。")); });
    try {
        Query(c, QStringLiteral("Select * From 没有这张表 Where a = ?"), {1});
        FAIL() << "no error";
    } catch (const DbError &e) {
        // DbError carries the server's error number and its message unchanged.
        EXPECT_EQ(e.number(), 208);
        EXPECT_EQ(e.description(), QStringLiteral("对象名 '没有这张表' 无效。"));
    }
    // the connection goes on serving
    ep.setHandler([](const tds::Request &) { return tds::Answer::rowset({{"n", tds::Int}}, {{5}}); });
    // The next query on the same connection succeeds under a new handler.
    EXPECT_EQ(scalar(c, QStringLiteral("Select n From t")).toInt(), 5);
}

TEST_F(DbWire, ResultsReadBackAsTheWindowsExpectThem)
{
    const QString long4000 = makeText(QStringLiteral("𠮷ñ"), 4000);
    const QDateTime t007(QDate(1999, 12, 31), QTime(0, 0, 0, 7));
    // Two rows: one with a value in every column, one all NULL.
    ep.setHandler([&](const tds::Request &) {
        return tds::Answer::rowset({{"i", tds::Int}, {"b", tds::BigInt}, {"f", tds::Float}, {"s", tds::NVarChar},
                                    {"d", tds::DateTime}, {"day", tds::Date}, {"m", tds::Money}, {"bit", tds::Bit}},
                                   {{7, qlonglong(1) << 40, 0.1, long4000, t007, QDate(2024, 2, 29), QStringLiteral("1234.5600"), true},
                                    {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}});
    });
    Query q(c, QStringLiteral("Select * From t"));
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q.columnName(3), QStringLiteral("s"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0), QVariant(7));
    EXPECT_EQ(q.value(1).toLongLong(), qlonglong(1) << 40);
    EXPECT_EQ(q.value(2).toDouble(), 0.1);
    EXPECT_EQ(q.text(3), long4000);
    // a datetime's .007 (held as 2/300 s) reads as .007, which Cast(? As datetime) maps back to it
    EXPECT_EQ(q.value(4).toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0, 7)));
    EXPECT_EQ(q.value(5).toDate(), QDate(2024, 2, 29));
    // Money arrives as text "1234.5600" and reads back as a Double of 1234.56.
    EXPECT_EQ(q.value(6).typeId(), QMetaType::Double);
    EXPECT_EQ(q.value(6).toDouble(), 1234.56);
    EXPECT_TRUE(q.value(7).toBool());
    ASSERT_TRUE(q.next());
    for (int i = 0; i < q.columnCount(); ++i)
        EXPECT_TRUE(q.value(i).isNull()) << i;
    // NULLs keep the column's type: the text column is a null QString, the float column a null
    // Double.
    EXPECT_EQ(q.value(3).typeId(), QMetaType::QString);
    EXPECT_EQ(q.value(2).typeId(), QMetaType::Double);
}

TEST_F(DbWire, ARowCountOfATriggerDoesNotPassForTheStatements)
{
    // A trigger without Set NoCount On reports its own count before the statement's: the
    // optimistic update must see the statement's 0, not the trigger's 3.
    ep.setHandler([](const tds::Request &r) {
        // Updates get the trigger's count of 3 first, then the statement's 0.
        if (r.statement.startsWith(QLatin1String("Update")))
            return tds::Answer::count(3).then(tds::Answer::written(0));
        return tds::Answer::written(1);
    });
    // execute returns the statement's 0, not the trigger's 3.
    EXPECT_EQ(execute(c, QStringLiteral("Update 设置管理处 Set GYD_Name = ? Where GYD_ID = ?"), {QStringLiteral("x"), 5}), 0);
    // With 0 rows changed, updateRow treats the row as changed by someone else and throws.
    EXPECT_THROW(updateRow(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_ID"), qlonglong(5),
                           {{QStringLiteral("GYD_Name"), QStringLiteral("新"), QStringLiteral("旧")}}),
                 DbError);
}
