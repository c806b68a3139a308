#pragma once
#include "db/ConnectionString.h"
#include "db/DbError.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace db {

// One database connection: a Qt SQL connection plus the dialect that the T-SQL texts need on it.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens with a connection string of the forms that mapConnectionString() accepts.
    // Throws DbError when the open fails.
    void open(const QString &connectionString);
    void close();
    bool isOpen() const;

    Backend backend() const { return m_backend; }
    // An embedded database opened read-only without locks (immutable): nothing stops another program
    // from changing it while it is read, so the reader must check the file itself.
    bool isLockFree() const { return m_lockFree; }
    QSqlDatabase database() const;
    const QString &connectionName() const { return m_name; }

    // The statement text as this backend runs it (T-SQL as written, or rewritten for SQLite).
    QString nativeSql(const QString &tsql);

    // The ODBC connection handle (SQLHDBC) when this is SQL Server through Qt's ODBC driver: its
    // statements are bound through the ODBC API (OdbcStatement). nullptr otherwise.
    void *odbcHandle() const { return m_odbc; }

private:
    QString m_name;
    void *m_odbc = nullptr;
    Backend m_backend = Backend::SqlServer;
    bool m_rewrite = false;
    bool m_lockFree = false;
    QHash<QString, QString> m_sqlCache;
};

// The connection string in use; set by ConnectToDatabase.
QString &ConnectionString();
// The one shared connection. Before the first connect it is an unopened connection.
Connection &MainConnection();
// Shared handle of the current MainConnection (what replaced it stays alive while held).
std::shared_ptr<Connection> mainConnectionHandle();

// Sets ConnectionString from the given text, or, when it is empty, from the settings; then
// OpenMainConnection. On failure shows "数据库连接失败!" (title "连接提示") and returns false.
bool ConnectToDatabase(const QString &connectionString, const QString &thirdField);
// Puts a new connection in place of MainConnection and opens it with ConnectionString.
// On failure shows "错误信息：" + description (title "信息文本") and returns false.
bool OpenMainConnection();
// Opens a new connection with ConnectionString and only then puts it in place of MainConnection, so
// that a failed open leaves the working connection in use. Throws DbError when the open fails.
void ReopenMainConnection();

} // namespace db
