#include "db/ConnectionString.h"

#include <QSettings>

namespace db {

namespace {
const char *kApp = "物业管理Tessel2011";

QSettings settingsStore()
{
    // Per-user store named by the application; organisation = application keeps one file per product.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromUtf8(kApp), QString::fromUtf8(kApp));
}

// ODBC attribute values with ';' '{' '}' or blanks at the ends must be braced, '}' doubled.
QString odbcValue(const QString &v)
{
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}'))
        || v.trimmed() != v) {
        QString e = v;
        e.replace(QLatin1String("}"), QLatin1String("}}"));
        return QLatin1Char('{') + e + QLatin1Char('}');
    }
    return v;
}

bool isSqlServerProvider(const QString &p)
{
    const QString l = p.toLower();
    return l.isEmpty() || l.startsWith(QLatin1String("sqloledb")) || l.startsWith(QLatin1String("sqlncli"))
        || l.startsWith(QLatin1String("msoledbsql")) || l == QLatin1String("sql server");
}
}

DbSettings readDbSettings()
{
    QSettings s = settingsStore();
    s.beginGroup(QStringLiteral("DBConfig"));
    DbSettings r;
    r.svr = s.value(QStringLiteral("Svr")).toString();
    r.uid = s.value(QStringLiteral("UID")).toString();
    r.pwd = s.value(QStringLiteral("PWD")).toString();
    r.dbName = s.value(QStringLiteral("DBname")).toString();
    r.provider = s.value(QStringLiteral("Provider")).toString();
    return r;
}

void writeDbSettings(const DbSettings &d)
{
    QSettings s = settingsStore();
    s.beginGroup(QStringLiteral("DBConfig"));
    s.setValue(QStringLiteral("Svr"), d.svr);
    s.setValue(QStringLiteral("UID"), d.uid);
    s.setValue(QStringLiteral("PWD"), d.pwd);
    s.setValue(QStringLiteral("DBname"), d.dbName);
    if (d.provider.isEmpty())
        s.remove(QStringLiteral("Provider"));
    else
        s.setValue(QStringLiteral("Provider"), d.provider);
    s.sync();
}

QString buildConnectionString(const DbSettings &s)
{
    const QString provider = s.provider.isEmpty() ? QStringLiteral("SQLOLEDB.1") : s.provider;
    return QStringLiteral("Provider=") + provider + QStringLiteral(";Password=") + s.pwd
        + QStringLiteral(";Persist Security Info=False;User ID=") + s.uid + QStringLiteral(";Initial Catalog='")
        + s.dbName + QStringLiteral("';Data Source='") + s.svr + QStringLiteral("'");
}

QMap<QString, QString> parseConnectionString(const QString &cs)
{
    QMap<QString, QString> out;
    int i = 0;
    const int n = cs.size();
    while (i < n) {
        // key
        int eq = cs.indexOf(QLatin1Char('='), i);
        int semi = cs.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // a piece without '=' is ignored
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = cs.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && cs.at(i) == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && (cs.at(i) == QLatin1Char('\'') || cs.at(i) == QLatin1Char('"'))) {
            const QChar q = cs.at(i++);
            while (i < n) {
                if (cs.at(i) == q) {
                    if (i + 1 < n && cs.at(i + 1) == q) { // doubled quote inside
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += cs.at(i++);
            }
            int next = cs.indexOf(QLatin1Char(';'), i);
            i = next < 0 ? n : next + 1;
        } else {
            int next = cs.indexOf(QLatin1Char(';'), i);
            value = cs.mid(i, (next < 0 ? n : next) - i).trimmed();
            i = next < 0 ? n : next + 1;
        }
        if (!key.isEmpty())
            out.insert(key, value);
    }
    return out;
}

QString defaultOdbcDriver()
{
    return QStringLiteral("FreeTDS");
}

DriverSpec mapConnectionString(const QString &cs)
{
    DriverSpec spec;
    const QMap<QString, QString> kv = parseConnectionString(cs);
    const QString provider = kv.value(QStringLiteral("provider"));

    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        spec.qtDriver = QStringLiteral("QSQLITE");
        spec.databaseName = kv.value(QStringLiteral("data source"));
        spec.backend = Backend::Sqlite;
        spec.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000");
        return spec;
    }

    // An ODBC connection string (it names its driver) is handed to the driver manager as it is.
    if (kv.contains(QStringLiteral("driver")) && !kv.contains(QStringLiteral("provider"))) {
        spec.qtDriver = QStringLiteral("QODBC");
        spec.databaseName = cs;
        spec.odbcSqlite = kv.value(QStringLiteral("driver")).contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
        spec.backend = spec.odbcSqlite ? Backend::Sqlite : Backend::SqlServer;
        spec.connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30");
        return spec;
    }

    if (!isSqlServerProvider(provider)) {
        spec.error = QStringLiteral("不支持的数据库提供程序：") + provider;
        return spec;
    }

    // SQL Server through FreeTDS. "host,port" and "host\instance" are both SQL Server's own forms.
    QString server = kv.value(QStringLiteral("data source"));
    if (server.isEmpty())
        server = kv.value(QStringLiteral("server"));
    QString port;
    const int comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    } else if (!server.contains(QLatin1Char('\\'))) {
        port = QStringLiteral("1433");
    }
    QString database = kv.value(QStringLiteral("initial catalog"));
    if (database.isEmpty())
        database = kv.value(QStringLiteral("database"));
    const QString driver = kv.value(QStringLiteral("odbc driver"), defaultOdbcDriver());

    QString odbc = QStringLiteral("DRIVER={") + driver + QStringLiteral("};SERVER=") + odbcValue(server);
    if (!port.isEmpty())
        odbc += QStringLiteral(";PORT=") + port;
    odbc += QStringLiteral(";DATABASE=") + odbcValue(database) + QStringLiteral(";UID=")
        + odbcValue(kv.value(QStringLiteral("user id"))) + QStringLiteral(";PWD=")
        + odbcValue(kv.value(QStringLiteral("password")))
        + QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8;MARS_Connection=Yes");
    spec.qtDriver = QStringLiteral("QODBC");
    spec.databaseName = odbc;
    spec.backend = Backend::SqlServer;
    // Log-in gives up after 30 s; statements have no time limit (the ODBC default).
    spec.connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30;SQL_ATTR_CONNECTION_TIMEOUT=0");
    return spec;
}

} // namespace db
