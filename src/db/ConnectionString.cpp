#include "db/ConnectionString.h"

#include "db/IniSection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringEncoder>

namespace db {

namespace {
const char *kApp = "物业管理Tessel2011";

QSettings settingsStore(QSettings::Scope scope = QSettings::UserScope)
{
    // Per-user store named by the application; organisation = application keeps one file per product.
    return QSettings(QSettings::IniFormat, scope, QString::fromUtf8(kApp), QString::fromUtf8(kApp));
}

QString odbcBraced(const QString &v)
{
    QString e = v;
    e.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + e + QLatin1Char('}');
}

// ODBC attribute values with ';' '{' '}', blanks at the ends or a leading quote are braced, '}' doubled.
QString odbcValue(const QString &v)
{
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}'))
        || v.trimmed() != v || v.startsWith(QLatin1Char('\'')) || v.startsWith(QLatin1Char('"')))
        return odbcBraced(v);
    return v;
}

// 'value' with inner quotes doubled, so that a quote cannot end the value early.
QString quotedValue(const QString &v)
{
    QString e = v;
    e.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + e + QLatin1Char('\'');
}

// A value written without quotes as long as it reads back unchanged that way; otherwise quoted.
QString bareValue(const QString &v)
{
    if (v.contains(QLatin1Char(';')) || v.trimmed() != v || v.startsWith(QLatin1Char('\''))
        || v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('{')))
        return quotedValue(v);
    return v;
}

// ";key=value" for a setting that is set, nothing for one that is not.
QString optionalPiece(const QString &key, const QString &value)
{
    return value.isEmpty() ? QString() : QStringLiteral(";") + key + QLatin1Char('=') + bareValue(value);
}

// A field of a connection text as a message may show it: never past its own end. A server text
// such as "host,1;PWD=secret" holds more than the port, and the message reaches the screen, the
// terminal and the support log.
QString shownField(const QString &field)
{
    // up to the first ';' or blank, which end a value that was meant to be one word, and never long
    constexpr int kLongest = 16;
    int end = 0;
    while (end < field.size() && end < kLongest && field.at(end) != QLatin1Char(';') && !field.at(end).isSpace())
        ++end;
    return end < field.size() ? field.left(end) + QStringLiteral("…") : field;
}

bool isSqlServerProvider(const QString &p)
{
    const QString l = p.toLower();
    return l.isEmpty() || l.startsWith(QLatin1String("sqloledb")) || l.startsWith(QLatin1String("sqlncli"))
        || l.startsWith(QLatin1String("msoledbsql")) || l == QLatin1String("sql server");
}
}

// The settings are read and written through the file's own lines, not through QSettings' INI
// format, which reads "dbserver,1444" as a list and drops the backslash of "dbserver\INSTANCE".
QString settingsFilePath()
{
    return settingsStore().fileName();
}

QString systemSettingsFilePath()
{
    // the first of the desktop's system configuration folders when it names them, else Qt's (/etc/xdg)
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    const QString first = dirs.section(QLatin1Char(':'), 0, 0);
    if (!first.isEmpty() && QDir::isAbsolutePath(first))
        return first + QLatin1Char('/') + QString::fromUtf8(kApp) + QLatin1Char('/') + QString::fromUtf8(kApp)
            + QStringLiteral(".ini");
    return settingsStore(QSettings::SystemScope).fileName();
}

namespace {
const char *const kKeys[] = {"Svr", "UID", "PWD", "DBname", "Provider", "Driver", "Encrypt", "TrustServerCertificate"};

// The file's text; empty for a file that does not exist. `error` is set when it exists but cannot
// be read. `encoding` receives how it was stored ("UTF-8", "UTF-8 BOM", "UTF-16LE", "UTF-16BE", "GBK").
QString readWholeFile(const QString &path, QString *error, QString *encoding = nullptr)
{
    QFile f(path);
    if (!f.exists())
        return QString();
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取设置文件“") + QDir::toNativeSeparators(path) + QStringLiteral("”：")
            + f.errorString();
        return QString();
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *error = QStringLiteral("无法读取设置文件“") + QDir::toNativeSeparators(path) + QStringLiteral("”：")
            + f.errorString();
        return QString();
    }
    const QString text = ini::decodeSettingsText(bytes, encoding);
    if (encoding && bytes.startsWith("\xEF\xBB\xBF"))
        *encoding = QStringLiteral("UTF-8 BOM");
    return text;
}

