#pragma once
// Statements on SQL Server run through the ODBC API itself, on the connection handle of Qt's ODBC
// driver. Qt's plugin turns its Unicode binding off for FreeTDS and then sends every text as narrow
// varchar (characters outside the server's code page are lost) and an empty QVariant as varbinary;
// here every value is bound with the type the server column expects:
//   QString            SQL_C_WCHAR as nvarchar(4000), longer texts as nvarchar(max)
//   double / float     SQL_C_DOUBLE as float
//   int types          SQL_C_SLONG as int, 64-bit ones SQL_C_SBIGINT as bigint
//   bool               SQL_C_BIT as bit
//   QDate              SQL_C_TYPE_DATE as date
//   QDateTime          SQL_C_TYPE_TIMESTAMP (milliseconds) as datetime2
//   QByteArray         SQL_C_BINARY as varbinary
// A NULL keeps the type of its QVariant (db::null); an empty QVariant goes as an nvarchar NULL,
// which the server converts to any number, date or text column.
#include "db/DbError.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace db::odbc {

// What a statement gave back.
struct Result {
    bool hasRowset = false;     // the statement returned a result set (names and rows below)
    QStringList names;          // the columns of its first result set
    QVector<QVariantList> rows; // values as Qt's drivers give them (typed NULLs included)
    qint64 rowsAffected = -1;   // the last row count the server reported (-1: none, as under NoCount)
};

// The connection handle (SQLHDBC) of an open QODBC connection; nullptr for any other.
void *connectionHandle(const QSqlDatabase &db);

// Runs `sql` once (SQLExecDirectW: FreeTDS sends it as one sp_executesql, or as a plain batch
// without values) on a new statement handle of `hdbc` with `params` bound in order, and reads every
// result. A failure of any ODBC call throws
// DbError with the server's native error number and its message.
Result run(void *hdbc, const QString &sql, const QVariantList &params);

// How one value is bound (exposed for tests): the C type, the SQL type and the column size given
// to SQLBindParameter.
struct Binding {
    short cType = 0;
    short sqlType = 0;
    quint64 columnSize = 0;
    short decimalDigits = 0;
    bool isNull = false;
};
Binding bindingFor(const QVariant &value);

// Texts up to this many UTF-16 units are declared nvarchar(4000), longer ones nvarchar(max).
constexpr int kMaxShortText = 4000;

} // namespace db::odbc
