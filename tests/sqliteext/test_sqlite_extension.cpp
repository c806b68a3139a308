// The extension ops_sqlite gives a plain SQLite connection, outside the client, the collation and the
// T-SQL functions of the client's own connections: the demo database opens in other tools and a
// report statement gives the client's figures.
#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "demo/DemoData.h"
#include "reports/ledger/LedgerStatements.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// Path of the built extension, taken from a build definition.
const QString kExtension = QStringLiteral(OPS_SQLITE_EXTENSION_FILE);

// The rows read, kept together with any error text so a test can assert on the message.
struct Rows {
    QList<QStringList> rows;
    QString error;
};

// A statement on a plain handle, its values bound as texts; every value read back as text.
Rows runPlain(sqlite3 *h, const QString &sql, const QStringList &params = {})
{
    Rows out;
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    // A statement that fails to prepare returns no rows, only SQLite's message.
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        out.error = QString::fromUtf8(sqlite3_errmsg(h));
        return out;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray v = params.at(i).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because v is
        // destroyed at the end of each loop pass.
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            // SQL NULL is written as "<null>", the same mark runClient uses, so rows from both
            // paths compare equal.
            row << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
        }
        out.rows << row;
    }
    // A step ending in anything other than SQLITE_DONE keeps the rows read so far and records the
    // error.
    if (rc != SQLITE_DONE)
        out.error = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    return out;
}

// The same statement through the client's own connection.
QList<QStringList> runClient(const QString &path, const QString &sql, const QStringList &params)
{
    db::Connection c;
    // Opens the client's connection on the same file in read mode, so both sides read the
    // unmodified demo database.
    c.open(db::embeddedConnectionString(path) + QStringLiteral(";Mode=Read"));
    const db::Query q(c, sql, db::toVariantList(params));
    QList<QStringList> out;
    for (const QVariantList &r : q.rows()) {
        QStringList row;
        for (const QVariant &v : r)
            row << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << row;
    }
    return out;
}

class SqliteExtension : public ::testing::Test {
protected:
    // The demo database is created once for the whole suite; its folder lives on the heap so
    // TearDownTestSuite decides when it is removed.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_path = s_dir->filePath(QStringLiteral("demo.db"));
        demo::createDemoDatabase(s_path);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Each test opens its own read-only handle, so an extension loaded in one test does not carry
    // over to the next.
    void SetUp() override { ASSERT_EQ(sqlite3_open_v2(s_path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK); }
    void TearDown() override { sqlite3_close(h); }

    bool load(QString *error)
    {
        // Extension loading must be switched on for the handle before sqlite3_load_extension
        // accepts the call; any error message is copied and then freed with sqlite3_free.
        sqlite3_enable_load_extension(h, 1);
        char *message = nullptr;
        const int rc = sqlite3_load_extension(h, kExtension.toUtf8().constData(), nullptr, &message);
        if (message) {
            *error = QString::fromUtf8(message);
            sqlite3_free(message);
        }
        return rc == SQLITE_OK;
    }

    sqlite3 *h = nullptr;
    static QTemporaryDir *s_dir;
    static QString s_path;
};
QTemporaryDir *SqliteExtension::s_dir = nullptr;
QString SqliteExtension::s_path;

} // namespace

TEST_F(SqliteExtension, WithoutItTheTextColumnsCannotBeCompared)
{
    // Without the extension, SQLite does not know the collation DATABASE_DEFAULT used by the
    // column, so ordering by it fails at prepare.
    EXPECT_EQ(runPlain(h, QStringLiteral("Select 对方单位 From 合同信息 Order By 对方单位")).error,
              QStringLiteral("no such collation sequence: DATABASE_DEFAULT"));
}

