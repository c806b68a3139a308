#pragma once
// The declared SQL Server type of every column the program reads or writes: one table, which
// packaging/sqlserver/schema.sql and the embedded schema are held to by tests, and from which the
// windows take their inputs' lengths and refuse, naming the field, a text too long for its column
// before the statement is sent (the server would refuse it with a bare error number, SQLite not at all).

#include <QList>
#include <QString>

namespace db {

struct ColumnType {
    QString table;
    QString column;
    QString declared;   // as schema.sql writes it: "varchar(20)", "nvarchar(100)", "decimal(18, 4)", "ntext"
};
const QList<ColumnType> &serverColumnTypes();
// The declared type; empty for a column the table does not know. Names compare without regard to case.
QString declaredType(const QString &table, const QString &column);

// How much text a column holds: characters for nchar/nvarchar, bytes in code page 936 for
// char/varchar (a Chinese character takes two). Size 0: no limit known (ntext, not a text column).
struct TextCapacity {
    int size = 0;
    bool bytes = false;
};
TextCapacity textCapacity(const QString &table, const QString &column);
// The length of a text as the column counts it.
int lengthIn(const TextCapacity &capacity, const QString &text);
bool fitsColumn(const QString &table, const QString &column, const QString &text);
// "最多 20 个字" or "最多 20 个字节，一个汉字占 2 个"
QString capacityText(const TextCapacity &capacity);
// For an input of the column: the most characters it can take (0: no limit).
int inputMaxLength(const QString &table, const QString &column);

} // namespace db
