#include "db/OdbcStatement.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>
#include <QTime>

#include <sql.h>
#include <sqlext.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <memory>
#include <vector>

namespace db::odbc {

namespace {

// The ODBC API, resolved at run time from the driver manager that Qt's plugin loaded. Linking
// libodbc into the program would put the driver manager's SQL* names in the global scope, where
// they take the place of the driver's own internal calls of the same names (FreeTDS's
// SQLGetTypeInfo then fails, and Qt's plugin loses the fraction of every date and time).
struct Api {
#define OPS_ODBC_FUNCTION(name) decltype(&::name) name = nullptr;
    OPS_ODBC_FUNCTION(SQLAllocHandle)
    OPS_ODBC_FUNCTION(SQLFreeHandle)
    OPS_ODBC_FUNCTION(SQLGetDiagRecW)
    OPS_ODBC_FUNCTION(SQLExecDirectW)
    OPS_ODBC_FUNCTION(SQLBindParameter)
    OPS_ODBC_FUNCTION(SQLNumResultCols)
    OPS_ODBC_FUNCTION(SQLRowCount)
    OPS_ODBC_FUNCTION(SQLMoreResults)
    OPS_ODBC_FUNCTION(SQLDescribeColW)
    OPS_ODBC_FUNCTION(SQLFetch)
    OPS_ODBC_FUNCTION(SQLGetData)
#undef OPS_ODBC_FUNCTION
    bool complete = false;
};

Api resolveApi()
{
    Api a;
#ifdef _WIN32
#define OPS_ODBC_RESOLVE(name) a.name = &::name;
#else
    // RTLD_LOCAL: the names stay out of the global scope
    void *lib = dlopen("libodbc.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!lib)
        lib = dlopen("libodbc.so", RTLD_LAZY | RTLD_LOCAL);
    if (!lib)
        return a;
#define OPS_ODBC_RESOLVE(name) a.name = reinterpret_cast<decltype(a.name)>(dlsym(lib, #name));
#endif
    OPS_ODBC_RESOLVE(SQLAllocHandle)
    OPS_ODBC_RESOLVE(SQLFreeHandle)
    OPS_ODBC_RESOLVE(SQLGetDiagRecW)
    OPS_ODBC_RESOLVE(SQLExecDirectW)
    OPS_ODBC_RESOLVE(SQLBindParameter)
    OPS_ODBC_RESOLVE(SQLNumResultCols)
    OPS_ODBC_RESOLVE(SQLRowCount)
    OPS_ODBC_RESOLVE(SQLMoreResults)
    OPS_ODBC_RESOLVE(SQLDescribeColW)
    OPS_ODBC_RESOLVE(SQLFetch)
    OPS_ODBC_RESOLVE(SQLGetData)
#undef OPS_ODBC_RESOLVE
    a.complete = a.SQLAllocHandle && a.SQLFreeHandle && a.SQLGetDiagRecW && a.SQLExecDirectW && a.SQLBindParameter
        && a.SQLNumResultCols && a.SQLRowCount && a.SQLMoreResults && a.SQLDescribeColW
        && a.SQLFetch && a.SQLGetData;
    return a;
}

const Api &api()
{
    static const Api a = resolveApi();
    return a;
}

// SQL Server's own type codes that FreeTDS reports for its newer types.
constexpr SQLSMALLINT kSsTime2 = -154;
constexpr SQLSMALLINT kSsDateTimeOffset = -155;

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be UTF-16");

const SQLWCHAR *wide(const QString &s)
{
    return reinterpret_cast<const SQLWCHAR *>(s.utf16());
}

QString fromWide(const SQLWCHAR *p, qsizetype units)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(p), units);
}

// "[FreeTDS][SQL Server]Invalid object name 'x'." -> "Invalid object name 'x'."
QString withoutVendorPrefix(QString message)
{
    while (message.startsWith(QLatin1Char('['))) {
        const int close = message.indexOf(QLatin1Char(']'));
        if (close < 0)
            break;
        message.remove(0, close + 1);
    }
    return message.trimmed();
}

// The diagnostics of a failed call: the first native error number and every error message.
DbError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback)
{
    int number = 0;
    QStringList messages;
    for (SQLSMALLINT rec = 1;; ++rec) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(SQL_MAX_MESSAGE_LENGTH + 1);
        SQLSMALLINT length = 0;
        SQLRETURN rc = api().SQLGetDiagRecW(handleType, handle, rec, state, &native, text.data(),
                                            SQLSMALLINT(text.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            text.resize(size_t(length) + 1);
            rc = api().SQLGetDiagRecW(handleType, handle, rec, state, &native, text.data(),
                                      SQLSMALLINT(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        const QString sqlState = fromWide(state, 5);
        // warnings (class 01) ride along with errors; they are not what failed
        if (sqlState.startsWith(QLatin1String("01")))
            continue;
        if (number == 0 && native != 0)
            number = int(native);
        const QString message = withoutVendorPrefix(fromWide(text.data(), qMin<qsizetype>(length, text.size() - 1)));
        if (!message.isEmpty() && !messages.contains(message))
            messages << message;
    }
    if (messages.isEmpty())
        messages << fallback;
    return DbError(number != 0 ? number : DbError::Unknown, messages.join(QLatin1Char('\n')));
}

class StatementHandle {
public:
    explicit StatementHandle(SQLHDBC hdbc)
    {
        const SQLRETURN rc = api().SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &m_h);
        if (!SQL_SUCCEEDED(rc)) {
            m_h = SQL_NULL_HSTMT;
            throw diagnostics(SQL_HANDLE_DBC, hdbc, QStringLiteral("无法分配语句句柄"));
        }
    }
    ~StatementHandle()
    {
        if (m_h != SQL_NULL_HSTMT)
            api().SQLFreeHandle(SQL_HANDLE_STMT, m_h);
    }
    StatementHandle(const StatementHandle &) = delete;
    StatementHandle &operator=(const StatementHandle &) = delete;
    SQLHSTMT get() const { return m_h; }

    void check(SQLRETURN rc, const char *what) const
    {
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
            return;
        throw diagnostics(SQL_HANDLE_STMT, m_h, QString::fromLatin1(what) + QStringLiteral(" 失败"));
    }

private:
    SQLHSTMT m_h = SQL_NULL_HSTMT;
};

// One bound value; it lives, at a fixed address, until the statement has run.
struct Bound {
    Binding binding;
    SQLLEN indicator = 0;
    QString text;
    QByteArray bytes;
    union {
        double d;
        SQLINTEGER i32;
        SQLBIGINT i64;
        unsigned char bit;
        SQL_DATE_STRUCT date;
        SQL_TIMESTAMP_STRUCT timestamp;
    } v{};
};

void fill(Bound &b, const QVariant &value)
{
    b.binding = bindingFor(value);
    if (b.binding.isNull) {
        b.indicator = SQL_NULL_DATA;
        return;
    }
    switch (b.binding.cType) {
    case SQL_C_WCHAR:
        b.text = value.toString();
        b.indicator = SQLLEN(b.text.size()) * SQLLEN(sizeof(SQLWCHAR));
        break;
    case SQL_C_DOUBLE:
        b.v.d = value.toDouble();
        b.indicator = sizeof(double);
        break;
    case SQL_C_SLONG:
        b.v.i32 = SQLINTEGER(value.toInt());
        b.indicator = sizeof(SQLINTEGER);
        break;
    case SQL_C_SBIGINT:
        b.v.i64 = SQLBIGINT(value.toLongLong());
        b.indicator = sizeof(SQLBIGINT);
        break;
    case SQL_C_BIT:
        b.v.bit = value.toBool() ? 1 : 0;
        b.indicator = 1;
        break;
    case SQL_C_TYPE_DATE: {
        const QDate d = value.toDate();
        b.v.date.year = SQLSMALLINT(d.year());
        b.v.date.month = SQLUSMALLINT(d.month());
        b.v.date.day = SQLUSMALLINT(d.day());
        b.indicator = sizeof(SQL_DATE_STRUCT);
        break;
    }
    case SQL_C_TYPE_TIMESTAMP: {
        const QDateTime dt = value.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        b.v.timestamp.year = SQLSMALLINT(d.year());
        b.v.timestamp.month = SQLUSMALLINT(d.month());
        b.v.timestamp.day = SQLUSMALLINT(d.day());
        b.v.timestamp.hour = SQLUSMALLINT(t.hour());
        b.v.timestamp.minute = SQLUSMALLINT(t.minute());
        b.v.timestamp.second = SQLUSMALLINT(t.second());
        b.v.timestamp.fraction = SQLUINTEGER(t.msec()) * 1000000u;
        b.indicator = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
    }
    case SQL_C_BINARY:
        b.bytes = value.toByteArray();
        b.indicator = SQLLEN(b.bytes.size());
        break;
    }
}

SQLPOINTER dataPointer(Bound &b)
{
    switch (b.binding.cType) {
    case SQL_C_WCHAR: {
        // a NULL or empty text still needs a valid buffer
        static SQLWCHAR empty[1] = {0};
        return b.text.isEmpty() ? empty : const_cast<SQLWCHAR *>(wide(b.text));
    }
    case SQL_C_BINARY:
        return b.bytes.data();
    default:
        return &b.v;
    }
}

SQLLEN bufferLength(const Bound &b)
{
    switch (b.binding.cType) {
    case SQL_C_WCHAR:
        return SQLLEN(b.text.size()) * SQLLEN(sizeof(SQLWCHAR));
    case SQL_C_BINARY:
        return SQLLEN(b.bytes.size());
    default:
        return 0;
    }
}

// ---- reading ----

// The first piece's buffer for a column of `size` characters or bytes (0 or huge: unknown, (max)):
// a short column needs no more than its own length, a long value grows the buffer up to the cap.
constexpr qsizetype kMinPiece = 64;
constexpr qsizetype kMaxPiece = 64 * 1024;

qsizetype firstPieceBytes(SQLULEN size, SQLSMALLINT cType)
{
    const qsizetype unit = cType == SQL_C_WCHAR ? qsizetype(sizeof(SQLWCHAR)) : 1;
    if (size == 0 || size >= SQLULEN(kMaxPiece))
        return kMaxPiece;
    return qBound(kMinPiece, qsizetype(size + 1) * unit, kMaxPiece);
}

// A whole character or binary value read in pieces; false for NULL.
bool readPieces(const StatementHandle &h, SQLUSMALLINT column, SQLSMALLINT cType, SQLULEN size, QByteArray &out)
{
    const SQLLEN terminator = cType == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR)) : 0;
    QByteArray buffer(firstPieceBytes(size, cType), Qt::Uninitialized);
    out.clear();
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = api().SQLGetData(h.get(), column, cType, buffer.data(), SQLLEN(buffer.size()), &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        h.check(rc, "SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return false;
        const SQLLEN room = SQLLEN(buffer.size()) - terminator;
        const bool truncated = indicator == SQL_NO_TOTAL || indicator > room;
        const SQLLEN got = truncated ? room : indicator;
        out.append(buffer.constData(), qsizetype(got));
        if (!truncated)
            return true;
        if (buffer.size() < kMaxPiece)
            buffer.resize(qMin(kMaxPiece, buffer.size() * 4));
    }
}

template <typename T>
QVariant nullOf()
{
    return QVariant(QMetaType::fromType<T>());
}

QVariant readValue(const StatementHandle &h, SQLUSMALLINT column, SQLSMALLINT sqlType, SQLULEN size)
{
    SQLLEN indicator = 0;
    switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT: {
        SQLINTEGER v = 0;
        h.check(api().SQLGetData(h.get(), column, SQL_C_SLONG, &v, 0, &indicator), "SQLGetData");
        return indicator == SQL_NULL_DATA ? nullOf<int>() : QVariant(int(v));
    }
    case SQL_BIGINT: {
        SQLBIGINT v = 0;
        h.check(api().SQLGetData(h.get(), column, SQL_C_SBIGINT, &v, 0, &indicator), "SQLGetData");
        return indicator == SQL_NULL_DATA ? nullOf<qlonglong>() : QVariant(qlonglong(v));
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        double v = 0;
        h.check(api().SQLGetData(h.get(), column, SQL_C_DOUBLE, &v, 0, &indicator), "SQLGetData");
        return indicator == SQL_NULL_DATA ? nullOf<double>() : QVariant(v);
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC: {
        // decimal and money are read as their exact digits and converted once, correctly rounded,
        // so that a value read and compared back meets the server's own conversion of the column
        QByteArray raw;
        if (!readPieces(h, column, SQL_C_WCHAR, size, raw))
            return nullOf<double>();
        const QString digits = fromWide(reinterpret_cast<const SQLWCHAR *>(raw.constData()), raw.size() / 2);
        bool ok = false;
        const double v = QLocale::c().toDouble(digits.trimmed(), &ok);
        return ok ? QVariant(v) : QVariant(digits);
    }
    case SQL_TYPE_DATE:
    case SQL_DATE: {
        SQL_DATE_STRUCT d{};
        h.check(api().SQLGetData(h.get(), column, SQL_C_TYPE_DATE, &d, sizeof d, &indicator), "SQLGetData");
        return indicator == SQL_NULL_DATA ? nullOf<QDate>() : QVariant(QDate(d.year, d.month, d.day));
    }
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT t{};
        h.check(api().SQLGetData(h.get(), column, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicator), "SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return nullOf<QDateTime>();
        // to the millisecond (FreeTDS gives a datetime's 1/300 s as .xx0, .xx3 or .xx7); an original
        // is compared as Cast(? As datetime), which rounds it back to the stored value
        return QVariant(QDateTime(QDate(t.year, t.month, t.day),
                                  QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000u))));
    }
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case kSsTime2: {
        QByteArray raw;
        if (!readPieces(h, column, SQL_C_WCHAR, size, raw))
            return nullOf<QTime>();
        const QString s = fromWide(reinterpret_cast<const SQLWCHAR *>(raw.constData()), raw.size() / 2);
        const QTime t = QTime::fromString(s.left(12), Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t) : QVariant(s);
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: {
        QByteArray raw;
        if (!readPieces(h, column, SQL_C_BINARY, size, raw))
            return nullOf<QByteArray>();
        return QVariant(raw);
    }
    case kSsDateTimeOffset:
    default: {
        // texts (char, varchar, nchar, nvarchar, text, ntext), GUIDs and anything else as Unicode text
        QByteArray raw;
        if (!readPieces(h, column, SQL_C_WCHAR, size, raw))
            return nullOf<QString>();
        return QVariant(fromWide(reinterpret_cast<const SQLWCHAR *>(raw.constData()), raw.size() / 2));
    }
    }
}