TEST_F(SqliteExtension, ItRunsTheLedgersStatementsWithTheClientsFigures)
{
    QString error;
    ASSERT_TRUE(load(&error)) << error.toStdString();

    QStringList codes;
    for (const QStringList &r : runPlain(h, QStringLiteral("Select GYD_DH From 设置管理处 Order By GYD_ID")).rows)
        codes << r.first();
    // At least five codes are needed, and each statement is built with as many placeholders as
    // there are codes.
    ASSERT_GE(codes.size(), 5);
    // A wide month range, bound after the codes in placeholder order.
    const QStringList months{QStringLiteral("200001"), QStringLiteral("299912")};
    for (const QString &tsql : {reports::ledger_sql::groupedBillingSums(int(codes.size())),
                                reports::ledger_sql::groupedReceiptSums(int(codes.size()))}) {
        // The T-SQL text is translated for SQLite and run on the plain handle, while the client
        // runs the untranslated text; both get the same bound values.
        const Rows plain = runPlain(h, db::tsqlToSqlite(tsql), codes + months);
        ASSERT_TRUE(plain.error.isEmpty()) << plain.error.toStdString();
        const QList<QStringList> client = runClient(s_path, tsql, codes + months);
        EXPECT_GE(plain.rows.size(), 5);
        ASSERT_EQ(plain.rows.size(), client.size());
        for (int r = 0; r < client.size(); ++r)
            for (int c = 0; c < client.at(r).size(); ++c) {
                const QString a = plain.rows.at(r).at(c), b = client.at(r).at(c);
                // A value that parses as a number is compared within 1e-6, because the two paths
                // may print floating results differently; other values must match exactly.
                bool numeric = false;
                const double x = a.toDouble(&numeric);
                if (numeric)
                    EXPECT_NEAR(x, b.toDouble(), 1e-6) << r << "," << c;
                else
                    EXPECT_EQ(a, b) << r << "," << c;
            }
    }
    // the customers in the server's order, Latin before Chinese; Len and Convert as in T-SQL
    const Rows first = runPlain(h, QStringLiteral("Select Distinct 对方单位 From 合同信息 Order By 对方单位 Limit 1"));
    ASSERT_EQ(first.rows.size(), 1);
    EXPECT_EQ(first.rows.first().first(), QStringLiteral("Joe's咖啡馆"));
    // Under the extension's collation, full-width letters, letter case and trailing spaces make no
    // difference, so the bound variant counts as many rows as the exact name.
    EXPECT_EQ(runPlain(h, QStringLiteral("Select Count(*) From 合同信息 Where 对方单位 = ?"), {QStringLiteral("ＪＯＥ'Ｓ咖啡馆  ")})
                  .rows,
              runPlain(h, QStringLiteral("Select Count(*) From 合同信息 Where 对方单位 = 'Joe''s咖啡馆'")).rows);
    // Len ignores trailing spaces, giving 2. Convert with style 112 into Char(6) keeps the first
    // six characters of the yyyymmdd date, giving 202403. tsql_left takes two characters.
    EXPECT_EQ(runPlain(h, QStringLiteral("Select Len('ab  '), Convert(Char(6), '2024-03-05 10:00:00', 112), tsql_left('管理处', 2)"))
                  .rows,
              (QList<QStringList>{{QStringLiteral("2"), QStringLiteral("202403"), QStringLiteral("管理")}}));
}

// The shell is a plain process: no Qt application object, only the extension's own start-up.
TEST_F(SqliteExtension, TheSqlite3ShellLoadsItOnTheDemoDatabase)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    QString extension = kExtension;
    // Removes the three characters ".so" from the path.
    extension.chop(3);   // ".load" finds the ".so" itself
    QProcess p;
    p.start(shell, {QStringLiteral("-batch"), QStringLiteral("-readonly"), s_path, QStringLiteral(".load ") + extension,
                    QStringLiteral("Select 对方单位, Len(对方单位) From 合同信息 Group By 对方单位 Order By 对方单位 Limit 2"),
                    QStringLiteral("Select Count(*) From 合同信息 Where 对方单位 = 'JOE''S咖啡馆 '")});
    // Waits up to 60 seconds for the shell to finish.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two rows from the grouped query and one count make three lines.
    ASSERT_EQ(lines.size(), 3);
    // Len counts the eight characters of the name, not its bytes.
    EXPECT_EQ(lines.at(0), QStringLiteral("Joe's咖啡馆|8"));
    // Concatenating '' drops the column's collation, so this counts exact matches only; the
    // shell's count, which ignores case and trailing spaces, must equal it and be non-zero.
    const Rows count = runPlain(h, QStringLiteral("Select Count(*) From 合同信息 Where 对方单位 || '' = 'Joe''s咖啡馆'"));
    ASSERT_EQ(count.rows.size(), 1);
    EXPECT_EQ(lines.at(2), count.rows.first().first());
    EXPECT_NE(lines.at(2), QStringLiteral("0"));
}
