#include "db/Connection.h"

#include "db/Dialect.h"
#include "db/OdbcStatement.h"
#include "ui/Dialogs.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

namespace db {

namespace {
QAtomicInt connectionSerial;

int errorNumber(const QSqlError &e)
{
    bool ok = false;
    const QString native = e.nativeErrorCode();
    int n = native.toInt(&ok);
    if (ok && n != 0)
        return n;
    // ODBC gives "SQLSTATE" texts; keep a stable non-zero number for them.
    return DbError::Unknown;
}

// A WAL database keeps a -wal file beside it while any connection has it open.
bool walDatabaseAtRest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = f.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3\0")) && header.at(18) == 2 &&
           !QFileInfo::exists(path + QStringLiteral("-wal"));
}

// Read-only, and leaving the folder as it was: a plain read-only open of a WAL database would create
// its -wal and -shm files, and fails where it may not create them. With no -wal file the database
// file holds everything, so it is read as immutable; otherwise the -wal file is read as usual.
QString readOnlyUri(const QString &path)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(walDatabaseAtRest(path) ? QStringLiteral("mode=ro&immutable=1") : QStringLiteral("mode=ro"));
    return QString::fromLatin1(url.toEncoded());
}

QString errorText(const QSqlError &e)
{
    // The server's own text says what went wrong; the driver's text is only a fallback.
    if (!e.databaseText().isEmpty())
        return e.databaseText();
    return e.driverText().isEmpty() ? e.text() : e.driverText();
}
} // namespace

DbError toDbError(const QSqlError &e)
{
    return DbError(errorNumber(e), errorText(e));
}

Connection::Connection()
    : m_name(QStringLiteral("ops-connection-%1").arg(connectionSerial.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

void Connection::open(const QString &connectionString)
{
    close();
    const DriverSpec spec = mapConnectionString(connectionString);
    if (!spec.error.isEmpty())
        throw DbError(DbError::Unknown, spec.error);
    // The SQLite ODBC driver cannot register the server's text comparison that every text column of
    // the schema declares, so the first query would fail: refused here, with the form that works.
    if (spec.odbcSqlite)
        throw DbError(DbError::Unknown,
                      QStringLiteral("不能通过 ODBC 的 SQLite 驱动打开数据库（它没有本系统比较文本的规则）。"
                                     "嵌入式数据库请用 Provider=SQLite;Data Source=<文件>。"));
    if (!QSqlDatabase::isDriverAvailable(spec.qtDriver))
        throw DbError(DbError::Unknown, QStringLiteral("数据库驱动 %1 不可用").arg(spec.qtDriver));
    if (spec.qtDriver == QLatin1String("QSQLITE")) {
        // Opening a missing file would create an empty database: refuse instead.
        const QFileInfo fi(spec.databaseName);
        if (spec.databaseName.isEmpty() || !fi.isFile())
            throw DbError(DbError::Unknown, QStringLiteral("数据库文件不存在：") + spec.databaseName);
    }
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::addDatabase(spec.qtDriver, m_name);
    if (spec.readOnly) {
        db.setDatabaseName(readOnlyUri(spec.databaseName));
        db.setConnectOptions(spec.connectOptions + QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    } else {
        db.setDatabaseName(spec.databaseName);
        db.setConnectOptions(spec.connectOptions);
    }
    if (!db.open()) {
        const DbError err = toDbError(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw err;
    }
    m_backend = spec.backend;
    m_rewrite = spec.backend == Backend::Sqlite;
    m_sqlCache.clear();
    m_odbc = nullptr;
    if (spec.backend == Backend::SqlServer) {
        m_odbc = odbc::connectionHandle(db);
        if (!m_odbc) {
            db.close();
            throw DbError(DbError::Unknown, QStringLiteral("无法取得 ODBC 连接句柄"));
        }
    }
    if (spec.qtDriver == QLatin1String("QSQLITE")) {
        const QVariant v = db.driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
            sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
            if (!h || !registerTsqlFunctions(h) || !registerServerCollation(h))
                throw DbError(DbError::Unknown, QStringLiteral("无法注册数据库函数"));
        }
    }
}

void Connection::close()
{
    m_odbc = nullptr;
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QString Connection::nativeSql(const QString &tsql)
{
    if (!m_rewrite)
        return tsql;
    auto it = m_sqlCache.constFind(tsql);
    if (it != m_sqlCache.constEnd())
        return *it;
    const QString s = tsqlToSqlite(tsql);
    if (m_sqlCache.size() > 4096)
        m_sqlCache.clear();
    m_sqlCache.insert(tsql, s);
    return s;
}

// ---- process-wide connection ----

namespace {
QString g_connectionString;
std::shared_ptr<Connection> g_main;

// Qt's registry of SQL connections is gone by the time static objects die at exit, so the shared
// connection is released when the application object is destroyed, while the registry still exists.
void releaseMainConnection()
{
    g_main.reset();
}

void releaseAtApplicationEnd()
{
    static const bool registered = (qAddPostRoutine(releaseMainConnection), true);
    (void)registered;
}
}

QString &ConnectionString()
{
    return g_connectionString;
}

std::shared_ptr<Connection> mainConnectionHandle()
{
    if (!g_main) {
        releaseAtApplicationEnd();
        g_main = std::make_shared<Connection>();
    }
    return g_main;
}

Connection &MainConnection()
{
    return *mainConnectionHandle();
}

bool OpenMainConnection()
{
    releaseAtApplicationEnd();
    g_main = std::make_shared<Connection>();
    try {
        g_main->open(g_connectionString);
        return true;
    } catch (const DbError &e) {
        ui::dialogs().message(QStringLiteral("错误信息：") + e.description(), QStringLiteral("信息文本"),
                              ui::Icon::Information);
        return false;
    }
}

void ReopenMainConnection()
{
    auto fresh = std::make_shared<Connection>();
    fresh->open(g_connectionString);
    releaseAtApplicationEnd();
    g_main = std::move(fresh);
}

bool ConnectToDatabase(const QString &connectionString, const QString &)
{
    if (!connectionString.isEmpty())
        g_connectionString = connectionString;
    else
        g_connectionString = buildConnectionString(readDbSettings());
    if (OpenMainConnection())
        return true;
    ui::dialogs().message(QStringLiteral("数据库连接失败!"), QStringLiteral("连接提示"), ui::Icon::Information);
    return false;
}

} // namespace db
