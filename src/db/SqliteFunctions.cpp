// The T-SQL functions and the server's collation on a SQLite handle. The same file is compiled into
// the client and into the loadable extension (ops_sqlite), where every sqlite3_* call goes through
// the routines the loading program hands over.
#ifdef OPS_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include "db/Dialect.h"

namespace db {

namespace {

QString argText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    const int bytes = sqlite3_value_bytes(v);
    return QString::fromUtf8(reinterpret_cast<const char *>(t), bytes);
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Len(x): characters without trailing blanks, as T-SQL counts them.
void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char *t = sqlite3_value_text(argv[0]);
    int bytes = sqlite3_value_bytes(argv[0]);
    while (bytes > 0 && t[bytes - 1] == ' ')
        --bytes;
    // count UTF-8 characters (lead bytes)
    sqlite3_int64 count = 0;
    for (int k = 0; k < bytes; ++k)
        if ((t[k] & 0xC0) != 0x80)
            ++count;
    sqlite3_result_int64(ctx, count);
}

// Left(x, n)
void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const sqlite3_int64 want = sqlite3_value_int64(argv[1]);
    const unsigned char *t = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (want <= 0) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    sqlite3_int64 chars = 0;
    int k = 0;
    for (; k < bytes; ++k) {
        if ((t[k] & 0xC0) != 0x80) {
            if (chars == want)
                break;
            ++chars;
        }
    }
    sqlite3_result_text(ctx, reinterpret_cast<const char *>(t), k, SQLITE_TRANSIENT);
}

// Convert(Char(n), date, style). Char(n) reaches here already evaluated by SQLite's char()
// to the one-character text U+000n, which gives the length. Styles 112 (yyyymmdd),
// 23 / 120 / 121 (ISO) are understood; dates are ISO texts in the embedded database.
void fnConvert(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    int length = -1;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const QString type = argText(argv[0]);
        if (type.size() == 1)
            length = type.at(0).unicode();
    }
    QString value = argText(argv[1]);
    const int style = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    if (style == 112) {
        // yyyy-mm-dd[ T...] -> yyyymmdd
        if (value.size() >= 10 && value.at(4) == QLatin1Char('-') && value.at(7) == QLatin1Char('-'))
            value = value.left(4) + value.mid(5, 2) + value.mid(8, 2);
    } else if (style == 23) {
        value = value.left(10);
    } else if (style == 120 || style == 121) {
        if (value.size() > 10 && value.at(10) == QLatin1Char('T'))
            value[10] = QLatin1Char(' ');
    }
    if (length >= 0 && value.size() > length)
        value.truncate(length);
    resultText(ctx, value);
}

int collate(void *, int na, const void *a, int nb, const void *b)
{
    return compareServerText(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

} // namespace

bool registerServerCollation(sqlite3 *h)
{
    // the collator is built once, before the first comparison
    (void)compareServerText("", 0, "", 0);
    return sqlite3_create_collation_v2(h, kServerCollation, SQLITE_UTF8, nullptr, collate, nullptr) == SQLITE_OK;
}

bool registerTsqlFunctions(sqlite3 *h)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool ok = sqlite3_create_function_v2(h, "len", 1, flags, nullptr, fnLen, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function_v2(h, "tsql_left", 2, flags, nullptr, fnLeft, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function_v2(h, "convert", 3, flags, nullptr, fnConvert, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function_v2(h, "convert", 2, flags, nullptr, fnConvert, nullptr, nullptr, nullptr) == SQLITE_OK;
    return ok;
}

} // namespace db
