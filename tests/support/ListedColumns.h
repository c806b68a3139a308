#pragma once
// An embedded database whose tables have exactly the columns the program is documented to read and
// write, and nothing more: no row ids the company's billing and accounting tables lack, no extra
// names. Whatever runs on it cannot lean on a column the company's own database does not have.
#include <QString>
#include <QStringList>

namespace testing_support {

// Table name and its column definitions ("name kind", kind: text, date, number, integer, key).
struct ListedTable {
    QString name;
    QStringList columns;
};
const QList<ListedTable> &listedTables();

// Creates the database at path (an existing file is replaced) with the tables of listedTables() only.
void createListedColumnsDatabase(const QString &path);

} // namespace testing_support