void readRowset(const StatementHandle &h, SQLSMALLINT columns, Result &r)
{
    QVector<SQLSMALLINT> types(columns);
    QVector<SQLULEN> sizes(columns);
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(columns); ++i) {
        std::vector<SQLWCHAR> name(256);
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLRETURN rc = api().SQLDescribeColW(h.get(), i, name.data(), SQLSMALLINT(name.size()), &nameLength, &type,
                                             &size, &digits, &nullable);
        if (SQL_SUCCEEDED(rc) && nameLength >= SQLSMALLINT(name.size())) {
            name.resize(size_t(nameLength) + 1);
            rc = api().SQLDescribeColW(h.get(), i, name.data(), SQLSMALLINT(name.size()), &nameLength, &type, &size,
                                       &digits, &nullable);
        }
        h.check(rc, "SQLDescribeColW");
        r.names << fromWide(name.data(), nameLength);
        types[i - 1] = type;
        sizes[i - 1] = size;
    }
    for (;;) {
        const SQLRETURN rc = api().SQLFetch(h.get());
        if (rc == SQL_NO_DATA)
            break;
        h.check(rc, "SQLFetch");
        QVariantList row;
        row.reserve(columns);
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(columns); ++i)
            row << readValue(h, i, types[i - 1], sizes[i - 1]);
        r.rows << row;
    }
}

