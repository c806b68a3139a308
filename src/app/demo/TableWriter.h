#pragma once
// Fast inserts for the generator. Into the embedded database: one prepared statement per table, values
// bound by position. Into a server (a db::Connection): rows gathered into multi-row Inserts through
// the database layer, each within the server's limits on bound values and rows, with every NULL and
// date bound with its column's type.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace db {
class Connection;
}

namespace demo {

class TableWriter {
public:
    TableWriter(const QSqlDatabase &db, const QString &table, const QStringList &columns);
    TableWriter(db::Connection &server, const QString &table, const QStringList &columns);
    // One value per column, in the order of the columns; a null QVariant writes NULL.
    // Throws db::DbError when the row is refused.
    void insert(const QVariantList &values);
    // Sends the rows still gathered (server only).
    void flush();
    const QString &table() const { return m_table; }
    qint64 rows() const { return m_rows; }
    // Rows in one Insert to a server with this many columns.
    static int rowsPerStatement(int columns);

private:
    QVariant serverValue(int column, const QVariant &v) const;

    QSqlQuery m_query;
    db::Connection *m_server = nullptr;
    QString m_table;
    QStringList m_columns;
    QVariantList m_pending;
    int m_pendingRows = 0;
    qint64 m_rows = 0;
};

} // namespace demo
