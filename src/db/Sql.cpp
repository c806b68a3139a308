/*
 * Runs the client's SQL on one of three paths: a connection with an ODBC handle sends the
 * statement to SQL Server through the odbc layer, an SQLite connection is read through SQLite's
 * own handle, and anything else (or an SQLite statement not prepared there) goes through
 * QSqlQuery. Query, execute and insertRow pass their values through checkStatement and bindable
 * and count the statement before sending it. A Query reads its whole result into memory when it is
 * built, and next() and value() then walk the held rows. The statement counter, the delay, the
 * In-list slice size and the untyped-NULL switch are process-wide atomics shared by every
 * connection and thread.
 */
#include "db/Sql.h"

#include "db/OdbcStatement.h"

#include <QLocale>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

#include <sqlite3.h>

namespace db {

namespace {
std::atomic<quint64> g_statements{0};
// Microseconds slept by countStatement for each statement, set by setRoundTripDelay; a value of
// zero or less adds no sleep.
std::atomic<long long> g_delayUs{0};
// Values per In-list slice; setInListSliceSize keeps what it stores between 1 and kMaxBoundValues.
std::atomic<int> g_sliceSize{2000};
// When true, checkStatement refuses an invalid (typeless) QVariant, while a typed NULL from null()
// passes.
std::atomic<bool> g_refuseUntypedNulls{false};
// Largest parameter count checkStatement has seen since the last reset, including statements it
// then refused for having too many values.
std::atomic<int> g_mostBound{0};

void countStatement()
{
    g_statements.fetch_add(1, std::memory_order_relaxed);
    const long long us = g_delayUs.load(std::memory_order_relaxed);
    if (us > 0)
        QThread::usleep(static_cast<unsigned long>(us));
}

// Converts one value for binding: on SQLite a QDate becomes "yyyy-MM-dd" text, a QDateTime
// "yyyy-MM-dd HH:mm:ss" text, and a bool becomes 1 or 0; on SQL Server only a null QString is
// changed.
QVariant bindable(const QVariant &v, Backend backend)
{
    // Only a NULL QVariant (db::null, or one read from the database) means NULL: an empty text read
    // from a widget or a login value (QString() as well as "") goes in as empty text.
    if (v.isNull())
        return v;
    // The variant itself is not null here, so a null QString inside it is replaced with an empty
    // one rather than binding NULL.
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QString(QLatin1String(""));
    if (backend == Backend::Sqlite) {
        // Dates are ISO texts in the embedded database.
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? 1 : 0;
    }
    return v;
}

// What every statement is held to before it is sent, on every backend.
void checkStatement(Connection &c, const QVariantList &params)
{
    if (!c.isOpen())
        throw DbError(DbError::NotOpen, QStringLiteral("对象关闭时，不允许操作。"));
    // Lock-free maximum: on failure compare_exchange_weak reloads `most`, and the loop stops once
    // the stored value is at least params.size().
    for (int most = g_mostBound.load(); params.size() > most && !g_mostBound.compare_exchange_weak(most, int(params.size()));) {
    }
    if (params.size() > kMaxBoundValues)
        throw DbError(DbError::TooManyParameters,
                      QStringLiteral("语句的参数太多：%1 个，数据库最多接受 %2 个。请减少参数后重新发送。")
                          .arg(params.size())
                          .arg(kMaxBoundValues));
    // Checked only while the switch is on, so untyped NULLs pass by default.
    if (g_refuseUntypedNulls.load(std::memory_order_relaxed))
        for (qsizetype i = 0; i < params.size(); ++i)
            if (!params.at(i).isValid())
                throw DbError(DbError::Unknown,
                              QStringLiteral("第 %1 个参数是未指明类型的 NULL。").arg(i + 1));
}

// SQL Server: the statement and its values through the ODBC API, each value bound with its type.
odbc::Result runOnServer(Connection &c, const QString &tsql, const QVariantList &params)
{
    checkStatement(c, params);
    QVariantList values;
    values.reserve(params.size());
    for (const QVariant &v : params)
        values << bindable(v, Backend::SqlServer);
    countStatement();
    // The converted values, not params, are what gets sent.
    return odbc::run(c.odbcHandle(), tsql, values);
}

// Leaves q prepared with every value bound by position, converted for c.backend(); the caller
// executes it and counts it.
void prepareAndBind(QSqlQuery &q, Connection &c, const QString &tsql, const QVariantList &params)
{
    checkStatement(c, params);
    q.setForwardOnly(true);
    if (!q.prepare(c.nativeSql(tsql)))
        throw toDbError(q.lastError());
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindable(params.at(i), c.backend()));
}
// Null when the connection is not SQLite or Qt's driver gives no sqlite3* handle; Query::run then
// uses QSqlQuery alone.
sqlite3 *sqliteHandle(Connection &c)
{
    if (c.backend() != Backend::Sqlite)
        return nullptr;
    const QVariant v = c.database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// A result of the embedded database read through its own handle, giving the names and values Qt's
// driver gives. Qt's driver prepares every "?" as a named placeholder, which SQLite then looks up
// among the names before it, so preparing an In (...) list of n values costs n² (2,000 codes: about
// 2 million name comparisons); plain "?" are numbered as they come. False, with nothing run, when
// the statement is not prepared here; Qt's driver then runs it and says why.
bool readThroughHandle(sqlite3 *h, const QString &sql, const QVariantList &params, QStringList &names,
                       QVector<QVariantList> &rows)
{
    sqlite3_stmt *st = nullptr;
    const void *tail = nullptr;
    // The length includes the terminating zero, and tail is set to the text after the first
    // statement.
    if (sqlite3_prepare16_v2(h, sql.constData(), int((sql.size() + 1) * sizeof(QChar)), &st, &tail) != SQLITE_OK ||
        !st) {
        sqlite3_finalize(st);
        return false;
    }
    // From here the statement is finalized on every return and on the throw below.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(st, sqlite3_finalize);
    // one statement only, as Qt's driver takes
    for (const QChar *t = static_cast<const QChar *>(tail); t && !t->isNull(); ++t)
        if (!t->isSpace())
            return false;
    // A placeholder count that does not match leaves the statement to Qt's driver, which reports
    // the error.
    if (sqlite3_bind_parameter_count(st) != params.size())
        return false;
    // the values as Qt's driver binds them (texts stay alive until the statement goes)
    QStringList texts;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        const auto text = [&](const QString &t) {
            texts << t;   // a null text binds NULL, as in Qt's driver
            return sqlite3_bind_text16(st, i + 1, texts.last().constData(), int(t.size() * sizeof(QChar)), SQLITE_STATIC);
        };
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                rc = sqlite3_bind_int(st, i + 1, v.toInt());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            // UInt goes as a 64-bit integer so values above the int range keep their value.
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::QDateTime:
                rc = text(v.toDateTime().toString(Qt::ISODateWithMs));
                break;
            case QMetaType::QTime:
                rc = text(v.toTime().toString(Qt::ISODateWithMs));
                break;
            // QString and every type not listed above bind as their toString() text.
            default:
                rc = text(v.toString());
                break;
            }
        }
        // Any bind failure falls back to Qt's driver; nothing has been stepped yet.
        if (rc != SQLITE_OK)
            return false;
    }
    const int n = sqlite3_column_count(st);
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names << QString(static_cast<const QChar *>(sqlite3_column_name16(st, i))).remove(QLatin1Char('"'));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                row << QVariant(qlonglong(sqlite3_column_int64(st, i)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(st, i));
                break;
            case SQLITE_NULL:
                // NULL is given a QString type regardless of the column, so isNull() is true and
                // text() returns a null QString.
                row << QVariant(QMetaType::fromType<QString>());
                break;
            case SQLITE_BLOB:
                row << QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)),
                                           sqlite3_column_bytes(st, i)));
                break;
            default:
                // The length comes from the byte count, so texts holding zero characters keep
                // them.
                row << QVariant(QString(static_cast<const QChar *>(sqlite3_column_text16(st, i)),
                                        sqlite3_column_bytes16(st, i) / int(sizeof(QChar))));
                break;
            }
        }
        rows << row;
    }
    // A step error after some rows throws with the code sqlite3_reset reports for the failed step.
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_reset(st);
        throw DbError(code != 0 ? code : DbError::Unknown,
                      QString(static_cast<const QChar *>(sqlite3_errmsg16(h))));
    }
    return true;
}
} // namespace

