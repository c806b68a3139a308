#include "db/Dialect.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace db {

namespace {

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
                i = j;
                continue;
            }
            if (word.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0) {
                int k = j;
                while (k < n && sql.at(k).isSpace())
                    ++k;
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
    sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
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

} // namespace

namespace {

// The pinyin order of the collator, with a table for printable ASCII: a comparison callback runs
// for every step of a sort or grouping, and most codes, months and contract numbers are ASCII.
class ServerOrder {
public:
    ServerOrder() : m_collator(QLocale(QLocale::Chinese, QLocale::China))
    {
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
        m_collator.setIgnorePunctuation(false);
        m_collator.setNumericMode(false);
        std::vector<char> chars;
        for (int c = 0x20; c < 0x7f; ++c)
            if (c < 'A' || c > 'Z')
                chars.push_back(char(c));
        auto single = [](char c) { return QString(QChar::fromLatin1(c)); };
        std::stable_sort(chars.begin(), chars.end(),
                         [&](char a, char b) { return m_collator.compare(single(a), single(b)) < 0; });
        quint8 r = 1;
        for (size_t i = 0; i < chars.size(); ++i) {
            // two characters the collator finds equal would make the table disagree with the keys
            if (i > 0 && m_collator.compare(single(chars[i - 1]), single(chars[i])) == 0)
                m_asciiTable = false;
            m_rank[uchar(chars[i])] = r++;
        }
        for (int c = 'A'; c <= 'Z'; ++c)
            m_rank[c] = m_rank[c - 'A' + 'a'];
    }

    static bool printable(uchar c) { return c >= 0x20 && c <= 0x7e; }

    // One pass over both texts: bytes equal up to the first difference, then the rank table, as long
    // as both texts are printable ASCII; anything else goes through the collator.
    int compare(const char *a, int na, const char *b, int nb) const
    {
        while (na > 0 && a[na - 1] == ' ')
            --na;
        while (nb > 0 && b[nb - 1] == ' ')
            --nb;
        const auto *ua = reinterpret_cast<const uchar *>(a), *ub = reinterpret_cast<const uchar *>(b);
        const int n = std::min(na, nb);
        bool ascii = m_asciiTable;
        int i = 0;
        for (; i < n && ua[i] == ub[i]; ++i)
            ascii = ascii && printable(ua[i]);
        if (i == na && i == nb)
            return 0;
        if (ascii) {
            int result = 0;
            for (int k = i; k < n && ascii; ++k) {
                ascii = printable(ua[k]) && printable(ub[k]);
                if (result == 0 && m_rank[ua[k] & 0x7f] != m_rank[ub[k] & 0x7f])
                    result = m_rank[ua[k] & 0x7f] < m_rank[ub[k] & 0x7f] ? -1 : 1;
            }
            const uchar *tail = na > nb ? ua : ub;
            for (int k = n; k < std::max(na, nb) && ascii; ++k)
                ascii = printable(tail[k]);
            if (ascii)
                return result != 0 ? result : (na < nb ? -1 : (na > nb ? 1 : 0));
        }
        const Folded fa = folded(a, na), fb = folded(b, nb);
        const int c = fa.sortKey.compare(fb.sortKey);
        if (c != 0)
            return c < 0 ? -1 : 1;
        const int d = fa.text.compare(fb.text);
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }

    // Keys the collator finds equal (other spellings it treats alike) are ordered by their code
    // units, so that only equal keys compare equal and the order stays total.
    int keyCompare(const QString &ka, const QString &kb) const
    {
        const int c = m_collator.compare(ka, kb);
        if (c != 0)
            return c < 0 ? -1 : 1;
        const int d = ka.compare(kb);
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }

private:
    // A text case folded, with the collator's sort key: a sort or grouping compares the same few
    // names (customers, projects) over and over.
    struct Folded {
        QString text;
        QCollatorSortKey sortKey;
    };
    Folded folded(const char *t, int bytes) const
    {
        thread_local QHash<QByteArray, Folded> cache;
        const auto it = cache.constFind(QByteArray::fromRawData(t, bytes));
        if (it != cache.cend())
            return *it;
        if (cache.size() > 200000)
            cache.clear();
        QString text = QString::fromUtf8(t, bytes).toCaseFolded();
        const Folded f{text, m_collator.sortKey(text)};
        cache.insert(QByteArray(t, bytes), f);
        return f;
    }

    QCollator m_collator;
    std::array<quint8, 128> m_rank{};
    bool m_asciiTable = true;
};

const ServerOrder &serverOrder()
{
    static const ServerOrder order;
    return order;
}

int collate(void *order, int na, const void *a, int nb, const void *b)
{
    return static_cast<const ServerOrder *>(order)->compare(static_cast<const char *>(a), na,
                                                            static_cast<const char *>(b), nb);
}

} // namespace

QString serverTextKey(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n).toCaseFolded();
}

int compareServerText(const char *a, int na, const char *b, int nb)
{
    return serverOrder().compare(a, na, b, nb);
}

int compareServerText(const QString &a, const QString &b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareServerText(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

bool registerServerCollation(sqlite3 *h)
{
    // built once, before the first comparison
    void *order = const_cast<ServerOrder *>(&serverOrder());
    return sqlite3_create_collation_v2(h, kServerCollation, SQLITE_UTF8, order, collate, nullptr) == SQLITE_OK;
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
