#include "db/Connection.h"

#include "db/Dialect.h"
#include "db/OdbcStatement.h"
#include "ui/Dialogs.h"
#include "ui/LocalPath.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool statFile(const QString &path, struct stat *st)
{
    return ::stat(ui::encodeLocalPath(path).constData(), st) == 0;
}

// A folder we may not write by its permissions (or at all): root, who may write anyway, must not
// leave files in a folder that was made read-only either.
bool folderReadOnly(const QString &file)
{
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    const QByteArray folder = ui::encodeLocalPath(slash <= 0 ? QStringLiteral("/") : file.left(slash));
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0 || ::access(folder.constData(), W_OK) != 0)
        return true;
    const mode_t bit = st.st_uid == ::geteuid() ? S_IWUSR : st.st_gid == ::getegid() ? S_IWGRP : S_IWOTH;
    return (st.st_mode & bit) == 0;
}

// The file's header says it is a WAL database.
bool walHeader(const QString &file)
{
    const int fd = ::open(ui::encodeLocalPath(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char header[20];
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    return n == 20 && std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2;
}

QString percentEncoded(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding("/"));
}

// Read-only. The ordinary read-only open takes part in the database's locking and sees every
// committed change whole (one read transaction gives the run one state). Where that cannot work
// (a WAL database in a folder we may not write, without its -shm file) the file is read as
// immutable, without locks: the caller must check that the file did not change during the run.
QString readOnlyUri(const QString &path, bool *lockFree)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString uri = QStringLiteral("file:") + percentEncoded(ui::encodeLocalPath(file));
    *lockFree = false;
    struct stat st {};
    const bool wal = statFile(file + QStringLiteral("-wal"), &st);
    const qint64 walSize = wal ? qint64(st.st_size) : 0;
    // a database with a rollback journal takes its locks on the file itself: no other file is needed
    if (!walHeader(file) || !folderReadOnly(file) || statFile(file + QStringLiteral("-shm"), &st))
        return uri + QStringLiteral("?mode=ro");
    if (walSize > 0)
        throw DbError(DbError::Unknown,
                      QStringLiteral("数据库文件 %1 旁有未并入的日志文件 %1-wal，但没有 %1-shm，且所在文件夹不可写，"
                                     "无法读到完整的数据（请在可写的文件夹中用数据库程序打开并关闭一次，或复制到可写的文件夹）")
                          .arg(file));
    *lockFree = true;
    return uri + QStringLiteral("?mode=ro&immutable=1");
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
        struct stat st {};
        if (spec.databaseName.isEmpty() || !statFile(spec.databaseName, &st) || !S_ISREG(st.st_mode))
            throw DbError(DbError::Unknown, QStringLiteral("数据库文件不存在：") + spec.databaseName);
    }
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::addDatabase(spec.qtDriver, m_name);
    m_lockFree = false;
    if (spec.readOnly) {
        db.setDatabaseName(readOnlyUri(spec.databaseName, &m_lockFree));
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
        // A blocked statement (an UpdLock read, a write behind another session's lock) fails with
        // Msg 1222 after the time-out instead of waiting for ever. Sent as a batch of its own: a SET
        // inside sp_prepexec would end with it. The number is the program's own, never a user's value.
        QSqlQuery set(db);
        set.setForwardOnly(true);   // else the driver wraps it in sp_cursoropen, and it would end there too
        if (!set.exec(QStringLiteral("Set Lock_Timeout %1").arg(lockTimeoutMs()))) {
            const DbError err = toDbError(set.lastError());
            set = QSqlQuery();
            db.close();
            m_odbc = nullptr;
            throw err;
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
