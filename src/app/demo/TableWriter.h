#pragma once
// Fast inserts for the generator: one prepared statement per table, values bound by position.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace demo {

class TableWriter {
public:
    TableWriter(const QSqlDatabase &db, const QString &table, const QStringList &columns);
    // One value per column, in the order of the columns; a null QVariant writes NULL.
    // Throws db::DbError when the row is refused.
    void insert(const QVariantList &values);
    const QString &table() const { return m_table; }
    qint64 rows() const { return m_rows; }

private:
    QSqlQuery m_query;
    QString m_table;
    int m_columns;
    qint64 m_rows = 0;
};

} // namespace demo
