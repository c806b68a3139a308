// Microsoft's ODBC driver (the Windows form of the settings): the connection string the client hands
// to the driver manager, from the settings or from a hand-off string that names the driver.
#include "db/ConnectionString.h"

#include <gtest/gtest.h>

using namespace db;

TEST(MicrosoftOdbcDriver, DriverNamesAreRecognised)
{
    // Matching ignores case and counts the Native Client as Microsoft's, but the "ODBC Driver N
    // for" prefix alone is not enough, as the PostgreSQL name shows.
    const struct {
        const char *name;
        bool microsoft;
    } cases[] = {{"ODBC Driver 18 for SQL Server", true}, {"ODBC Driver 17 for SQL Server", true},
                 {"odbc driver 18 for sql server", true}, {"SQL Server Native Client 11.0", true},
                 {"FreeTDS", false},                      {"SQLite3", false},
                 {"ODBC Driver 18 for PostgreSQL", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isMicrosoftOdbcDriver(QString::fromUtf8(c.name)), c.microsoft) << c.name;
}

TEST(MicrosoftOdbcDriver, SettingsGiveTheDriversOwnConnectionString)
{
    DbSettings s;
    s.svr = QStringLiteral("dbserver,1444");
    s.uid = QStringLiteral("opsuser");
    s.pwd = QStringLiteral("p;w}d");
    s.dbName = QStringLiteral("物业");
    s.driver = QStringLiteral("ODBC Driver 18 for SQL Server");
    s.encrypt = QStringLiteral("yes");
    s.trustServerCertificate = QStringLiteral("yes");
    // The password is single-quoted for its ';'. The driver, encryption and certificate keys
    // follow Data Source unquoted, so they travel inside the one string.
    const QString cs = buildConnectionString(s);
    EXPECT_EQ(cs, QStringLiteral("Provider=SQLOLEDB.1;Password='p;w}d';Persist Security Info=False;User ID=opsuser;"
                                 "Initial Catalog='物业';Data Source='dbserver,1444';ODBC Driver=ODBC Driver 18 for SQL "
                                 "Server;Encrypt=yes;TrustServerCertificate=yes"));
    const DriverSpec spec = mapConnectionString(cs);
    EXPECT_TRUE(spec.error.isEmpty()) << spec.error.toStdString();
    EXPECT_EQ(spec.qtDriver, QStringLiteral("QODBC"));
    EXPECT_EQ(spec.backend, Backend::SqlServer);
    // Microsoft's driver takes 'host,port' in SERVER itself, so no PORT key is split out. The
    // password is braced with its '}' doubled, and MARS_Connection=yes is appended.
    EXPECT_EQ(spec.databaseName,
              QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=dbserver,1444;DATABASE=物业;UID=opsuser;"
                             "PWD={p;w}}d};Encrypt=yes;TrustServerCertificate=yes;MARS_Connection=yes"));
    EXPECT_FALSE(spec.databaseName.contains(QLatin1String("TDS_Version")));
    EXPECT_FALSE(spec.databaseName.contains(QLatin1String("PORT=")));
}

TEST(MicrosoftOdbcDriver, EncryptionDefaultsAndInstanceNames)
{
    const struct {
        const char *connectionString, *odbc;
    } cases[] = {
        // Driver 18's own defaults, said explicitly: encrypted, certificate checked
        {"Provider=SQLOLEDB.1;User ID=u;Password=p;Initial Catalog='db';Data Source='srv';ODBC Driver=ODBC Driver 18 for SQL Server",
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER=srv;DATABASE=db;UID=u;PWD=p;Encrypt=yes;TrustServerCertificate=no;"
         "MARS_Connection=yes"},
        // a named instance keeps its backslash; OLE DB's own keys are understood
        {"Provider=SQLOLEDB.1;User ID=u;Password=p;Initial Catalog='db';Data Source='srv\\OPS';ODBC Driver=ODBC Driver 17 "
         "for SQL Server;Use Encryption for Data=no;Trust Server Certificate=yes",
         "DRIVER={ODBC Driver 17 for SQL Server};SERVER=srv\\OPS;DATABASE=db;UID=u;PWD=p;Encrypt=no;"
         "TrustServerCertificate=yes;MARS_Connection=yes"},
        // FreeTDS keeps its own form
        {"Provider=SQLOLEDB.1;User ID=u;Password=p;Initial Catalog='db';Data Source='srv,1500'",
         "DRIVER={FreeTDS};SERVER=srv;PORT=1500;DATABASE=db;UID=u;PWD=p;TDS_Version=7.4;ClientCharset=UTF-8;MARS_Connection=Yes"},
    };
    // The first case spells out Encrypt=yes and TrustServerCertificate=no although the string sets
    // neither. The second maps the OLE DB keys "Use Encryption for Data" and "Trust Server
    // Certificate". Without an ODBC Driver key, the FreeTDS form with PORT is kept.
    for (const auto &c : cases) {
        const DriverSpec spec = mapConnectionString(QString::fromUtf8(c.connectionString));
        EXPECT_EQ(spec.databaseName, QString::fromUtf8(c.odbc)) << c.connectionString;
    }
    // a port that is not a number is refused for either driver
    EXPECT_FALSE(mapConnectionString(QStringLiteral("Data Source='srv,1x';ODBC Driver=ODBC Driver 18 for SQL Server")).error.isEmpty());
}
