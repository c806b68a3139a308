// The SQL Server script creates the tables and columns the embedded schema has (the ones the client
// reads and writes), with server types, and keeps a trigger on the shared table 设置管理处.
#include "ListedColumns.h"

#include "db/ColumnTypes.h"
#include "db/Schema.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using Tables = QMap<QString, QMap<QString, QString>>;   // table -> column (lower case) -> declared type

Tables serverTables(QString *script)
{
    QFile f(qEnvironmentVariable("OPS_SOURCE_DIR") + QStringLiteral("/packaging/sqlserver/schema.sql"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    *script = QString::fromUtf8(f.readAll());
    Tables out;
    static const QRegularExpression table(QStringLiteral("CREATE TABLE (\\S+) \\(\\n(.*?)\\n\\);"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral("^\\s+(\\S+) (\\w+(?:\\([\\d, ]+\\))?)"));
    for (auto it = table.globalMatch(*script); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (const QString &line : m.captured(2).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch c = column.match(line);
            if (c.hasMatch())
                out[m.captured(1).toLower()][c.captured(1).toLower()] = c.captured(2);
        }
    }
    return out;
}

Tables embeddedTables()
{
    Tables out;
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\S+) \\((.*)\\) STRICT$"));
    for (const QString &s : db::embeddedSchemaStatements()) {
        const QRegularExpressionMatch m = table.match(s);
        if (!m.hasMatch())
            continue;
        for (const QString &def : m.captured(2).split(QLatin1Char(',')))
            out[m.captured(1).toLower()][def.trimmed().section(QLatin1Char(' '), 0, 0).toLower()] =
                def.trimmed().section(QLatin1Char(' '), 1, 1);
    }
    return out;
}

} // namespace

TEST(ServerSchema, HasEveryTableAndColumnOfTheEmbeddedSchema)
{
    QString script;
    const Tables server = serverTables(&script);
    const Tables embedded = embeddedTables();
    ASSERT_GE(embedded.size(), 30);
    for (auto t = embedded.cbegin(); t != embedded.cend(); ++t) {
        ASSERT_TRUE(server.contains(t.key())) << t.key().toStdString();
        const QSet<QString> want(t->keyBegin(), t->keyEnd());
        QSet<QString> have;
        for (auto c = server[t.key()].cbegin(); c != server[t.key()].cend(); ++c)
            have.insert(c.key());
        EXPECT_EQ(have, want) << t.key().toStdString();
        for (auto c = t->cbegin(); c != t->cend(); ++c) {
            const QString type = server[t.key()].value(c.key());
            SCOPED_TRACE(t.key().toStdString() + "." + c.key().toStdString() + " " + type.toStdString());
            // numbers stay numbers and texts texts; dates are dates on the server
            if (*c == QLatin1String("REAL"))
                EXPECT_TRUE(type.startsWith(QLatin1String("decimal")) || type == QLatin1String("money") ||
                            type == QLatin1String("int"));
            else if (*c == QLatin1String("INTEGER"))
                EXPECT_TRUE(type == QLatin1String("int") || type == QLatin1String("smallint") || type == QLatin1String("bit"));
            else if (db::embeddedColumnKind(t.key(), c.key()) == db::ColumnKind::Date)
                EXPECT_EQ(type, QStringLiteral("datetime"));
            else
                EXPECT_TRUE(type.startsWith(QLatin1String("char")) || type.startsWith(QLatin1String("varchar")) ||
                            type.startsWith(QLatin1String("nvarchar")) || type == QLatin1String("ntext"));
        }
    }
    // the code tables' codes are char (padded with blanks), their remarks ntext
    EXPECT_EQ(server.value(QStringLiteral("运营_项目分类设置")).value(QStringLiteral("分类编号")), QStringLiteral("char(10)"));
    EXPECT_EQ(server.value(QStringLiteral("运营_项目分类设置")).value(QStringLiteral("备注")), QStringLiteral("ntext"));
    EXPECT_EQ(server.value(QStringLiteral("设置管理处")).value(QStringLiteral("管理处基本情况")), QStringLiteral("ntext"));
    EXPECT_TRUE(script.contains(QRegularExpression(QStringLiteral("CREATE TRIGGER \\S+ ON 设置管理处 AFTER INSERT"))));
}

// The company's billing and accounting tables have exactly the listed columns, in the embedded schema
// and in the server script: a statement that relies on anything more fails on the company's database.
TEST(ServerSchema, BillingAndAccountingTablesHaveOnlyTheListedColumns)
{
    QString script;
    const Tables server = serverTables(&script);
    const Tables embedded = embeddedTables();
    const QStringList company{QStringLiteral("合同信息"), QStringLiteral("合同类型"), QStringLiteral("wyzj"), QStringLiteral("票据"),
                              QStringLiteral("票据开票数据"), QStringLiteral("报销单表"), QStringLiteral("报销单明细"),
                              QStringLiteral("setupsfxm")};
    int checked = 0;
    for (const testing_support::ListedTable &t : testing_support::listedTables()) {
        const QString name = t.name.toLower();
        if (!company.contains(name))
            continue;
        ++checked;
        QSet<QString> listed;
        for (const QString &c : t.columns)
            listed.insert(c.section(QLatin1Char(' '), 0, 0).toLower());
        const QSet<QString> inEmbedded(embedded.value(name).keyBegin(), embedded.value(name).keyEnd());
        const QSet<QString> inServer(server.value(name).keyBegin(), server.value(name).keyEnd());
        EXPECT_EQ(inEmbedded, listed) << name.toStdString();
        EXPECT_EQ(inServer, listed) << name.toStdString();
    }
    EXPECT_EQ(checked, company.size());
}

// One table of the columns' declared types: the server script declares exactly those, the embedded
// schema has exactly those columns, and text capacities follow from them.
TEST(ServerSchema, ScriptAndEmbeddedSchemaFollowTheColumnTable)
{
    QString script;
    Tables server = serverTables(&script);
    server.remove(QStringLiteral("设置管理处_日志"));   // another program's log, not read
    Tables fromTable;
    for (const db::ColumnType &c : db::serverColumnTypes())
        fromTable[c.table.toLower()][c.column.toLower()] = c.declared;
    EXPECT_EQ(server, fromTable);
    const Tables embedded = embeddedTables();
    for (auto t = embedded.cbegin(); t != embedded.cend(); ++t)
        for (auto c = t->cbegin(); c != t->cend(); ++c)
            EXPECT_FALSE(db::declaredType(t.key(), c.key()).isEmpty()) << t.key().toStdString() << "." << c.key().toStdString();
    EXPECT_EQ(db::declaredType(QStringLiteral("设置管理处"), QStringLiteral("gyd_dh")), QStringLiteral("varchar(20)"));
    EXPECT_EQ(db::textCapacity(QStringLiteral("设置管理处"), QStringLiteral("GYD_DH")).size, 20);
    EXPECT_TRUE(db::textCapacity(QStringLiteral("设置管理处"), QStringLiteral("GYD_DH")).bytes);
    EXPECT_FALSE(db::textCapacity(QStringLiteral("设置管理处"), QStringLiteral("GYD_Name")).bytes);
    EXPECT_EQ(db::textCapacity(QStringLiteral("设置管理处"), QStringLiteral("管理处基本情况")).size, 0);   // ntext
    EXPECT_EQ(db::textCapacity(QStringLiteral("运营_空置费集合"), QStringLiteral("XM")).size, 50);
    // varchar counts bytes in code page 936, nvarchar characters
    const db::TextCapacity code = db::textCapacity(QStringLiteral("设置管理处"), QStringLiteral("GYD_DH"));
    EXPECT_EQ(db::lengthIn(code, QStringLiteral("甲乙A")), 5);
    EXPECT_TRUE(db::fitsColumn(QStringLiteral("设置管理处"), QStringLiteral("GYD_DH"), QString(10, QChar(0x7532))));
    EXPECT_FALSE(db::fitsColumn(QStringLiteral("设置管理处"), QStringLiteral("GYD_DH"), QString(11, QChar(0x7532))));
    EXPECT_TRUE(db::fitsColumn(QStringLiteral("设置管理处"), QStringLiteral("GYD_Name"), QString(100, QChar(0x7532))));
    EXPECT_FALSE(db::fitsColumn(QStringLiteral("设置管理处"), QStringLiteral("GYD_Name"), QString(101, QChar(0x7532))));
}

TEST(ServerSchema, ScriptIsReadAsUtf8BySqlcmdOnWindows)
{
    // sqlcmd reads a script without a byte-order mark in the console's code page
    QFile f(qEnvironmentVariable("OPS_SOURCE_DIR") + QStringLiteral("/packaging/sqlserver/schema.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(3), QByteArray("\xEF\xBB\xBF"));
}
