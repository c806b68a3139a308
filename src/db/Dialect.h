#pragma once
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

// ---- the server's text comparison ----
// The shared database compares texts with a Chinese case-insensitive collation: letter case and
// trailing blanks do not count, Chinese sorts by pinyin. The embedded schema declares this
// collation on its text columns, under the name T-SQL gives a database's default collation, so that
// "Collate Database_Default" in a statement means the same on both backends.
inline constexpr char kServerCollation[] = "DATABASE_DEFAULT";

// Registers the collation on a SQLite handle; false when registration failed.
bool registerServerCollation(sqlite3 *handle);

// <0, 0 or >0 as the server orders two texts. 0 exactly when their serverTextKey()s are equal.
int compareServerText(const QString &a, const QString &b);
int compareServerText(const char *a, int aBytes, const char *b, int bBytes);   // UTF-8

// The text that two values share exactly when the server finds them equal (case folded, trailing
// blanks dropped): the key under which C++ matches codes and names that came from the database.
QString serverTextKey(const QString &text);

} // namespace db
