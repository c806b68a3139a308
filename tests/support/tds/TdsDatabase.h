#pragma once
// The endpoint's database: an SQLite copy of the tables a T-SQL script creates (the project's
// packaging/sqlserver/schema.sql), on which every statement the client sends is really executed.
// What the client sends in T-SQL that SQLite cannot run is translated here (table variables with
// Output ... Into, @@RowCount, Set options, locking hints, Cast forms); the results go back with
// the server's column types (char(n) padded, varchar in code page 936, datetime in 1/300 s, money,
// decimal), and the server's habits are kept: NOCOUNT as a server option, counts of triggers
// before the statement's own, a blocked statement failing with Msg 1222 after the session's lock
// timeout.
#include "TdsEndpoint.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

struct sqlite3;

namespace tds {

struct SchemaColumn {
    QString name;
    QString type;      // lower case: char, varchar, nvarchar, ntext, int, smallint, bit, money, decimal, datetime, float
    int length = 0;    // char/varchar/nvarchar (0: max)
    int precision = 0; // decimal
    int scale = 0;     // decimal
    bool identity = false;
};

struct SchemaTable {
    QString name;
    QList<SchemaColumn> columns;
    const SchemaColumn *column(const QString &name) const;
};

// The script's path (the project's own schema.sql unless given).
QString serverSchemaPath();

class Database {
public:
    // A new database made from the CREATE TABLE statements of the T-SQL script.
    explicit Database(const QString &schemaScript = serverSchemaPath());
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString file() const;

    // The tables and their columns as the script declares them (names as written).
    const QList<SchemaTable> &tables() const { return m_tables; }
    const SchemaTable *table(const QString &name) const;
    // "table.column" (lower case) -> declared type, as Rules::columnTypes takes them.
    QHash<QString, QString> columnTypes() const;

    // The test's own statements, in SQLite, outside every session (filling and reading rows).
    void exec(const QString &sqliteSql, const QVariantList &params = {});
    QVector<QVariantList> rows(const QString &sqliteSql, const QVariantList &params = {});
    QVariant scalar(const QString &sqliteSql, const QVariantList &params = {});
    // Copies the rows of an embedded database (the demo's) into the tables both have, column by
    // column where the names agree (dates become datetime values).
    void copyFrom(const QString &embeddedFile);

    // The server's user options: every session starts with NOCOUNT on (no DONE_COUNT is sent).
    void setNoCount(bool on) { m_noCount.store(on); }
    bool noCount() const { return m_noCount.load(); }
    // Tables with a trigger that reports its own row count (one audit row per row written) before
    // the statement's count; all tables of the script unless set.
    void setCountingTriggers(const QSet<QString> &tables);
    bool hasCountingTrigger(const QString &table) const;
    // The longest wait for a lock when the session set no lock timeout (the server would wait for ever).
    void setLongestWait(int ms) { m_longestWait.store(ms); }
    int longestWait() const { return m_longestWait.load(); }

    // Another connection holds the write lock (a transaction that has written) until released.
    void holdLock();
    void releaseLock();

private:
    friend class DatabaseSession;
    sqlite3 *openHandle(QString *error) const;

    QTemporaryDir m_dir;
    QString m_error;
    QList<SchemaTable> m_tables;
    sqlite3 *m_own = nullptr;
    sqlite3 *m_locker = nullptr;
    std::atomic<bool> m_noCount{false};
    std::atomic<int> m_longestWait{10000};
    mutable std::mutex m_mutex;
    QSet<QString> m_countingTriggers; // lower case
};

// One client connection's session on the database: its own SQLite handle, options and transaction.
class DatabaseSession {
public:
    explicit DatabaseSession(Database &db);
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession &) = delete;
    DatabaseSession &operator=(const DatabaseSession &) = delete;

    // Runs a batch or an RPC's statement with its values.
    Answer run(const Request &r);
    void begin();
    void commit();
    void rollback();

private:
    Answer statement(const QString &tsql, const QList<Param> &values, QList<Result> &results);
    bool ensureTransactionStarted(QString *error);
    bool hasCountingTriggerOn(const QString &table) const;

    Database &m_db;
    sqlite3 *m_h = nullptr;
    bool m_noCount = false;
    int m_lockTimeout = -1;
    qint64 m_rowCount = 0;
    bool m_inTransaction = false; // the client's transaction (begun by the transaction manager)
    bool m_started = false;       // the SQLite transaction behind it has begun
    QSet<QString> m_tableVariables;
};

// A text in code page 936 (the server's varchar and char), characters it lacks as '?'.
QByteArray codePage936(const QString &s);

} // namespace tds
