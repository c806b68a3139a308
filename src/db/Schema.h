#pragma once
#include <QStringList>

namespace db {
class Connection;

// The tables of the shared database as the embedded (SQLite) database defines them for its own use.
// STRICT tables, so that a text in a numeric column is refused as SQL Server refuses it.
QStringList embeddedSchemaStatements();
void createEmbeddedSchema(Connection &c);

// How a column of the embedded schema holds its values (dates are ISO texts there, dates on a server).
enum class ColumnKind { Text, Date, Integer, Real };
// Text for a column the schema does not have.
ColumnKind embeddedColumnKind(const QString &table, const QString &column);

// The seven charge-item sets, in the order of the set editor's list.
QStringList chargeItemSetNames();
// "运营_" + set name + "集合"
QString chargeItemSetTable(const QString &setName);

} // namespace db

namespace db {
// "Provider=SQLite;Data Source='<path>'": how the client names the embedded database.
QString embeddedConnectionString(const QString &path);
// Creates a new, empty embedded database with the schema (an existing file is replaced).
void createEmbeddedDatabase(const QString &path);
}
