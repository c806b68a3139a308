#pragma once
#include <QMap>
#include <QString>

namespace db {

enum class Backend { SqlServer, Sqlite };

// The per-user settings the connection string is built from.
struct DbSettings {
    QString svr, uid, pwd, dbName;
    QString provider;   // optional extra key; empty means "SQLOLEDB.1"
};

// Settings store: application "物业管理Tessel2011", section "DBConfig".
DbSettings readDbSettings();
void writeDbSettings(const DbSettings &s);   // used by the demo set-up and tests only

// "Provider=SQLOLEDB.1;Password=" + PWD + ";Persist Security Info=False;User ID=" + UID
//  + ";Initial Catalog='" + DBname + "';Data Source='" + Svr + "'"
QString buildConnectionString(const DbSettings &s);

// Parses "key=value;key='value';..." (keys case-insensitive, stored lower-case; quotes removed).
QMap<QString, QString> parseConnectionString(const QString &cs);

// How a connection string is opened through Qt SQL.
struct DriverSpec {
    QString qtDriver;        // "QSQLITE" or "QODBC"
    QString databaseName;    // file path (QSQLITE) or ODBC connection string (QODBC)
    QString connectOptions;
    Backend backend = Backend::SqlServer;
    bool odbcSqlite = false; // ODBC passthrough to a SQLite driver (no functions can be registered)
    QString error;           // non-empty when the string cannot be mapped
};
DriverSpec mapConnectionString(const QString &cs);

// Name of the FreeTDS driver as registered by Debian's tdsodbc package.
QString defaultOdbcDriver();

} // namespace db
