#pragma once
// The shared server's text comparison, without any database: used by the client's SQLite
// connections, by the loadable SQLite extension and by C++ code that matches database texts.
#include <QString>

namespace db {

// The shared database compares texts with a Chinese case-insensitive, accent-sensitive,
// width-insensitive collation: letter case, the width of letters, digits and signs (Ａ = A, １ = 1)
// and trailing blanks do not count; Latin letters and digits sort before Chinese, Chinese by pinyin.
// The embedded schema declares this collation on its text columns, under the name T-SQL gives a
// database's default collation, so that "Collate Database_Default" means the same on both backends.
inline constexpr char kServerCollation[] = "DATABASE_DEFAULT";

// <0, 0 or >0 as the server orders two texts. 0 exactly when their serverTextKey()s are equal.
int compareServerText(const QString &a, const QString &b);
int compareServerText(const char *a, int aBytes, const char *b, int bBytes);   // UTF-8

// The text that two values share exactly when the server finds them equal (full-width forms made
// half-width, case folded, trailing blanks dropped): the key under which C++ matches codes and
// names that came from the database.
QString serverTextKey(const QString &text);

// Comparisons made on this thread since it started, and how many of them left the byte-wise path for
// the collator's sort keys: what the benchmarks report beside the statements.
struct CollationCounts {
    quint64 comparisons = 0;
    quint64 sortKeyComparisons = 0;
};
CollationCounts collationCounts();

} // namespace db
