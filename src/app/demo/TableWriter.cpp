#include "demo/TableWriter.h"

#include "db/DbError.h"
#include "db/Sql.h"

#include <QSqlError>

namespace demo {

TableWriter::TableWriter(const QSqlDatabase &db, const QString &table, const QStringList &columns)
    : m_query(db), m_table(table), m_columns(int(columns.size()))
{
    QStringList marks;
    for (int i = 0; i < m_columns; ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                        + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    if (!m_query.prepare(sql))
        throw db::toDbError(m_query.lastError());
}

void TableWriter::insert(const QVariantList &values)
{
    if (values.size() != m_columns)
        throw db::DbError(db::DbError::Unknown, QStringLiteral("%1: %2 values for %3 columns")
                                                   .arg(m_table).arg(values.size()).arg(m_columns));
    for (int i = 0; i < m_columns; ++i)
        m_query.bindValue(i, values.at(i));
    if (!m_query.exec())
        throw db::toDbError(m_query.lastError());
    ++m_rows;
}

} // namespace demo