void discardRowset(const StatementHandle &h)
{
    for (;;) {
        const SQLRETURN rc = api().SQLFetch(h.get());
        if (rc == SQL_NO_DATA)
            return;
        h.check(rc, "SQLFetch");
    }
}

} // namespace

void *connectionHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || db.driverName() != QLatin1String("QODBC") || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // Qt registers the handle's type as "SQLHANDLE" (older releases) or gives it as void*
    if (!v.isValid() || (qstrcmp(v.typeName(), "SQLHANDLE") != 0 && qstrcmp(v.typeName(), "void*") != 0))
        return nullptr;
    return *static_cast<SQLHANDLE const *>(v.constData());
}

Binding bindingFor(const QVariant &value)
{
    Binding b;
    b.isNull = value.isNull();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        b.cType = SQL_C_DOUBLE;
        b.sqlType = SQL_DOUBLE;
        b.columnSize = 15;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        b.cType = SQL_C_SLONG;
        b.sqlType = SQL_INTEGER;
        b.columnSize = 10;
        break;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        b.cType = SQL_C_SBIGINT;
        b.sqlType = SQL_BIGINT;
        b.columnSize = 19;
        break;
    case QMetaType::Bool:
        b.cType = SQL_C_BIT;
        b.sqlType = SQL_BIT;
        b.columnSize = 1;
        break;
    case QMetaType::QDate:
        b.cType = SQL_C_TYPE_DATE;
        b.sqlType = SQL_TYPE_DATE;
        b.columnSize = 10;
        break;
    case QMetaType::QDateTime:
        b.cType = SQL_C_TYPE_TIMESTAMP;
        b.sqlType = SQL_TYPE_TIMESTAMP;
        b.columnSize = 23;
        b.decimalDigits = 3;
        break;
    case QMetaType::QByteArray: {
        const qsizetype n = b.isNull ? 0 : value.toByteArray().size();
        b.cType = SQL_C_BINARY;
        b.sqlType = n > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
        b.columnSize = n > 8000 ? quint64(n) : 8000;
        break;
    }
    default: {
        // texts, and whatever else as its text; an empty QVariant is an nvarchar NULL
        const qsizetype n = b.isNull ? 0 : value.toString().size();
        b.cType = SQL_C_WCHAR;
        if (n > kMaxShortText) {
            b.sqlType = SQL_WLONGVARCHAR;
            b.columnSize = quint64(n);
        } else {
            b.sqlType = SQL_WVARCHAR;
            b.columnSize = kMaxShortText;
        }
        break;
    }
    }
    return b;
}

