#pragma once
// A test double of SQL Server's side of the wire: enough TDS 7.4 for FreeTDS (through unixODBC and
// Qt's ODBC plugin) to log in without encryption and run statements. It records what the client
// sends (statement texts, RPC names, every parameter's declared type and value, transaction
// requests), answers with what the test's handler gives, and refuses, when told to, what the
// server refuses. Given a Database (TdsDatabase.h) it executes every statement there instead.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tds {

// One RPC parameter as it arrived.
struct Param {
    QString name;       // "@P1", or empty for a positional one
    QString declared;   // as the server prints it: "nvarchar(4000)", "varchar(6)", "varbinary(1)", "datetime2(7)", "float"
    quint8 typeId = 0;  // TDS type byte
    bool output = false;
    bool isNull = false;
    QVariant value;     // QString, qlonglong, double, bool, QDate, QTime, QDateTime, QByteArray; decimals as QString
    QString text;       // the value in a fixed form ("2024-01-02 03:04:05.0030000", "12.3400"); empty for NULL
    qint64 ticks = -1;  // date/time types: 100 ns units of the time of day (for the datetime comparison)
    QByteArray raw;     // value bytes as sent (varchar: in the collation's code page)
};

struct Request {
    enum Kind { Batch, Rpc, Transaction, Attention };
    Kind kind = Batch;
    int connection = 0;     // which client connection (1, 2, ...)
    QString rpc;            // "sp_prepexec", "sp_executesql", ... (Rpc)
    QString statement;      // the batch text, or the RPC's statement (@stmt; sp_execute: the prepared one)
    QList<Param> params;    // every RPC parameter, the procedure's own included
    int ownParams = 0;      // how many of params are the procedure's own (@handle, @params, @stmt, ...)
    QString transaction;    // "begin", "commit", "rollback" (Transaction)
    QStringList faults;     // refusals and traps that this request ran into ("206 ...", "datetime2 ...")

    // The statement's own values (the parameters after the procedure's own).
    QList<Param> values() const { return params.mid(ownParams); }
};

enum ColType { Int, BigInt, Float, NVarChar, DateTime, Date, Bit, Money, SmallInt, Char, VarChar, Decimal };

struct Column {
    Column() = default;
    Column(const QString &n, ColType t, int len = 0, int prec = 0, int sc = 0)
        : name(n), type(t), length(len), precision(prec), scale(sc)
    {
    }
    QString name;
    ColType type = NVarChar;
    int length = 0;    // Char, VarChar: bytes in code page 936 (a Char value is padded to it)
    int precision = 0; // Decimal
    int scale = 0;     // Decimal
};

// One result of an answer: a result set (columns given) or a row count.
struct Result {
    QList<Column> columns;
    QVector<QVariantList> rows;
    qint64 count = -1; // rows touched, for a result without columns (-1: no count)
    bool noCount = false; // a result set under NOCOUNT: its DONE carries no count either
};

struct Answer {
    QList<Result> results;
    int errorNumber = 0;
    int errorState = 1;
    int errorClass = 16;
    QString errorMessage;

    bool passed = false; // the handler leaves this statement to the database
    QStringList faults;  // what the statement ran into, recorded with the request

    static Answer none() { return {}; }
    static Answer pass();
    // A write as the server answers it: its row count, then the count the batch reads back
    // ("Select @@RowCount") as a one-row result set.
    static Answer written(qint64 n);
    static Answer count(qint64 n);
    static Answer rowset(const QList<Column> &columns, const QVector<QVariantList> &rows);
    static Answer error(int number, const QString &message, int state = 1, int cls = 16);
    Answer &then(const Answer &more); // appends the other's results
};

// What the server refuses (or gets wrong) and the test switches on.
struct Rules {
    // Column types by "table.column" (lower case, brackets removed); "column" alone also matches.
    // Used to tie parameters to the columns they go into or are compared with.
    QHash<QString, QString> columnTypes;
    // Msg 206: a NULL declared varbinary going into a float/real/date/datetime2/time column.
    bool nullVarbinary = false;
    // ... or into any column at all (for a test that knows no binary column exists).
    bool anyVarbinary = false;
    // Msg 334: Output Inserted... without Into on these tables (lower case).
    QSet<QString> triggerTables;
    // Msg 8003: more than 2,100 parameters in one request.
    bool parameterLimit = false;
    // A varchar parameter holding characters outside code page 936: the server would keep "?" or cut
    // the value. Recorded as a fault; refused with Msg 50000 when this is on.
    bool codePage = false;
    // Msg 402: "=" on a text/ntext parameter or column.
    bool textEquality = false;
    // A Where that compares a datetime column with a datetime2 parameter whose value is not exactly
    // a datetime value matches no row (from compatibility level 130 the column converts exactly).
    bool datetimeTrap = false;
    // The datetime values the rows hold, when the test knows them: the comparison then matches only a
    // parameter equal to one of them as the server converts it (.003 is .0033333). Without them the
    // parameter is taken to be the value as read.
    QList<QDateTime> storedDatetimes;

    static Rules all(); // every switch on
};

class Database;
class DatabaseSession;

class Endpoint {
public:
    using Handler = std::function<Answer(const Request &)>;

    Endpoint();
    ~Endpoint(); // stops
    Endpoint(const Endpoint &) = delete;
    Endpoint &operator=(const Endpoint &) = delete;

    // Listens on 127.0.0.1 on a free port. False (and error()) when it cannot.
    bool start();
    // Closes every connection and joins the threads; returns within a fraction of a second.
    void stop();
    quint16 port() const { return m_port; }
    QString error() const;

    // "Provider=SQLOLEDB.1;...;Data Source='127.0.0.1,PORT'", the settings form the client maps to FreeTDS.
    QString connectionString(const QString &database = QStringLiteral("wy"), const QString &user = QStringLiteral("sa"),
                             const QString &password = QStringLiteral("pw")) const;

    // Called on the endpoint's threads for every statement request; the default answers DONE without a count.
    void setHandler(Handler h);
    void setRules(const Rules &r);
    // Every statement is executed on this database, each connection in its own session; the
    // handler, when set, still answers first for statements it gives an answer to (see Answer::pass).
    void setDatabase(std::shared_ptr<Database> db);
    std::shared_ptr<Database> database() const;

    QList<Request> requests() const;
    void clearRequests();
    // Statement requests only (batches and RPCs other than sp_unprepare), the session's own set-up left out.
    QList<Request> statements() const;
    int connectionsAccepted() const { return m_accepted.load(); }
    int loginsCompleted() const { return m_logins.load(); }
    // Last LOGIN7 values seen.
    QString lastLoginUser() const;
    QString lastLoginPassword() const;
    QString lastLoginDatabase() const;

    // Longest a message (all packets of one request) may be before the connection is dropped.
    static constexpr int kMaxMessage = 16 * 1024 * 1024;

private:
    friend class Session;
    void acceptLoop();
    void serve(int fd, int connection);
    void record(const Request &r);
    Answer answer(const Request &r, DatabaseSession *session);
    Rules rules() const;

    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    Handler m_handler;
    Rules m_rules;
    std::shared_ptr<Database> m_db;
    QString m_error;
    QString m_user, m_password, m_database;

    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_logins{0};
    std::thread m_acceptThread;
    std::mutex m_threadsMutex;
    std::vector<std::thread> m_threads;
    std::vector<int> m_fds;
};

// The declared type as the server prints it, from a TYPE_INFO (exposed for the endpoint's own tests).
QString declaredType(quint8 typeId, int maxLength, int precision, int scale);

} // namespace tds
