// The ODBC layer of the SQL Server path (OdbcStatement), run here on the SQLite ODBC driver through
// Qt's QODBC plugin: the same handle, the same binding and fetching calls; what FreeTDS makes of the
// bindings on the wire is proven by test_sqlserver_wire.
#include "db/OdbcStatement.h"
#include "db/Sql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

using namespace db;

namespace {

// Opens a QODBC connection to a SQLite file in a temporary directory and keeps the raw ODBC
// connection handle, so the tests can call odbc::run on it directly. Tests are skipped where the
// QODBC plugin is missing.
class OdbcSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            GTEST_SKIP() << "no QODBC plugin";
        {
            // Kept in an inner scope so no QSqlDatabase copy outlives SetUp; later code fetches
            // the connection by name through database().
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name());
            db.setDatabaseName(QStringLiteral("Driver={SQLite3};Database=") + m_dir.filePath(QStringLiteral("o.db")));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        // A null handle here would leave run() with nothing to execute on. The last test in this
        // file shows null is what a non-ODBC connection gives.
        m_h = odbc::connectionHandle(database());
        ASSERT_NE(m_h, nullptr);
    }
    void TearDown() override
    {
        // Guarded because SetUp may have skipped or failed before the connection was added.
        if (QSqlDatabase::contains(name())) {
            database().close();
            QSqlDatabase::removeDatabase(name());
        }
    }
    static QString name() { return QStringLiteral("odbc-statement-test"); }
    // Passing false fetches the named connection without trying to open it.
    static QSqlDatabase database() { return QSqlDatabase::database(name(), false); }
    // Every fixture statement goes straight to odbc::run on the stored handle.
    odbc::Result run(const QString &sql, const QVariantList &params = {}) { return odbc::run(m_h, sql, params); }

    QTemporaryDir m_dir;
    void *m_h = nullptr;
};

// Builds exactly `units` UTF-16 code units from repeats of `unit` and cuts the last repeat short.
// For example, repeated("𠮷", 4000) is 2,000 surrogate pairs.
QString repeated(const QString &unit, int units)
{
    QString s;
    while (s.size() < units)
        s += unit;
    return s.left(units);
}

} // namespace

// Each row gives a value and the C type, SQL type, column size and null flag that bindingFor must
// choose for it.
TEST(OdbcBinding, EachValueGoesWithTheTypeItsColumnExpects)
{
    struct Case {
        const char *what;
        QVariant value;
        short cType, sqlType;
        quint64 columnSize;
        bool isNull;
    };
    // Text stays SQL_WVARCHAR of size 4000 up to 4,000 UTF-16 units and switches to
    // SQL_WLONGVARCHAR of its exact length at 4,001. The 𠮷 case shows that units are counted, not
    // characters: 2,000 characters make 4,000 units.
    const Case cases[] = {
        {"text", QStringLiteral("Muñoz"), SQL_C_WCHAR, SQL_WVARCHAR, 4000, false},
        {"empty text", QStringLiteral(""), SQL_C_WCHAR, SQL_WVARCHAR, 4000, false},
        {"4,000 units", repeated(QStringLiteral("𠮷"), 4000), SQL_C_WCHAR, SQL_WVARCHAR, 4000, false},
        {"4,001 units", repeated(QStringLiteral("字"), 4001), SQL_C_WCHAR, SQL_WLONGVARCHAR, 4001, false},
        {"double", 12.34, SQL_C_DOUBLE, SQL_DOUBLE, 15, false},
        {"int", 7, SQL_C_SLONG, SQL_INTEGER, 10, false},
        {"qlonglong", qlonglong(1) << 40, SQL_C_SBIGINT, SQL_BIGINT, 19, false},
        {"bool", true, SQL_C_BIT, SQL_BIT, 1, false},
        {"date", QDate(2024, 8, 5), SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, false},
        {"date and time", QDateTime(QDate(2024, 8, 5), QTime(9, 1, 2, 7)), SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
         23, false},
        {"bytes", QByteArray("\x01\x02", 2), SQL_C_BINARY, SQL_VARBINARY, 8000, false},
        {"text NULL", null(Type::Text), SQL_C_WCHAR, SQL_WVARCHAR, 4000, true},
        {"number NULL", null(Type::Number), SQL_C_DOUBLE, SQL_DOUBLE, 15, true},
        {"integer NULL", null(Type::Integer), SQL_C_SBIGINT, SQL_BIGINT, 19, true},
        {"date NULL", null(Type::Date), SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, true},
        {"date-and-time NULL", null(Type::DateTime), SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, true},
        // never varbinary: a text NULL converts to every number, date and text column
        {"untyped NULL", QVariant(), SQL_C_WCHAR, SQL_WVARCHAR, 4000, true},
    };
    // Each field is checked separately and tagged with the case name, so a failure names its
    // value.
    for (const Case &c : cases) {
        const odbc::Binding b = odbc::bindingFor(c.value);
        EXPECT_EQ(b.cType, c.cType) << c.what;
        EXPECT_EQ(b.sqlType, c.sqlType) << c.what;
        EXPECT_EQ(b.columnSize, c.columnSize) << c.what;
        EXPECT_EQ(b.isNull, c.isNull) << c.what;
    }
}