// The text in the encoding the file had, so that a file IT or Notepad saved as UTF-16 or GBK keeps
// its form and every other section its bytes.
QByteArray encodeSettingsText(const QString &text, const QString &encoding)
{
    if (encoding == QLatin1String("UTF-8 BOM"))
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (encoding == QLatin1String("UTF-16LE") || encoding == QLatin1String("UTF-16BE")) {
        const bool little = encoding == QLatin1String("UTF-16LE");
        QStringEncoder e(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(e.encode(text));
    }
    if (encoding == QLatin1String("GBK")) {
        // read as GB18030, which holds every character: written back the same way
        QStringEncoder e("GB18030");
        if (e.isValid())
            return e.encode(text);
    }
    return text.toUtf8();
}
} // namespace

SettingsSection readSettingsSection(const QString &section)
{
    SettingsSection r;
    QString error;
    const QString system = systemSettingsFilePath();
    const QString user = settingsFilePath();
    // A section of the user's own replaces the system-wide one whole: its keys belong together (a
    // user's SQL Server settings without a Provider line must not take IT's Provider=SQLite).
    const QMap<QString, QString> own = ini::readSection(readWholeFile(user, &error), section);
    if (!own.isEmpty())
        r.values = own;
    else if (system != user)
        r.values = ini::readSection(readWholeFile(system, &error), section);
    r.error = error;
    return r;
}

DbSettings readDbSettings(QString *error)
{
    const SettingsSection section = readSettingsSection(QStringLiteral("DBConfig"));
    if (error)
        *error = section.error;
    const QMap<QString, QString> &v = section.values;
    DbSettings r;
    r.svr = v.value(QStringLiteral("svr"));
    r.uid = v.value(QStringLiteral("uid"));
    r.pwd = v.value(QStringLiteral("pwd"));
    r.dbName = v.value(QStringLiteral("dbname"));
    r.provider = v.value(QStringLiteral("provider"));
    r.driver = v.value(QStringLiteral("driver"));
    r.encrypt = v.value(QStringLiteral("encrypt"));
    r.trustServerCertificate = v.value(QStringLiteral("trustservercertificate"));
    return r;
}

DbSettings readDbSettings()
{
    return readDbSettings(nullptr);
}

bool hasConnectionSettings(const DbSettings &s)
{
    return !s.svr.trimmed().isEmpty();
}

