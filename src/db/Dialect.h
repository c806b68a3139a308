#pragma once
#include "db/ServerCollation.h"

#include <QString>

struct sqlite3;

namespace db {

// Rewrites the T-SQL texts of the windows so that SQLite runs them:
//  - N'...' Unicode literals become plain literals;
//  - calls of Left(x, n) become tsql_left(x, n) (SQLite 3.40 cannot parse a call named left);
// Text inside string literals and quoted names is never touched.
QString tsqlToSqlite(const QString &tsql);

// Registers Len, Convert and tsql_left on a SQLite handle, with T-SQL semantics.
// Returns false when registration failed.
bool registerTsqlFunctions(sqlite3 *handle);

// Registers the server's collation (ServerCollation.h) on a SQLite handle; false when registration failed.
bool registerServerCollation(sqlite3 *handle);

} // namespace db
