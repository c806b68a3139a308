/*
 * Checks the string functions on their own. buildConnectionString formats DbSettings into an OLE
 * DB-style string with the catalog and source single-quoted. parseConnectionString reads such a
 * string back into a map keyed by lowercase name, with the quotes removed. mapConnectionString
 * turns a string into a DriverSpec naming the Qt driver, the backend, the string the driver
 * receives and its connect options, or else an error.
 */
#include "db/ConnectionString.h"

#include <gtest/gtest.h>

using namespace db;

TEST(ConnectionString, BuiltFromSettingsAsTheTextSays)
{
    // The fields are given in order: server, user, password, catalog, and a fifth left empty.
    // Password and user stay bare here because nothing in them needs quoting.
    DbSettings s{QStringLiteral("srv01"), QStringLiteral("sa"), QStringLiteral("p@ss"), QStringLiteral("物业"), QString()};
    EXPECT_EQ(buildConnectionString(s),
              QStringLiteral("Provider=SQLOLEDB.1;Password=p@ss;Persist Security Info=False;User ID=sa;"
                             "Initial Catalog='物业';Data Source='srv01'"));
}

TEST(ConnectionString, EmptySettingsGiveEmptyValues)
{
    EXPECT_EQ(buildConnectionString(DbSettings{}),
              QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=False;User ID=;Initial Catalog='';"
                             "Data Source=''"));
    // Parsed back, every value is empty, yet the keys are present; contains() tells that apart
    // from a missing key.
    const auto kv = parseConnectionString(buildConnectionString(DbSettings{}));
    EXPECT_EQ(kv.value(QStringLiteral("password")), QString());
    EXPECT_EQ(kv.value(QStringLiteral("data source")), QString());
    EXPECT_TRUE(kv.contains(QStringLiteral("initial catalog")));
}

TEST(ConnectionString, SettingsCanNameTheEmbeddedDatabase)
{
    DbSettings s;
    s.svr = QStringLiteral("/tmp/demo.db");
    s.provider = QStringLiteral("SQLite");
    // With provider SQLite, the Data Source is a file path, and QSQLITE receives it unchanged as
    // the database name.
    const DriverSpec d = mapConnectionString(buildConnectionString(s));
    EXPECT_EQ(d.qtDriver, QStringLiteral("QSQLITE"));
    EXPECT_EQ(d.databaseName, QStringLiteral("/tmp/demo.db"));
    EXPECT_EQ(d.backend, Backend::Sqlite);
}

TEST(ConnectionString, QuotedValuesAndCaseInsensitiveKeys)
{
    // Traced: 'a;b''c' has its ';' hidden by the single quotes and the doubled quote collapsed,
    // giving a;b'c. Double quotes work the same way, keys match whatever their case, and spaces
    // around a pair are dropped.
    const auto kv = parseConnectionString(
        QStringLiteral("provider=SQLOLEDB.1; PASSWORD='a;b''c' ;User ID=\"u v\";Initial Catalog='db';Data Source='h,1444'"));
    EXPECT_EQ(kv.value(QStringLiteral("password")), QStringLiteral("a;b'c"));
    EXPECT_EQ(kv.value(QStringLiteral("user id")), QStringLiteral("u v"));
    EXPECT_EQ(kv.value(QStringLiteral("data source")), QStringLiteral("h,1444"));
}

TEST(ConnectionString, SqlServerMapsToFreeTdsOdbc)
{
    const DriverSpec d = mapConnectionString(QStringLiteral(
        "Provider=SQLOLEDB.1;Password=x;y;Persist Security Info=False;User ID=sa;Initial Catalog='wy';Data Source='10.0.0.5,1444'"));
    EXPECT_EQ(d.qtDriver, QStringLiteral("QODBC"));
    EXPECT_EQ(d.backend, Backend::SqlServer);
    EXPECT_TRUE(d.databaseName.startsWith(QStringLiteral("DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1444;DATABASE=wy;UID=sa;PWD=x;")))
        << d.databaseName.toStdString();
    EXPECT_TRUE(d.databaseName.contains(QStringLiteral("TDS_Version=7.4")));
    EXPECT_TRUE(d.databaseName.contains(QStringLiteral("ClientCharset=UTF-8")));
    // The login timeout reaches the driver as a connect option, not inside the connection string.
    EXPECT_TRUE(d.connectOptions.contains(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30")));

    // a password with ';' must be quoted in the source string and braced for ODBC
    const DriverSpec q = mapConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;Password='p;w}';User ID=sa;Initial Catalog='wy';Data Source='db1'"));
    // Braces hold the ';', and the '}' inside is doubled: p;w} becomes {p;w}}}.
    EXPECT_TRUE(q.databaseName.contains(QStringLiteral("PWD={p;w}}}")));
    // Without ",port" in the source, PORT is 1433.
    EXPECT_TRUE(q.databaseName.contains(QStringLiteral("SERVER=db1;PORT=1433")));
}

TEST(ConnectionString, HandOffStringsOfOtherProvidersAndOdbc)
{
    EXPECT_EQ(mapConnectionString(QStringLiteral("Provider=SQLNCLI11;Data Source=h;Initial Catalog=d")).qtDriver,
              QStringLiteral("QODBC"));
    // Jet strings have no mapping, so an error comes back instead of a driver.
    EXPECT_FALSE(mapConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb")).error.isEmpty());
    const DriverSpec o = mapConnectionString(QStringLiteral("Driver={SQLite3};Database=/tmp/a.db"));
    EXPECT_EQ(o.qtDriver, QStringLiteral("QODBC"));
    // ODBC strings for SQLite pass through unchanged and carry the odbcSqlite flag;
    // ConnectToDatabase later refuses them, as the connect tests show.
    EXPECT_TRUE(o.odbcSqlite);
    EXPECT_EQ(o.databaseName, QStringLiteral("Driver={SQLite3};Database=/tmp/a.db"));
    // a data source name configured in odbc.ini goes to the driver manager as it is, too
    const DriverSpec dsn = mapConnectionString(QStringLiteral("DSN=wygl;UID=u;PWD=p"));
    EXPECT_EQ(dsn.qtDriver, QStringLiteral("QODBC"));
    EXPECT_EQ(dsn.databaseName, QStringLiteral("DSN=wygl;UID=u;PWD=p"));
    EXPECT_TRUE(dsn.error.isEmpty());
}