Query::Query(Connection &c, const QString &tsql, const QVariantList &params)
{
    run(c, tsql, params);
}

Query::Query(const QString &tsql, const QVariantList &params)
{
    run(MainConnection(), tsql, params);
}

// Tries the ODBC handle, then the raw SQLite handle, then QSqlQuery; `counted` keeps a statement
// that falls back from SQLite from being counted twice.
void Query::run(Connection &c, const QString &tsql, const QVariantList &params)
{
    if (c.odbcHandle()) {
        odbc::Result r = runOnServer(c, tsql, params);
        m_names = std::move(r.names);
        m_rows = std::move(r.rows);
        return;
    }
    bool counted = false;
    if (sqlite3 *h = sqliteHandle(c)) {
        checkStatement(c, params);
        QVariantList values;
        values.reserve(params.size());
        for (const QVariant &v : params)
            values << bindable(v, Backend::Sqlite);
        countStatement();
        counted = true;
        // If this fails, prepareAndBind below checks and binds again from the original params.
        if (readThroughHandle(h, c.nativeSql(tsql), values, m_names, m_rows))
            return;
        // not prepared there: Qt's driver runs it, or says why it cannot
        m_names.clear();
        m_rows.clear();
    }
    QSqlQuery q(c.database());
    prepareAndBind(q, c, tsql, params);
    if (!counted)
        countStatement();
    if (!q.exec())
        throw toDbError(q.lastError());
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    m_names.reserve(n);
    for (int i = 0; i < n; ++i)
        m_names << rec.fieldName(i);

    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        m_rows << row;
    }
    // An error met while reading rows is seen only here, after next() has returned false.
    if (q.lastError().isValid())
        throw toDbError(q.lastError());
}

