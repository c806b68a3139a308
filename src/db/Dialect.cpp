/*
 * Rewrites T-SQL text for SQLite in one left-to-right pass. String literals and quoted names are
 * copied unchanged. Runs of identifier characters are read as whole words, so only a standalone N
 * just before a quote or a standalone Left before a parenthesis is rewritten. Every other
 * character is copied as it is.
 */
#include "db/Dialect.h"

namespace db {

namespace {

// '@', '#', '$' and any non-ASCII character count as word characters, so @left or left_x is one
// word and is left alone.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
        || c == QLatin1Char('$') || c.unicode() > 127;
}

} // namespace

QString tsqlToSqlite(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // string literal: copy through, '' stays inside
        if (c == QLatin1Char('\'')) {
            // Steps over each doubled quote to the closing one; in an unterminated literal j
            // reaches n, and the rest of the text is copied.
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        // quoted names "x" and [x]
        if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            int j = sql.indexOf(close, i + 1);
            if (j < 0)
                j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (isIdentChar(c)) {
            int j = i;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            const QString word = sql.mid(i, j - i);
            // N'text' -> 'text'
            if (word.size() == 1 && (word == QLatin1String("N") || word == QLatin1String("n")) && j < n
                && sql.at(j) == QLatin1Char('\'')) {
                // Only the N is dropped: i stays on the quote, so the next turn copies the
                // literal, while xN'a' is a two-letter word and stays.
                i = j;
                continue;
            }
            if (word.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0) {
                int k = j;
                while (k < n && sql.at(k).isSpace())
                    ++k;
                // Blanks before the parenthesis are allowed and kept: Left (a, 2) becomes
                // tsql_left (a, 2).
                if (k < n && sql.at(k) == QLatin1Char('(')) {
                    out += QLatin1String("tsql_left");
                    i = j;
                    continue;
                }
            }
            out += word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace db