bool writeSettingsSection(const QString &path, const QString &section, const QList<QPair<QString, QString>> &values,
                          const QStringList &dropKeys, QString *error, bool ownerOnly)
{
    QString readError, encoding;
    const QString old = readWholeFile(path, &readError, &encoding);
    const auto fail = [error, &path](const QString &reason) {
        if (error)
            *error = QStringLiteral("无法写入设置文件“") + QDir::toNativeSeparators(path) + QStringLiteral("”：") + reason;
        return false;
    };
    if (!readError.isEmpty()) {
        if (error)
            *error = readError;
        return false;
    }
    const QString text = ini::replaceInSection(old, section, values, dropKeys);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("不能创建文件夹"));
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!ownerOnly) {
        const QFileInfo existing(path);
        mode = existing.exists() ? existing.permissions()
                                 : mode | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    // a user's file may hold the database password: its owner alone reads it, before a byte is written
    if (!f.setPermissions(mode)) {
        f.cancelWriting();
        return fail(f.errorString());
    }
    const QByteArray bytes = encodeSettingsText(text, encoding);
    if (f.write(bytes) != bytes.size()) {
        const QString reason = f.errorString();
        f.cancelWriting();
        return fail(reason);
    }
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

bool writeDbSettings(const DbSettings &d)
{
    QList<QPair<QString, QString>> values{{QStringLiteral("Svr"), d.svr},
                                          {QStringLiteral("UID"), d.uid},
                                          {QStringLiteral("PWD"), d.pwd},
                                          {QStringLiteral("DBname"), d.dbName}};
    if (!d.provider.isEmpty())
        values.prepend({QStringLiteral("Provider"), d.provider});
    const QPair<const char *, QString> optional[] = {
        {"Driver", d.driver}, {"Encrypt", d.encrypt}, {"TrustServerCertificate", d.trustServerCertificate}};
    for (const auto &o : optional)
        if (!o.second.isEmpty())
            values.append({QString::fromLatin1(o.first), o.second});
    QStringList keys;
    for (const char *k : kKeys)
        keys << QString::fromLatin1(k);
    return writeSettingsSection(settingsFilePath(), QStringLiteral("DBConfig"), values, keys);
}

QString buildConnectionString(const DbSettings &s)
{
    const QString provider = s.provider.isEmpty() ? QStringLiteral("SQLOLEDB.1") : s.provider;
    return QStringLiteral("Provider=") + bareValue(provider) + QStringLiteral(";Password=") + bareValue(s.pwd)
        + QStringLiteral(";Persist Security Info=False;User ID=") + bareValue(s.uid)
        + QStringLiteral(";Initial Catalog=") + quotedValue(s.dbName) + QStringLiteral(";Data Source=")
        + quotedValue(s.svr) + optionalPiece(QStringLiteral("ODBC Driver"), s.driver)
        + optionalPiece(QStringLiteral("Encrypt"), s.encrypt)
        + optionalPiece(QStringLiteral("TrustServerCertificate"), s.trustServerCertificate);
}

QList<QPair<QString, QString>> connectionStringPieces(const QString &cs)
{
    QList<QPair<QString, QString>> out;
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
        const bool braced = i < n && cs.at(i) == QLatin1Char('{');
        if (braced || (i < n && (cs.at(i) == QLatin1Char('\'') || cs.at(i) == QLatin1Char('"')))) {
            // 'a''b' and "a""b" (OLE DB), {a}}b} (ODBC): the closing mark doubled stands for itself
            const QChar q = braced ? QLatin1Char('}') : cs.at(i);
            ++i;
            while (i < n) {
                if (cs.at(i) == q) {
                    if (i + 1 < n && cs.at(i + 1) == q) {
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
            out.append({key, value});
    }
    return out;
}

QMap<QString, QString> parseConnectionString(const QString &cs)
{
    QMap<QString, QString> out;
    for (const auto &kv : connectionStringPieces(cs))
        out.insert(kv.first, kv.second);
    return out;
}

QString defaultOdbcDriver()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ODBC Driver 18 for SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}

bool isMicrosoftOdbcDriver(const QString &driver)
{
    const QString d = driver.trimmed();
    return (d.startsWith(QLatin1String("ODBC Driver"), Qt::CaseInsensitive) && d.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        || d.startsWith(QLatin1String("SQL Server Native Client"), Qt::CaseInsensitive);
}

namespace {
int g_lockTimeoutMs = 5000;
}

int lockTimeoutMs()
{
    return g_lockTimeoutMs;
}

void setLockTimeoutMs(int ms)
{
    g_lockTimeoutMs = qMax(0, ms);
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
        spec.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockTimeoutMs());
        spec.readOnly = kv.value(QStringLiteral("mode")).compare(QLatin1String("Read"), Qt::CaseInsensitive) == 0;
        return spec;
    }

    // An ODBC connection string (it names its driver or a data source) is handed to the driver
    // manager as it is.
    if ((kv.contains(QStringLiteral("driver")) || kv.contains(QStringLiteral("dsn"))) &&
        !kv.contains(QStringLiteral("provider"))) {
        spec.qtDriver = QStringLiteral("QODBC");
        spec.databaseName = cs;
        spec.odbcSqlite = kv.value(QStringLiteral("driver")).contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
        spec.backend = spec.odbcSqlite ? Backend::Sqlite : Backend::SqlServer;
        spec.connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30");
        if (spec.odbcSqlite) {
            // The SQLite driver creates a missing file: refuse it, as the embedded path does. Every
            // Database given is checked, whichever one the driver takes.
            // The driver may read a value differently from this parser (braces, quotes): both
            // readings must name an existing file.
            QStringList files;
            for (const auto &piece : connectionStringPieces(cs))
                if (piece.first == QLatin1String("database"))
                    files << piece.second;
            for (const QString &raw : cs.split(QLatin1Char(';'))) {
                const int eq = raw.indexOf(QLatin1Char('='));
                if (eq > 0 && raw.left(eq).trimmed().compare(QLatin1String("database"), Qt::CaseInsensitive) == 0)
                    files << raw.mid(eq + 1).trimmed();
            }
            if (files.isEmpty())
                files << QString();
            for (const QString &file : files)
                if (file.isEmpty() || !QFileInfo(file).isFile()) {
                    spec.error = QStringLiteral("数据库文件不存在：") + file;
                    break;
                }
        }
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
        // The port goes into the ODBC string as it is: only a number may get there.
        bool ok = false;
        const uint number = port.toUInt(&ok);
        bool digitsOnly = !port.isEmpty();
        for (const QChar ch : port)
            digitsOnly = digitsOnly && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        if (!ok || !digitsOnly || number < 1 || number > 65535) {
            spec.error = QStringLiteral("服务器端口无效：") + shownField(port);
            return spec;
        }
        port = QString::number(number);
    } else if (!server.contains(QLatin1Char('\\'))) {
        port = QStringLiteral("1433");
    }
    QString database = kv.value(QStringLiteral("initial catalog"));
    if (database.isEmpty())
        database = kv.value(QStringLiteral("database"));
    QString driver = kv.value(QStringLiteral("odbc driver"));
    if (driver.isEmpty())
        driver = defaultOdbcDriver();
    spec.qtDriver = QStringLiteral("QODBC");
    spec.backend = Backend::SqlServer;
    // Log-in gives up after 30 s; statements have no time limit (the ODBC default).
    spec.connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30;SQL_ATTR_CONNECTION_TIMEOUT=0");

    if (isMicrosoftOdbcDriver(driver)) {
        // Microsoft's driver speaks Unicode itself and takes the port as "host,port". Driver 18
        // encrypts by default and checks the server's certificate; a server with a self-signed
        // certificate needs TrustServerCertificate=yes, which the settings must say explicitly.
        QString encrypt = kv.value(QStringLiteral("encrypt"));
        if (encrypt.isEmpty())
            encrypt = kv.value(QStringLiteral("use encryption for data"), QStringLiteral("yes"));
        QString trust = kv.value(QStringLiteral("trustservercertificate"));
        if (trust.isEmpty())
            trust = kv.value(QStringLiteral("trust server certificate"), QStringLiteral("no"));
        const QString address = comma >= 0 ? server + QLatin1Char(',') + port : server;
        spec.databaseName = QStringLiteral("DRIVER=") + odbcBraced(driver) + QStringLiteral(";SERVER=") + odbcValue(address)
            + QStringLiteral(";DATABASE=") + odbcValue(database) + QStringLiteral(";UID=")
            + odbcValue(kv.value(QStringLiteral("user id"))) + QStringLiteral(";PWD=")
            + odbcValue(kv.value(QStringLiteral("password"))) + QStringLiteral(";Encrypt=") + odbcValue(encrypt)
            + QStringLiteral(";TrustServerCertificate=") + odbcValue(trust) + QStringLiteral(";MARS_Connection=yes");
        return spec;
    }

    QString odbc = QStringLiteral("DRIVER=") + odbcBraced(driver) + QStringLiteral(";SERVER=") + odbcValue(server);
    if (!port.isEmpty())
        odbc += QStringLiteral(";PORT=") + port;
    odbc += QStringLiteral(";DATABASE=") + odbcValue(database) + QStringLiteral(";UID=")
        + odbcValue(kv.value(QStringLiteral("user id"))) + QStringLiteral(";PWD=")
        + odbcValue(kv.value(QStringLiteral("password")))
        + QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8;MARS_Connection=Yes");
    spec.databaseName = odbc;
    return spec;
}

} // namespace db