// Once past the last row m_pos stays at the row count, so later calls keep returning false.
bool Query::next()
{
    if (m_pos < m_rows.size())
        ++m_pos;
    return m_pos < m_rows.size();
}

// Example: "a.ID" against the columns {"id"} fails the exact and the case-insensitive passes, then
// searches again for "ID", whose case-insensitive pass finds column 0.
int Query::indexOf(const QString &column) const
{
    // A name that occurs twice ("Select a.*, b.ID") finds its first column, as a recordset does.
    // Most callers spell the column as the database does, so an exact pass comes first; results
    // have few columns, and a linear scan beats hashing the name.
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i) == column)
            return i;
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    // "table.column" names a column of the result by its own name
    const int dot = column.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        return indexOf(column.mid(dot + 1));
    return -1;
}

// Throws when there is no current row, as before the first successful next() or after the last
// row.
const QVariantList &Query::current() const
{
    if (m_pos < 0 || m_pos >= m_rows.size())
        throw DbError(3021, QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。"));
    return m_rows.at(m_pos);
}

QVariant Query::value(int i) const
{
    const QVariantList &row = current();
    if (i < 0 || i >= row.size())
        throw DbError(3265, QStringLiteral("在对应所需名称或序数的集合中，未找到项目。"));
    return row.at(i);
}

QVariant Query::value(const QString &column) const
{
    const int i = indexOf(column);
    if (i < 0)
        throw DbError(3265, QStringLiteral("在对应所需名称或序数的集合中，未找到项目。") + QStringLiteral(" (") + column
                                + QLatin1Char(')'));
    return value(i);
}

// A NULL gives a null QString, which callers can tell apart from an empty text with isNull().
QString Query::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

QString Query::text(int i) const
{
    const QVariant v = value(i);
    return v.isNull() ? QString() : v.toString();
}

// Returns the number of rows the statement touched. On SQL Server the batch becomes, for example,
// "Update T Set A = ?; Select @@RowCount As RowsTouched"; on other backends it is
// QSqlQuery::numRowsAffected(), which is -1 when the driver cannot tell.
int execute(Connection &c, const QString &tsql, const QVariantList &params)
{
    if (c.odbcHandle()) {
        // A server may suppress row counts for every session (user options 512, a login's NoCount),
        // and a trigger may add counts of its own: the statement's count is read from the statement
        // itself, in the same batch. A count that cannot be read is an error, never a success.
        QString batch = tsql.trimmed();
        while (batch.endsWith(QLatin1Char(';')))
            batch.chop(1);
        batch += QStringLiteral("; Select @@RowCount As RowsTouched");
        const odbc::Result r = runOnServer(c, batch, params);
        bool ok = false;
        // Exactly one row with at least one column must come back; anything else, or a value that
        // does not convert, leaves n at -1 and throws.
        const qlonglong n = r.hasRowset && r.rows.size() == 1 && !r.rows.first().isEmpty()
            ? r.rows.first().first().toLongLong(&ok)
            : -1;
        if (!ok || n < 0)
            throw DbError(DbError::Unknown, QStringLiteral("数据库没有报告语句影响的行数，无法确认是否已保存。"));
        return int(n);
    }
    QSqlQuery q(c.database());
    prepareAndBind(q, c, tsql, params);
    countStatement();
    if (!q.exec())
        throw toDbError(q.lastError());
    return q.numRowsAffected();
}

int execute(const QString &tsql, const QVariantList &params)
{
    return execute(MainConnection(), tsql, params);
}

// An invalid QVariant when no row comes back; a NULL in the first column comes back as that NULL
// value.
QVariant scalar(Connection &c, const QString &tsql, const QVariantList &params)
{
    Query q(c, tsql, params);
    if (!q.next())
        return QVariant();
    return q.value(0);
}

// Inserts the fields in their given order and returns the new identity: on SQL Server from Output
// ... Into the @ids table variable, on other backends from lastInsertId().
QVariant insertRow(Connection &c, const QString &table, const QString &identityColumn, const FieldValues &values)
{
    QStringList cols;
    QVariantList params;
    for (const auto &f : values) {
        cols << f.first;
        params << f.second;
    }
    const QString colList = cols.join(QStringLiteral(", "));
    if (c.backend() == Backend::SqlServer) {
        // OUTPUT gives this statement's own identity, which a trigger cannot spoil (@@IDENTITY can);
        // a bare OUTPUT is refused on a table with a trigger (Msg 334), OUTPUT ... INTO is not.
        const QString sql = QStringLiteral("Declare @ids Table (ID bigint); Insert Into ") + table
            + QStringLiteral(" (") + colList + QStringLiteral(") Output Inserted.") + identityColumn
            + QStringLiteral(" Into @ids Values (") + placeholders(int(params.size()))
            + QStringLiteral("); Select ID From @ids");
        Query q(c, sql, params);
        // No row from @ids gives an invalid QVariant.
        return q.next() ? q.value(0) : QVariant();
    }
    const QString sql = QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + colList
        + QStringLiteral(") Values (") + placeholders(int(params.size())) + QStringLiteral(")");
    QSqlQuery q(c.database());
    prepareAndBind(q, c, sql, params);
    countStatement();
    if (!q.exec())
        throw toDbError(q.lastError());
    return q.lastInsertId();
}

// Builds an update that hits the row only while each changed column still holds its original
// value. The parameters follow the placeholders: the new values, then the key, then each non-NULL
// original. Example on SQL Server: Name changed from "A" to "B" gives "Update T Set Name = ? Where
// ID = ? And Cast(Name As nvarchar(max)) = ?" with ["B", key, "A"]. A NULL original adds "Is Null"
// and no parameter.
Statement updateRowStatement(Backend backend, const QString &table, const QString &keyColumn, const QVariant &key,
                             const QList<FieldChange> &changes)
{
    QStringList sets;
    QStringList conds;
    Statement st;
    for (const FieldChange &f : changes) {
        sets << f.column + QStringLiteral(" = ?");
        st.params << f.value;
    }
    st.params << key;
    for (const FieldChange &f : changes) {
        if (f.original.isNull()) {
            conds << f.column + QStringLiteral(" Is Null");
            continue;
        }
        if (backend != Backend::SqlServer) {
            conds << f.column + QStringLiteral(" = ?");
            st.params << f.original;
            continue;
        }
        // The column's type is not known here: each comparison is written so that it holds
        // whatever the column's type is (see the header).
        switch (f.original.typeId()) {
        case QMetaType::QString:
            conds << QStringLiteral("Cast(") + f.column + QStringLiteral(" As nvarchar(max)) = ?");
            st.params << f.original;
            break;
        case QMetaType::QDateTime:
            conds << QStringLiteral("Cast(") + f.column + QStringLiteral(" As datetime) = Cast(? As datetime)");
            st.params << f.original;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            conds << f.column + QStringLiteral(" = ?");
            // The original goes as its shortest exact text, so 0.1 is sent as "0.1" and -0.0 as
            // "0".
            st.params << exactNumberText(f.original.toDouble());
            break;
        default:
            conds << f.column + QStringLiteral(" = ?");
            st.params << f.original;
            break;
        }
    }
    st.sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + sets.join(QStringLiteral(", ")) +
             QStringLiteral(" Where ") + keyColumn + QStringLiteral(" = ?");
    if (!conds.isEmpty())
        st.sql += QStringLiteral(" And ") + conds.join(QStringLiteral(" And "));
    return st;
}

// Sends nothing when there are no changes. A count of zero means the key is gone or an original no
// longer matches, and throws RowChanged.
void updateRow(Connection &c, const QString &table, const QString &keyColumn, const QVariant &key,
               const QList<FieldChange> &changes)
{
    if (changes.isEmpty())
        return;
    const Statement st = updateRowStatement(c.backend(), table, keyColumn, key, changes);
    if (execute(c, st.sql, st.params) == 0)
        throw DbError(DbError::RowChanged, QStringLiteral("无法为更新定位行。一些值可能已在最后一次读取后被更改。"));
}

// Example: 3 gives "?, ?, ?"; 0 or less gives "Null", so "In (Null)" stays valid SQL and matches
// no row.
QString placeholders(int count)
{
    if (count <= 0)
        return QStringLiteral("Null");
    QString s;
    s.reserve(count * 3);
    for (int i = 0; i < count; ++i) {
        if (i)
            s += QStringLiteral(", ");
        s += QLatin1Char('?');
    }
    return s;
}

QVariantList toVariantList(const QStringList &values)
{
    QVariantList l;
    l.reserve(values.size());
    for (const QString &v : values)
        l << v;
    return l;
}

// SQLite opens its transaction with BEGIN IMMEDIATE, which takes the write lock at the start;
// other backends use QSqlDatabase::transaction().
Transaction::Transaction(Connection &c) : m_c(c)
{
    if (!c.isOpen())
        throw DbError(DbError::NotOpen, QStringLiteral("对象关闭时，不允许操作。"));
    if (c.backend() == Backend::Sqlite)
        run(QStringLiteral("BEGIN IMMEDIATE"));
    else if (!c.database().transaction())
        throw toDbError(c.database().lastError());
}

// Rolls back unless commit() succeeded; a rollback error here is not reported.
Transaction::~Transaction()
{
    if (m_done)
        return;
    if (m_c.backend() == Backend::Sqlite) {
        QSqlQuery q(m_c.database());
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        m_c.database().rollback();
    }
}

void Transaction::commit()
{
    if (m_c.backend() == Backend::Sqlite)
        run(QStringLiteral("COMMIT"));
    else if (!m_c.database().commit())
        throw toDbError(m_c.database().lastError());
    // Set only after a successful commit, so a failed commit still leaves the destructor to roll
    // back.
    m_done = true;
}

// Runs SQL directly: it is neither checked nor counted.
void Transaction::run(const QString &statement)
{
    QSqlQuery q(m_c.database());
    if (!q.exec(statement))
        throw toDbError(q.lastError());
}

int inListSliceSize()
{
    return g_sliceSize.load(std::memory_order_relaxed);
}

void setInListSliceSize(int size)
{
    // Values below 1 become 1, values above kMaxBoundValues become kMaxBoundValues.
    g_sliceSize.store(size < 1 ? 1 : (size > kMaxBoundValues ? kMaxBoundValues : size));
}

// Example: a slice size of 2000 and one other value give 1999 per slice, so 4000 values become
// slices of 1999, 1999 and 2. Empty input gives one empty slice, so callers still run one
// statement, with "In (Null)".
QList<QStringList> inListSlices(const QStringList &values, int otherValues)
{
    // the slice and the statement's other values together within the slice size
    const int size = qMax(1, qMin(inListSliceSize(), kMaxBoundValues) - otherValues);
    QList<QStringList> out;
    for (qsizetype i = 0; i < values.size(); i += size)
        out << values.mid(i, size);
    if (out.isEmpty())
        out << QStringList();
    return out;
}

// Returns the stored texts that match any of the values, in the order first read. Repeats are
// dropped only when their texts are exactly equal, and NULLs are skipped.
QStringList matchingTexts(Connection &c, const QString &table, const QString &column, const QStringList &values)
{
    QStringList out;
    QSet<QString> seen;
    for (const QStringList &slice : inListSlices(values)) {
        Query q(c,
                // no Distinct: texts that the database holds equal (letter case, trailing blanks)
                // must each come back as stored
                QStringLiteral("Select ") + column + QStringLiteral(" From ") + table + QStringLiteral(" Where ") +
                    column + QStringLiteral(" In (") + placeholders(int(slice.size())) + QStringLiteral(")"),
                toVariantList(slice));
        while (q.next()) {
            const QString t = q.text(0);
            if (!q.value(0).isNull() && !seen.contains(t)) {
                seen.insert(t);
                out << t;
            }
        }
    }
    return out;
}

// Each field is read with a separate atomic load, so the two may come from different moments while
// other threads run statements.
StatementStats statementStats()
{
    StatementStats s;
    s.statements = g_statements.load();
    s.mostBoundValues = g_mostBound.load();
    return s;
}

void resetStatementStats()
{
    g_statements.store(0);
    g_mostBound.store(0);
}

void setRoundTripDelay(std::chrono::microseconds delay)
{
    g_delayUs.store(delay.count());
}

std::chrono::microseconds roundTripDelay()
{
    return std::chrono::microseconds(g_delayUs.load());
}

// Accepts a QDate, a QDateTime or text. The fast path needs dashes at positions 4 and 7 and a
// blank, a "T" or the end after the day; the date it builds is returned even when it is invalid,
// such as month 13, without trying the other formats.
QDate toDate(const QVariant &v)
{
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    // the common stored form first, without a format parser: yyyy-MM-dd[...]
    if (s.size() >= 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')
        && (s.size() == 10 || s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T'))) {
        bool okY = false, okM = false, okD = false;
        const int y = QStringView(s).mid(0, 4).toInt(&okY);
        const int m = QStringView(s).mid(5, 2).toInt(&okM);
        const int dd = QStringView(s).mid(8, 2).toInt(&okD);
        if (okY && okM && okD)
            return QDate(y, m, dd);
    }
    QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        // dates written without leading zeros ("2024-8-5") or with slashes
        const QString day = s.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('T'), 0, 0);
        d = QDate::fromString(day, QStringLiteral("yyyy-M-d"));
        if (!d.isValid())
            d = QDate::fromString(day, QStringLiteral("yyyy/M/d"));
    }
    return d;
}