// null(type) must give a QVariant that is null yet valid and carries the Qt type for that column
// type. That type is what lets bindingFor choose a typed NULL binding.
TEST(OdbcBinding, TypedNullsAreNullAndSayTheirType)
{
    const struct {
        Type type;
        int typeId;
    } cases[] = {{Type::Text, QMetaType::QString},
                 {Type::Number, QMetaType::Double},
                 {Type::Integer, QMetaType::LongLong},
                 {Type::Date, QMetaType::QDate},
                 {Type::DateTime, QMetaType::QDateTime}};
    for (const auto &c : cases) {
        const QVariant v = null(c.type);
        EXPECT_TRUE(v.isNull());
        EXPECT_TRUE(v.isValid());
        EXPECT_EQ(v.typeId(), c.typeId);
    }
    // A blank-only string becomes a null that is still typed as text.
    EXPECT_TRUE(textOrNull(QStringLiteral("  ")).isNull());
    EXPECT_EQ(textOrNull(QStringLiteral("  ")).typeId(), QMetaType::QString);
}

TEST_F(OdbcSqlite, TextsArriveUnchangedAndCompareEqual)
{
    run(QStringLiteral("Create Table t (id INTEGER PRIMARY KEY, s TEXT)"));
    // 70,000 units is more than one 64 KiB read: the value is read in pieces
    const QString texts[] = {
        QStringLiteral("plain ASCII"),
        QStringLiteral("青岚湾·张三"),
        QStringLiteral("Muñoz é"),
        QStringLiteral("𠮷野家"),
        QStringLiteral("😀 emoji"),
        repeated(QStringLiteral("ñ"), 127),
        repeated(QStringLiteral("中"), 255),
        repeated(QStringLiteral("𠮷"), 4000),
        repeated(QStringLiteral("é字"), 4001),
        repeated(QStringLiteral("长文😀"), 70000),
        QStringLiteral(""),
    };
    // ids count from 1 with the texts, so each row's key matches its place in the array.
    int id = 0;
    for (const QString &text : texts) {
        ++id;
        const odbc::Result w = run(QStringLiteral("Insert Into t (id, s) Values (?, ?)"), {id, text});
        EXPECT_EQ(w.rowsAffected, 1);
        // Selecting by equality on the bound text shows that the stored value compares equal to
        // the same text bound again, not just that it reads back.
        const odbc::Result r = run(QStringLiteral("Select id, s From t Where s = ?"), {text});
        ASSERT_TRUE(r.hasRowset);
        EXPECT_EQ(r.names, (QStringList{QStringLiteral("id"), QStringLiteral("s")}));
        ASSERT_EQ(r.rows.size(), 1) << text.left(20).toStdString();
        EXPECT_EQ(r.rows[0][0].toInt(), id);
        EXPECT_EQ(r.rows[0][1].toString(), text) << text.left(20).toStdString() << " of " << text.size();
        // The size is compared as well, so a truncated or padded read shows even though the
        // message clips the text to 20 units.
        EXPECT_EQ(r.rows[0][1].toString().size(), text.size());
        // The table is cleared after each text, so the next equality lookup can find only its own
        // row.
        run(QStringLiteral("Delete From t"));
    }
}