Result run(void *hdbc, const QString &sql, const QVariantList &params)
{
    if (!hdbc)
        throw DbError(DbError::NotOpen, QStringLiteral("对象关闭时，不允许操作。"));
    if (!api().complete)
        throw DbError(DbError::Unknown, QStringLiteral("找不到 ODBC 驱动程序管理器（libodbc）"));
    StatementHandle h(static_cast<SQLHDBC>(hdbc));

    std::vector<std::unique_ptr<Bound>> bound;
    bound.reserve(size_t(params.size()));
    for (qsizetype i = 0; i < params.size(); ++i) {
        bound.push_back(std::make_unique<Bound>());
        Bound &b = *bound.back();
        fill(b, params.at(i));
        h.check(api().SQLBindParameter(h.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, b.binding.cType,
                                       b.binding.sqlType, SQLULEN(b.binding.columnSize), b.binding.decimalDigits,
                                       dataPointer(b), bufferLength(b), &b.indicator),
                "SQLBindParameter");
    }

    Result r;
    // run once, so sent once (FreeTDS: sp_executesql), not prepared and unprepared in two round trips
    SQLRETURN rc = api().SQLExecDirectW(h.get(), const_cast<SQLWCHAR *>(wide(sql)), SQLINTEGER(sql.size()));
    // SQL_NO_DATA: the first statement of the batch gave no count (a searched Update or Delete that
    // met no row, or any write while the server suppresses counts); what follows it is still read
    if (rc != SQL_NO_DATA)
        h.check(rc, "SQLExecDirectW");
    // every result of the batch is read: the first result set is the answer; row counts of
    // triggers come before the statement's own, so the last count is the statement's
    for (bool first = true;; first = false) {
        if (first && rc == SQL_NO_DATA) {
            rc = api().SQLMoreResults(h.get());
            if (rc == SQL_NO_DATA)
                break;
            h.check(rc, "SQLMoreResults");
            continue;
        }
        SQLSMALLINT columns = 0;
        h.check(api().SQLNumResultCols(h.get(), &columns), "SQLNumResultCols");
        if (columns > 0) {
            if (!r.hasRowset) {
                r.hasRowset = true;
                readRowset(h, columns, r);
            } else {
                discardRowset(h);
            }
        } else {
            SQLLEN count = -1;
            h.check(api().SQLRowCount(h.get(), &count), "SQLRowCount");
            if (count >= 0)
                r.rowsAffected = count;
        }
        rc = api().SQLMoreResults(h.get());
        if (rc == SQL_NO_DATA)
            break;
        h.check(rc, "SQLMoreResults");
    }
    return r;
}

} // namespace db::odbc