// Every "T" becomes a blank and the first 19 characters are read as "yyyy-MM-dd HH:mm:ss"; text
// without a time falls back to toDate() at the start of the day.
QDateTime toDateTime(const QVariant &v)
{
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QString s = v.toString().trimmed();
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = toDate(v);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// Blank or all-space text gives a typed text NULL; trim affects only non-blank text.
QVariant textOrNull(const QString &s, bool trim)
{
    if (s.trimmed().isEmpty())
        return null(Type::Text);
    return trim ? s.trimmed() : s;
}

// Fixed notation with the shortest exact digits, never an exponent: 1e20 gives
// "100000000000000000000".
QString exactNumberText(double v)
{
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// A NULL that carries its type, so checkStatement accepts it even while untyped NULLs are refused.
QVariant null(Type type)
{
    switch (type) {
    case Type::Text:
        return QVariant(QMetaType::fromType<QString>());
    case Type::Number:
        return QVariant(QMetaType::fromType<double>());
    case Type::Integer:
        return QVariant(QMetaType::fromType<qlonglong>());
    case Type::Date:
        return QVariant(QMetaType::fromType<QDate>());
    case Type::DateTime:
        return QVariant(QMetaType::fromType<QDateTime>());
    }
    // Reached only for a Type value outside the cases above; it gives a text NULL.
    return QVariant(QMetaType::fromType<QString>());
}

void setRefuseUntypedNulls(bool refuse)
{
    g_refuseUntypedNulls.store(refuse);
}

bool refusesUntypedNulls()
{
    return g_refuseUntypedNulls.load();
}

} // namespace db