TEST_F(OdbcSqlite, NumbersDatesAndTypedNullsRoundTrip)
{
    run(QStringLiteral("Create Table v (n INTEGER, b BIGINT, f DOUBLE, d DATE, ts TIMESTAMP, s TEXT)"));
    // 2^53 + 1 is the first integer a double cannot hold, so a read through double would lose the
    // trailing 1.
    const qlonglong big = (qlonglong(1) << 53) + 1; // not exact as a double
    run(QStringLiteral("Insert Into v (n, b, f, d, ts, s) Values (?, ?, ?, ?, ?, ?)"),
        {42, big, 0.1, QDate(2024, 2, 29), QDateTime(QDate(2024, 8, 5), QTime(23, 59, 58, 7)), QStringLiteral("x")});
    // The second row holds a typed null for each of the six columns.
    run(QStringLiteral("Insert Into v (n, b, f, d, ts, s) Values (?, ?, ?, ?, ?, ?)"),
        {null(Type::Integer), null(Type::Integer), null(Type::Number), null(Type::Date), null(Type::DateTime),
         null(Type::Text)});
    // Sorting n descending puts 42 first; the NULL row comes after it.
    const odbc::Result r = run(QStringLiteral("Select n, b, f, d, ts, s From v Order By n Desc"));
    ASSERT_EQ(r.rows.size(), 2);
    const QVariantList &a = r.rows[0];
    EXPECT_EQ(a[0].toInt(), 42);
    EXPECT_EQ(a[1].toLongLong(), big);
    EXPECT_EQ(a[2].toDouble(), 0.1);
    EXPECT_EQ(a[3].toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(a[4].toDateTime(), QDateTime(QDate(2024, 8, 5), QTime(23, 59, 58, 7)));
    EXPECT_EQ(a[5].toString(), QStringLiteral("x"));
    for (const QVariant &v : r.rows[1])
        EXPECT_TRUE(v.isNull()) << v.typeName();
    // a NULL read back says its type, so it is bound as that type again
    EXPECT_EQ(r.rows[1][5].typeId(), QMetaType::QString);
    // Counts the all-NULL row through Is Null, showing the typed nulls were stored as NULL and not
    // as empty or zero values.
    EXPECT_EQ(run(QStringLiteral("Select Count(*) From v Where n Is Null And ts Is Null And s Is Null")).rows[0][0].toInt(), 1);
}

TEST_F(OdbcSqlite, RowCountsAndFailuresAsTheServerReportsThem)
{
    run(QStringLiteral("Create Table c (k INTEGER, s TEXT)"));
    run(QStringLiteral("Insert Into c (k, s) Values (1, 'a'), (2, 'a'), (3, 'b')"));
    // Two rows have s = 'a', so two are affected. The next update matches no k = 99 and reports 0.
    EXPECT_EQ(run(QStringLiteral("Update c Set s = ? Where s = ?"), {QStringLiteral("z"), QStringLiteral("a")}).rowsAffected, 2);
    EXPECT_EQ(run(QStringLiteral("Update c Set s = ? Where k = ?"), {QStringLiteral("z"), 99}).rowsAffected, 0);
    // A Delete produces no result set.
    EXPECT_FALSE(run(QStringLiteral("Delete From c Where k = ?"), {3}).hasRowset);

    // a failed prepare or execute gives the driver's message and a non-zero number
    try {
        run(QStringLiteral("Select * From 不存在的表 Where k = ?"), {1});
        ADD_FAILURE() << "a statement on a missing table ran";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("不存在的表"))) << e.description().toStdString();
        // The message must not begin with the bracketed tags that ODBC driver messages carry in
        // front of their text.
        EXPECT_FALSE(e.description().startsWith(QLatin1Char('['))) << e.description().toStdString();
        EXPECT_NE(e.number(), 0);
    }
    // the connection serves the next statement after a failure
    EXPECT_EQ(run(QStringLiteral("Select Count(*) From c")).rows[0][0].toInt(), 2);
    // A null handle throws DbError.
    EXPECT_THROW(odbc::run(nullptr, QStringLiteral("Select 1"), {}), DbError);
}

// Qt's transaction calls act on the same connection that odbc::run uses, so rollback drops the
// first insert and commit keeps the second.
TEST_F(OdbcSqlite, QtsTransactionOnTheHandleCoversTheseStatements)
{
    run(QStringLiteral("Create Table tx (k INTEGER)"));
    QSqlDatabase db = database();
    ASSERT_TRUE(db.transaction());
    run(QStringLiteral("Insert Into tx (k) Values (?)"), {1});
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(run(QStringLiteral("Select Count(*) From tx")).rows[0][0].toInt(), 0);
    ASSERT_TRUE(db.transaction());
    run(QStringLiteral("Insert Into tx (k) Values (?)"), {2});
    ASSERT_TRUE(db.commit());
    // rows.value(0).value(0) yields a default value instead of indexing past the end if no row
    // came back.
    EXPECT_EQ(run(QStringLiteral("Select k From tx")).rows.value(0).value(0).toInt(), 2);
}

// connectionHandle gives nullptr for a QSQLITE connection, both while it is open and after it is
// closed.
TEST(OdbcHandle, OnlyAnOpenOdbcConnectionHasOne)
{
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("not-odbc"));
        db.setDatabaseName(dir.filePath(QStringLiteral("s.db")));
        ASSERT_TRUE(db.open());
        EXPECT_EQ(odbc::connectionHandle(db), nullptr);
        db.close();
        EXPECT_EQ(odbc::connectionHandle(db), nullptr);
    }
    // Removed after the block, once its QSqlDatabase copy has gone.
    QSqlDatabase::removeDatabase(QStringLiteral("not-odbc"));
}
