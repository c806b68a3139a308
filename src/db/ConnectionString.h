#pragma once
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace db {

enum class Backend { SqlServer, Sqlite };

// The per-user settings the connection string is built from.
struct DbSettings {
    QString svr, uid, pwd, dbName;
    QString provider;   // optional extra key; empty means "SQLOLEDB.1"
    // Optional extra keys for the ODBC driver: "Driver" names it (FreeTDS when empty; Microsoft's
    // "ODBC Driver 18 for SQL Server" on Windows), "Encrypt" and "TrustServerCertificate" go to
    // Microsoft's driver as they are.
    QString driver = {}, encrypt = {}, trustServerCertificate = {};
};

// Settings store: application "物业管理Tessel2011", section "DBConfig" of the per-user INI file
// (see IniSection.h for how values are read and written; every character survives the round trip).
// Below it lies a system-wide file of the same name under /etc/xdg, which IT may deploy once for
// every desktop: a section the user's own file holds (with any key) replaces that section there as a
// whole, since its keys go together (no key is taken from one file and the next from the other). Its folder is the first
// of $XDG_CONFIG_DIRS when that is set.
QString settingsFilePath();
QString systemSettingsFilePath();

// One section of the settings, the user's file over the system-wide one. `error` names a file that
// exists but cannot be read, with the system's reason; its values are then missing.
struct SettingsSection {
    QMap<QString, QString> values;   // keyed by lower-case key
    QString error;
};
SettingsSection readSettingsSection(const QString &section);

DbSettings readDbSettings();
DbSettings readDbSettings(QString *error);
// Settings a connection can be tried with: a server (or, for the embedded database, a file).
bool hasConnectionSettings(const DbSettings &s);

// Rewrites the DBConfig keys and keeps the rest of the file; the file is replaced whole or not at
// all. False when it could not be written.
bool writeDbSettings(const DbSettings &s);
// Writes `values` into the section of the settings file at `path` (other sections, comments and
// keys kept; the keys of `dropKeys` removed first), whole or not at all, in the encoding the file
// had (UTF-8 with or without its mark, UTF-16 or GBK; a new file is UTF-8). A user's file may hold a
// password and is made readable by its owner only; the system-wide file (ownerOnly false) keeps the
// permissions IT gave it, or is readable by all when new (every user's client must read it). False
// with `error` set when it could not be written.
bool writeSettingsSection(const QString &path, const QString &section, const QList<QPair<QString, QString>> &values,
                          const QStringList &dropKeys, QString *error = nullptr, bool ownerOnly = true);

// "Provider=SQLOLEDB.1;Password=" + PWD + ";Persist Security Info=False;User ID=" + UID
//  + ";Initial Catalog='" + DBname + "';Data Source='" + Svr + "'"
// followed by ";ODBC Driver=", ";Encrypt=" and ";TrustServerCertificate=" for those settings that are set
// so that parseConnectionString gives every value back: a quote inside a quoted value is doubled,
// and a password or login that the bare form would cut short (';', a leading quote or brace,
// blanks at the ends) is quoted too.
QString buildConnectionString(const DbSettings &s);

// Parses "key=value;key='value';key={value}..." (keys case-insensitive, stored lower-case; quotes
// and braces removed). A key given twice keeps its last value.
QMap<QString, QString> parseConnectionString(const QString &cs);
// The same pieces in order, every occurrence kept.
QList<QPair<QString, QString>> connectionStringPieces(const QString &cs);

// How a connection string is opened through Qt SQL.
struct DriverSpec {
    QString qtDriver;        // "QSQLITE" or "QODBC"
    QString databaseName;    // file path (QSQLITE) or ODBC connection string (QODBC)
    QString connectOptions;
    Backend backend = Backend::SqlServer;
    bool odbcSqlite = false; // ODBC passthrough to a SQLite driver (no functions can be registered)
    bool readOnly = false;   // "Mode=Read" with the embedded database: opened so that nothing is written
    QString error;           // non-empty when the string cannot be mapped
};
// How long a statement waits for a lock that another connection holds before it fails with
// DbError::heldByAnotherUser(): the server's Lock_Timeout, set on every connection, and the embedded
// database's busy wait. A few seconds: longer, and a window seems frozen; a connection opened
// afterwards takes a changed value.
int lockTimeoutMs();
void setLockTimeoutMs(int ms);

// Refuses (error set) a server port that is not a number from 1 to 65535, and an ODBC string for a
// SQLite driver whose database file does not exist (the driver would create it).
DriverSpec mapConnectionString(const QString &cs);

// The ODBC driver used when the connection string names none: FreeTDS as registered by Debian's
// tdsodbc package; Microsoft's driver on Windows.
QString defaultOdbcDriver();
// Microsoft's own drivers ("ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "SQL
// Server Native Client 11.0"), which take Encrypt/TrustServerCertificate and "host,port", not
// FreeTDS's PORT, TDS_Version and ClientCharset.
bool isMicrosoftOdbcDriver(const QString &driver);

} // namespace db
