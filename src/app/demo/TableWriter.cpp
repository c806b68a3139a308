#include "demo/TableWriter.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Sql.h"

#include <QSqlError>

namespace demo {

namespace {
QString insertHead(const QString &table, const QStringList &columns)
{
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES ");
}

QString rowMarks(int columns)
{
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
}
} // namespace

TableWriter::TableWriter(const QSqlDatabase &db, const QString &table, const QStringList &columns)
    : m_query(db), m_table(table), m_columns(columns)
{
    if (!m_query.prepare(insertHead(table, columns) + rowMarks(int(columns.size()))))
        throw db::toDbError(m_query.lastError());
}

TableWriter::TableWriter(db::Connection &server, const QString &table, const QStringList &columns)
    : m_server(&server), m_table(table), m_columns(columns)
{
}

int TableWriter::rowsPerStatement(int columns)
{
    // SQL Server: at most 2,100 parameters, three of them the driver's own (sp_prepexec), and at most
    // 1,000 rows in one VALUES list.
    return std::max(1, std::min(1000, (db::kMaxBoundValues - 3) / std::max(1, columns)));
}

// The value as the server's column takes it: dates (ISO texts here) as date and time, NULL with the
// column's type where the database layer can carry one, since an untyped NULL is sent as varbinary,
// which date and float columns refuse.
QVariant TableWriter::serverValue(int column, const QVariant &v) const
{
    const db::ColumnKind kind = db::embeddedColumnKind(m_table, m_columns.at(column));
    // a null text is NULL here, as the prepared statement of the embedded path binds it
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull())) {
        switch (kind) {
        case db::ColumnKind::Date:
            return QVariant(QMetaType::fromType<QDateTime>());
        case db::ColumnKind::Real:
            return QVariant(QMetaType::fromType<double>());
        case db::ColumnKind::Integer:
            return QVariant(QMetaType::fromType<qlonglong>());
        case db::ColumnKind::Text:
            // the database layer binds only an empty QVariant as a NULL text
            return QVariant();
        }
    }
    // the embedded database keeps its dates as ISO texts
    if (kind == db::ColumnKind::Date && v.typeId() == QMetaType::QString && m_server->backend() == db::Backend::SqlServer) {
        const QString text = v.toString();
        QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid())
            when = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        if (!when.isValid())
            throw db::DbError(db::DbError::Unknown, QStringLiteral("%1.%2: 日期无效 %3").arg(m_table, m_columns.at(column), text));
        return when;
    }
    return v;
}

void TableWriter::insert(const QVariantList &values)
{
    const int columns = int(m_columns.size());
    if (values.size() != columns)
        throw db::DbError(db::DbError::Unknown, QStringLiteral("%1: %2 values for %3 columns")
                                                   .arg(m_table).arg(values.size()).arg(columns));
    if (m_server) {
        for (int i = 0; i < columns; ++i)
            m_pending << serverValue(i, values.at(i));
        if (++m_pendingRows >= rowsPerStatement(columns))
            flush();
        ++m_rows;
        return;
    }
    for (int i = 0; i < columns; ++i)
        m_query.bindValue(i, values.at(i));
    if (!m_query.exec())
        throw db::toDbError(m_query.lastError());
    ++m_rows;
}

void TableWriter::flush()
{
    if (!m_server || m_pendingRows == 0)
        return;
    QStringList rows;
    const QString marks = rowMarks(int(m_columns.size()));
    for (int i = 0; i < m_pendingRows; ++i)
        rows << marks;
    QString sql = insertHead(m_table, m_columns) + rows.join(QStringLiteral(", "));
    // Receipts and claims come with the ids their programs gave them: the server takes them into
    // an identity column only while Identity_Insert is on, which lasts for the batch that sets it.
    const bool identity = (m_table == QLatin1String("票据") && m_columns.contains(QStringLiteral("ID"))) ||
                          (m_table == QLatin1String("报销单表") && m_columns.contains(QStringLiteral("报销单ID")));
    if (identity && m_server->backend() == db::Backend::SqlServer)
        sql = QStringLiteral("Set Identity_Insert ") + m_table + QStringLiteral(" On; ") + sql +
              QStringLiteral("; Set Identity_Insert ") + m_table + QStringLiteral(" Off");
    db::execute(*m_server, sql, m_pending);
    m_pending.clear();
    m_pendingRows = 0;
}

} // namespace demo
