#pragma once
// Statements on a Connection. Every value is a bound parameter ("?" in the statement text);
// the texts themselves are T-SQL and are rewritten for the embedded database by the Connection.
#include "db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <chrono>
#include <memory>

namespace db {

DbError toDbError(const QSqlError &e);

// A read-only, forward-only result read completely into memory when it is opened, so that a
// following statement never meets an unread result set (SQL Server) and the connection is free.
class Query {
public:
    Query(Connection &c, const QString &tsql, const QVariantList &params = {});
    explicit Query(const QString &tsql, const QVariantList &params = {}); // on MainConnection

    // Row cursor: starts before the first row.
    bool next();
    bool eof() const { return m_pos >= m_rows.size(); }
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    void first() { m_pos = -1; }

    int columnCount() const { return int(m_names.size()); }
    QString columnName(int i) const { return m_names.value(i); }
    int indexOf(const QString &column) const; // case-insensitive; -1 when absent

    // Values of the current row. Unknown columns throw DbError (as a recordset does).
    QVariant value(int i) const;
    QVariant value(const QString &column) const;
    bool isNull(const QString &column) const { return value(column).isNull(); }
    // The value as text; NULL gives an empty text.
    QString text(const QString &column) const;
    QString text(int i) const;

    const QVector<QVariantList> &rows() const { return m_rows; }

private:
    void run(Connection &c, const QString &tsql, const QVariantList &params);
    const QVariantList &current() const;

    QStringList m_names;
    QVector<QVariantList> m_rows;
    int m_pos = -1;
};

// Runs an Insert, Update or Delete; returns the number of rows touched.
int execute(Connection &c, const QString &tsql, const QVariantList &params = {});
int execute(const QString &tsql, const QVariantList &params = {});

// The first column of the first row, or a null QVariant when there is no row.
QVariant scalar(Connection &c, const QString &tsql, const QVariantList &params = {});

using FieldValues = QList<QPair<QString, QVariant>>;

// Adds a row ("an updatable result set given a new row") and returns the identity the database gave it.
QVariant insertRow(Connection &c, const QString &table, const QString &identityColumn, const FieldValues &values);

// A change of one column for an optimistic update: the value to write and the value as read.
struct FieldChange {
    QString column;
    QVariant value;
    QVariant original;
};

// The Update statement of updateRow and its values in binding order. A NULL original is compared
// with Is Null on every backend. On SQL Server, whose column types are not known here:
//  - a text original as Cast(column As nvarchar(max)) = ?, since "=" is refused on text/ntext;
//  - a date-and-time original as Cast(column As datetime) = Cast(? As datetime): the parameter goes
//    as datetime2, and a stored datetime (1/300 s steps) never equals it exactly, so both sides are
//    compared in datetime's own precision;
//  - a double original (read from a float, real, decimal or money column) as column = ? with its
//    exact digits as text (exactNumberText), which the server converts to the column's own type:
//    a decimal or money column compares exactly, never through a float conversion of the column.
struct Statement {
    QString sql;
    QVariantList params;
};
Statement updateRowStatement(Backend backend, const QString &table, const QString &keyColumn, const QVariant &key,
                             const QList<FieldChange> &changes);

// Updates the row with the given key, but only while every changed column still holds its
// original value. A row changed or deleted by someone else since it was read is not written and
// DbError::RowChanged is thrown.
void updateRow(Connection &c, const QString &table, const QString &keyColumn, const QVariant &key,
               const QList<FieldChange> &changes);

// One transaction on a connection, rolled back unless committed. On the embedded database it takes
// the write lock at once (BEGIN IMMEDIATE), so that no other writer comes between what it reads
// first and what it then writes.
class Transaction {
public:
    explicit Transaction(Connection &c);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    void run(const QString &statement);
    Connection &m_c;
    bool m_done = false;
};

// "?, ?, ?" for an In (...) condition with one placeholder per value ("Null" for none, which matches nothing).
QString placeholders(int count);
QVariantList toVariantList(const QStringList &values);

// SQL Server refuses a statement with more than 2,100 parameters, and the procedure FreeTDS runs a
// statement through counts its own: sp_executesql two (@stmt, @params), a prepared statement's
// sp_prepexec three (@handle, @params, @stmt). 2,097 leaves room for either. Every statement sent
// here is held to that on every backend: a longer one throws DbError::TooManyParameters before it
// is sent.
constexpr int kMaxBoundValues = 2097;

// Longest In (...) list bound in one statement (2,000); longer lists are sent in slices.
int inListSliceSize();
// Changes the slice size (tests make it small to run the sliced paths on small fixtures).
void setInListSliceSize(int size);
// The list cut into slices, in order, each short enough that with `otherValues` more bound values
// the statement binds at most inListSliceSize() values (one empty slice for an empty list).
QList<QStringList> inListSlices(const QStringList &values, int otherValues = 0);

// The texts of `column` in `table`, exactly as stored, that equal one of `values` by the database's
// own comparison; asked in slices, each text once.
QStringList matchingTexts(Connection &c, const QString &table, const QString &column, const QStringList &values);

// ---- statement counting and the round-trip model ----
struct StatementStats {
    quint64 statements = 0;
    int mostBoundValues = 0;   // the most values one statement bound
};
StatementStats statementStats();
void resetStatementStats();
// A fixed delay added to every statement sent, to model the network round trip to a server.
void setRoundTripDelay(std::chrono::microseconds delay);
std::chrono::microseconds roundTripDelay();

// ---- NULLs that carry their server type ----
// SQL Server needs to know what a NULL is: bound without a type it is no number and no date.
enum class Type { Text, Number, Integer, Date, DateTime };
// A NULL of the given type: isNull() is true and typeId() is QString, double, qlonglong, QDate or
// QDateTime, the form Qt's drivers give a NULL read from such a column (so a NULL read back is
// bound with its type too). On SQL Server it goes as an nvarchar, float, bigint, date or datetime2 NULL.
QVariant null(Type type);
// An empty QVariant is an untyped NULL: it is bound as a text NULL (which the server converts to
// any number, date or text column). With true, a statement given one throws DbError instead;
// tests switch it on to prove that every caller says the type of its NULLs.
void setRefuseUntypedNulls(bool refuse);
bool refusesUntypedNulls();

// ---- values ----
QDate toDate(const QVariant &v);          // QDate / ISO text; invalid for NULL or unreadable
QDateTime toDateTime(const QVariant &v);
// A text NULL (null(Type::Text)) when the text is empty after trimming, else the text (trimmed when asked).
QVariant textOrNull(const QString &s, bool trim = true);
// The text of a number that converts exactly to a decimal or money column and back to the same
// double: the shortest digits that read back as `v`, without an exponent ("0.00001", "12.34").
QString exactNumberText(double v);

} // namespace db
